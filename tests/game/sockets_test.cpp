// Sockets: placing each item plays its socket under the input lock up to its unlock frame and
// calls its set's check at its last frame; the set is complete whatever the order of placing; a
// socket cut short completes its set at the next showing; display copies and the diamond board
// follow the world state at each showing.
#include "objects/sockets.h"

#include <algorithm>

#include "state/items.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// The sets as the player completes them: the view, where the icons are dropped, the icons in the
// order of their sockets, the set flag and the clip its check opens.
struct Set {
  const char* view;
  const char* target;
  std::vector<const char*> icons;
  const char* flag;
  const char*
      opens;     // starts playing when the set is complete (nullptr: the check leaves the view)
  bool onBoard;  // dropped on the red-arrow board, frame 2 of the box
};

const Set kSets[] = {
    {"f7", "ydoor", {"Yball1", "Yball2", "Yball3"}, "yballs", "ydoor", false},
    {"f12", "gdoor", {"Gball1", "Gball2", "Gball3"}, "gballs", "gdoor", false},
    {"f16", "rdoor", {"Rball1", "Rball2", "Rball3"}, "rballs", "rdoor", false},
    {"f27", "vdoor", {"Vball1", "Vball2", "Vball3"}, "vballs", nullptr, false},
    {"f35",
     "ddoor",
     {"Diamond1", "Diamond2", "Diamond3", "Diamond4", "Diamond5", "Diamond6"},
     "diamonds",
     nullptr,
     false},
    {"f37",
     "b2Win.b2.rHit",
     {"Redarr1", "Redarr2", "Redarr3", "Redarr4", "Redarr5"},
     "redarrows",
     nullptr,
     true},
    {"f21", "kdoor", {"Key1"}, "key1", "kdoor", false},
    {"f23", "k2door", {"Key2"}, "key2", "k2door", false},
};

std::string lower(const char* icon) {
  std::string s = icon;
  s[0] = static_cast<char>(std::tolower(s[0]));
  return s;
}

class SocketsTest : public InGameTest {
 protected:
  // Shows `v` freshly built (and, for the red arrows, the box open on its board).
  void show(const Set& s) {
    scene().showViewDirect("main");
    scene().showViewDirect(s.view);
    if (s.onBoard) GameFixture::must(at("b2Win.b2"), "the box").gotoAndStop(2);
  }
  // Drops the icon on the set's target; the socket starts at the release.
  void drop(const Set& s, const char* name) {
    ASSERT_EQ(game.run(std::string("drag gameAll.games.speedControl.") + name + " gameAll.games." +
                       s.target + "\n"),
              "")
        << name;
    ASSERT_TRUE(flag(lower(name) + "_Hitted")) << name;
  }
  const Socket::Member& socketOf(const char* name) {
    for (const auto& m : Socket::members())
      if (m.item == lower(name)) return m;
    throw std::runtime_error(std::string("no socket for ") + name);
  }
  // The socket of `m` in the view on screen, found by its symbol in the content.
  Clip& socketClip(const Socket::Member& m) {
    return GameFixture::must(findSymbol(scene().clip(), m.symbol), m.symbol);
  }
  // Its last frame, the one the content labels "end": the item in place.
  static int end(const Clip& socket) {
    const int f = socket.symbol() ? socket.symbol()->frameOf("end") : 0;
    if (f == 0) throw std::runtime_error("no frame \"end\" in " + socket.path());
    return f;
  }
};

TEST_F(SocketsTest, APlacedSocketLocksInputToItsUnlockFrameAndChecksItsSetAtItsLastFrame) {
  for (const Set& s : kSets)
    for (const char* name : s.icons) {
      const Socket::Member& m = socketOf(name);
      const std::string what = std::string(name) + " in " + s.view;
      freshStrip({name});
      for (const char* other : s.icons) flag(lower(other) + "_Hitted") = other != std::string(name);
      show(s);
      // Held: a check that leaves the view takes the socket off the stage.
      std::shared_ptr<Clip> opens =
          s.opens ? GameFixture::must(at(s.opens), s.opens).shared_from_this() : nullptr;
      drop(s, name);
      std::shared_ptr<Clip> held = socketClip(m).shared_from_this();
      Clip& socket = *held;
      const int last = end(socket);
      ASSERT_EQ(socket.currentFrame(), 2) << what;
      for (int f = 2; f < last; ++f) {
        EXPECT_EQ(socket.currentFrame(), f) << what;
        EXPECT_EQ(locked(), f < last - 1) << what << ", frame " << f;
        EXPECT_FALSE(flag(s.flag)) << what << ", frame " << f;
        frames(1);
      }
      // The last frame: the item in place, input free, the set complete.
      EXPECT_EQ(socket.currentFrame(), last) << what;
      EXPECT_FALSE(socket.isPlaying()) << what;
      EXPECT_TRUE(flag(s.flag)) << what;
      if (opens) {
        EXPECT_TRUE(opens->isPlaying()) << what;
      }

      // Shown again once its cabinet rests open: every socket of the set in place at once, no lock,
      // no check.
      if (opens)
        for (int guard = 0; opens->frameLabel() != "open" && guard < 40; ++guard) frames(1);
      scene().EnabledFunc();
      show(s);
      if (s.onBoard) {
        // A full board is not shown again: the box opens past it, onto its key tray.
        EXPECT_EQ(GameFixture::must(at("b2Win.b2"), "the box").currentFrame(), 3) << what;
        EXPECT_FALSE(locked()) << what;
        continue;
      }
      for (const char* other : s.icons) {
        Clip& o = socketClip(socketOf(other));
        EXPECT_EQ(o.frameLabel(), "end") << what << ", " << other;
        EXPECT_FALSE(o.isPlaying()) << what << ", " << other;
      }
      EXPECT_FALSE(locked()) << what;
      if (s.opens) {
        EXPECT_FALSE(at(s.opens)->isPlaying()) << what << ": the check ran again";
      }
    }
}

TEST_F(SocketsTest, InAnyOrderOnlyTheLastSocketToEndCompletesItsSet) {
  for (const Set& s : kSets) {
    if (s.icons.size() < 2) continue;
    std::vector<const char*> orders[] = {s.icons, {s.icons.rbegin(), s.icons.rend()}, s.icons};
    std::rotate(orders[2].begin(), orders[2].begin() + 1, orders[2].end());
    for (const auto& order : orders) {
      std::string what = s.flag;
      for (const char* n : order) what += std::string(" ") + n;
      freshStrip();
      show(s);
      Clip* opens = s.opens ? at(s.opens) : nullptr;
      for (size_t k = 0; k < order.size(); ++k) {
        put(order[k]);  // the bar shows four slots: each icon joins the strip when its turn comes
        drop(s, order[k]);
        frames(end(socketClip(socketOf(order[k]))));
        const bool last = k + 1 == order.size();
        EXPECT_EQ(flag(s.flag), last) << what << ", after " << order[k];
        if (opens && !last) {
          EXPECT_EQ(opens->currentFrame(), 1) << what << ", after " << order[k];
        }
        if (last) break;
        EXPECT_FALSE(locked()) << what << ", after " << order[k];
      }
      if (opens) {
        EXPECT_GE(opens->currentFrame(), 2) << what;
      }
    }
  }
}

TEST_F(SocketsTest, ASocketCutShortCompletesItsSetAtTheNextShowing) {
  for (const Set& s : kSets) {
    const char* name = s.icons.back();
    const Socket::Member& m = socketOf(name);
    freshStrip({name});
    for (const char* other : s.icons) flag(lower(other) + "_Hitted") = other != std::string(name);
    show(s);
    drop(s, name);
    frames(3);  // mid-animation
    const int last = end(socketClip(m));
    ASSERT_LT(socketClip(m).currentFrame(), last) << name;
    scene().showViewDirect("main");
    frames(last);
    EXPECT_FALSE(flag(s.flag)) << name << ": the socket left before its last frame";
    EXPECT_FALSE(locked()) << name;

    show(s);
    frames(1);
    EXPECT_TRUE(flag(s.flag)) << name << ": completed at the next showing";
    if (s.opens) {
      EXPECT_GE(at(s.opens)->currentFrame(), 2) << name;
    }
  }
}

// The display copies as the design lists them: each copy's symbol and the world-state flag that
// selects its "end" (an item's placed flag, or the pillow's own).
struct DesignedCopy {
  const char* symbol;
  const char* placed;  // the item whose _Hitted flag it follows; nullptr: `flag`
  bool* flag = nullptr;
};
const DesignedCopy kDesignedCopies[] = {
    {"retertre_431", "yball1"},
    {"fdgfgdfgdfg_430", "yball2"},
    {"gfhgh_428", "yball3"},
    {"hfghfgh_151", "gball1"},
    {"k_153", "gball2"},
    {"hgjgh_154", "gball3"},
    {"gfhfgh_336", "rball1"},
    {"Symbol2copy19_70", "rball2"},
    {"Symbol2copy9_339", "rball2"},
    {"Timeline_340", "rball3"},
    {"Symbol85copy7_119", "diamond1"},
    {"Symbol85copy8_122", "diamond2"},
    {"Symbol85copy9_123", "diamond3"},
    {"Symbol85copy10_124", "diamond4"},
    {"Symbol85copy11_125", "diamond5"},
    {"Symbol85copy12_126", "diamond6"},
    {"dfgfdg_163", "key1"},
    {"sd_171", "key2"},
    {"ghj_330", nullptr, &MyVar::pillowMove},
};

TEST_F(SocketsTest, DisplayCopiesShowPlacedItemsWithoutLockOrCheck) {
  // The game binds exactly the copies the design lists.
  std::vector<std::string> bound, designed;
  for (const auto& cm : SocketCopy::members()) bound.emplace_back(cm.symbol);
  for (const auto& dc : kDesignedCopies) designed.emplace_back(dc.symbol);
  std::ranges::sort(bound);
  std::ranges::sort(designed);
  EXPECT_EQ(bound, designed);

  const char* sets[] = {"yballs",   "gballs",    "rballs", "vballs",
                        "diamonds", "redarrows", "key1",   "key2"};
  for (const DesignedCopy& dc : kDesignedCopies) {
    // Where the content shows it (a copy of a socket stands in a view other than the socket's).
    const auto views = viewsPlacing(*scene().clip().symbol(), dc.symbol);
    ASSERT_FALSE(views.empty()) << dc.symbol << " stands in no view";
    for (bool placed : {false, true}) {
      const std::string what = std::string(dc.symbol) + (placed ? " placed" : " empty");
      freshStrip();
      // Every item placed but the copy's own as the case says: a copy calls no check.
      for (const Set& set : kSets)
        for (const char* icon : set.icons) *he::item(lower(icon)).hitted = true;
      *(dc.flag ? dc.flag : he::item(dc.placed).hitted) = placed;
      scene().showViewDirect("f9");
      scene().showViewDirect(views[0]);
      frames(2);
      Clip& copy = GameFixture::must(findSymbol(scene().clip(), dc.symbol), dc.symbol);
      EXPECT_EQ(copy.currentFrame(), placed ? end(copy) : 1) << what;
      EXPECT_FALSE(copy.isPlaying()) << what;
      EXPECT_FALSE(locked()) << what;
      for (const char* s : sets) EXPECT_FALSE(flag(s)) << what << ": " << s;
    }
  }
  // The pillow's copy: the red ball under the moved pillow until it is taken.
  for (bool taken : {false, true}) {
    freshStrip();
    MyVar::pillowMove = true;
    MyVar::rball2_Taken = taken;
    scene().showViewDirect("f9");
    scene().showViewDirect("f1");
    frames(2);
    Clip& copy = GameFixture::must(findSymbol(scene().clip(), "ghj_330"), "the pillow's copy");
    Clip& ball = GameFixture::must(copy.find("rball2"), "its red ball");
    EXPECT_EQ(ball.visible(), !taken) << "rball2_Taken " << taken;
  }
}

TEST_F(SocketsTest, TheDiamondBoardShowsItsCompletedFrameOnceTheSetIsDone) {
  for (bool done : {false, true}) {
    freshStrip();
    MyVar::diamonds = done;
    scene().showViewDirect("main");
    scene().showViewDirect("f35");
    frames(2);
    Clip& board = GameFixture::must(at("ddoor"), "the diamond board");
    EXPECT_EQ(board.currentFrame(), done ? 2 : 1) << done;
    EXPECT_FALSE(board.isPlaying()) << done;
  }
}

}  // namespace
}  // namespace he::testing
