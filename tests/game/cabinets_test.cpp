// Cabinets and their display copies, on the real content: the door counter and the input lock
// through an opening, a closing and a reopening; the item collected closes the cabinet for good;
// a taken item is not armed; the copies follow the counter silently.
#include <algorithm>

#include "objects/cabinets.h"
#include "state/items.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// The cabinets as the house's design lists them, written here from the design and not from the
// game's table, so that a wrong row there fails: where each stands (in a view, or on frame 2 of the
// clip that holds it), its door counter, its item, its two tap areas, the pause of its collect
// sequence and what opens it first. The rest frames are the content's labels "open" and "close".
struct Designed {
  enum class Opens {
    BySet,    // the scene plays it from frame 2 when its set is placed (`flag`), and its set-up
              // opens it once the set is done, if that opening was cut short
    ByFlag,   // its set-up plays it on from frame 1 once `flag` holds
    ByCloth,  // a tap on its child `cloth`
  };
  const char* symbol;
  const char* view;
  const char* host;  // the clip that holds it on its frame 2, or nullptr
  int* door;
  const char* item;
  const char* closeArea;
  const char* reopenArea;
  double pauseMs;
  Opens opens;
  bool* flag;
  bool itemMoves = false;  // the item moves to x -22, y -6 while it grows
};
using enum Designed::Opens;
const Designed kDesigned[] = {
    {"Symbol25_471", "f7", nullptr, &MyVar::yballs_Door, "redkey", "redkeyclose", "redkeyopen", 100,
     BySet, &MyVar::yballs, true},
    {"Symbol34copy2_481", "f12", nullptr, &MyVar::gballs_Door, "redarr1", "redarr1close",
     "redarr1open", 100, BySet, &MyVar::gballs},
    {"Symbol43_493", "f16", nullptr, &MyVar::rballs_Door, "redarr2", "redarr2close", "redarr2open",
     100, BySet, &MyVar::rballs},
    {"Symbol53_505", "f21", nullptr, &MyVar::key1_Door, "vball1", "vball1close", "vball1open", 100,
     BySet, &MyVar::key1},
    {"Symbol57_508", "f23", nullptr, &MyVar::key2_Door, "box1", "box1close", "box1open", 100, BySet,
     &MyVar::key2},
    {"Symbol39copy_487", "f13", nullptr, &MyVar::clothDraw, "rball1", "rball1close", "rball1open",
     100, ByCloth, nullptr},
    // The drawer's two areas are named the other way round.
    {"Symbol47_499", "f18", nullptr, &MyVar::redarr3Draw, "redarr3", "redarr3open", "redarr3close",
     200, ByFlag, &MyVar::txtEntr1},
    {"Symbol67_356", "f25", "Symbol66_348", &MyVar::clr_Door, "vball3", "vball3close", "vball3open",
     200, ByFlag, &MyVar::Check1},
    {"Symbol67copy2_87", "f20", "Symbol66copy_79", &MyVar::clr_Door, "vball3", "vball3close",
     "vball3open", 200, ByFlag, &MyVar::Check1},
    {"Symbol70_540", "f28", nullptr, &MyVar::vballs_Door, "redarr4", "redarr4close", "redarr4open",
     100, ByFlag, &MyVar::vballs},
    {"Symbol87_557", "f35", "Symbol86_550", &MyVar::diamond_Door, "redarr5", "redarr5close",
     "redarr5open", 200, ByFlag, &MyVar::diamonds},
};

// The display copies as the design lists them: the cabinet each shows (whose counter it follows and
// advances), the flag that opens it by itself at set-up from counter 0, and whether it shows the
// placed violet balls by its children a1 to a3.
struct DesignedCopy {
  const char* symbol;
  const char* shows;
  bool* trigger;  // nullptr: none
  bool placedBalls = false;
};
const DesignedCopy kDesignedCopies[] = {
    {"fghgfhgfh_425", "Symbol25_471", nullptr},
    {"gfh_150", "Symbol34copy2_481", nullptr},
    {"gyhf_335", "Symbol43_493", nullptr},
    {"ffdfd_162", "Symbol53_505", nullptr},
    {"fghfghgfh_170", "Symbol57_508", nullptr},
    {"trt_160", "Symbol39copy_487", nullptr},
    {"fghghgf_100", "Symbol47_499", &MyVar::txtEntr1},
    {"hgcopy_448", "Symbol70_540", &MyVar::vballs, true},
    {"Symbol87copy2_127", "Symbol87_557", &MyVar::diamonds},
};

// Its frame labelled `label` in the content.
int rest(const Clip& c, const char* label) {
  const int f = c.symbol() ? c.symbol()->frameOf(label) : 0;
  if (f == 0) throw std::runtime_error(std::string("no frame \"") + label + "\" in " + c.path());
  return f;
}

class CabinetsTest : public InGameTest {
 protected:
  static const Designed& designed(const std::string& symbol) {
    for (const auto& d : kDesigned)
      if (symbol == d.symbol) return d;
    throw std::runtime_error("not in the design: " + symbol);
  }
  // Shows the cabinet's view (and its host's frame 2) and returns the cabinet, set up.
  Clip* show(const Designed& p) {
    scene().showView("f1");
    scene().showView(p.view);
    frames(1);
    if (p.host) {
      Clip* h = findSymbol(scene().clip(), p.host);
      if (!h) return nullptr;
      if (h->currentFrame() != 2) {  // the diamond board stands there by itself once the set is done
        game.stage().deliver([h] { h->gotoAndStop(2); });
        frames(1);  // a frame for its set-up, as for a view
      }
    }
    return findSymbol(scene().clip(), p.symbol);
  }
  static bool armed(Clip* c, const char* child, const char* key) {
    Clip* a = c->child(child);
    return a && a->buttonMode() && a->has(EventType::Tap, key);
  }
  // Steps frame by frame until `c` rests on `rest`, checking the lock and the counter on the way:
  // locked on frames [from, rest-2], released at rest-1, the counter unchanged until `rest`.
  void playTo(Clip* c, const Designed& m, int from, int rest, int counterBefore,
              bool lockExpected = true) {
    int guard = 0;
    while (c->currentFrame() != rest && guard++ < 40) {
      int f = c->currentFrame();
      if (f >= from) {
        EXPECT_EQ(scene().swipe, lockExpected && f <= rest - 2) << m.symbol << " frame " << f;
        EXPECT_EQ(*m.door, counterBefore) << m.symbol << " frame " << f;
      }
      frames(1);
    }
    ASSERT_EQ(c->currentFrame(), rest) << m.symbol;
    EXPECT_FALSE(scene().swipe) << m.symbol;
  }
};

// Every cabinet: opened by its own trigger, closed, reopened; the counter 0, 1, 2, 1.
TEST_F(CabinetsTest, TheCounterGoesOneTwoOneUnderTheLockWithDoorSounds) {
  EXPECT_EQ(cabinetMembers().size(), std::size(kDesigned));
  for (const Designed& m : kDesigned) {
    MyVar::resetch();
    Clip* c = show(m);
    ASSERT_NE(c, nullptr) << m.symbol;
    const int open = rest(*c, "open"), close = rest(*c, "close");
    frames(3);
    EXPECT_EQ(c->currentFrame(), 1) << m.symbol << ": closed until its trigger";
    EXPECT_FALSE(armed(c, m.reopenArea, "openFun")) << m.symbol;
    int doors = sounds("door");

    if (m.opens == ByFlag) {
      *m.flag = true;
      c = show(m);  // its set-up plays on from frame 1
    } else if (m.opens == ByCloth) {
      ASSERT_TRUE(armed(c, "cloth", "clothFun"));
      ASSERT_EQ(tap(*c->child("cloth")), "");
      frames(1);
    } else {
      *m.flag = true;
      game.stage().deliver([c] { c->gotoAndPlay(2); });  // as the scene's set check does
    }
    ASSERT_EQ(c->currentFrame(), 2) << m.symbol;
    EXPECT_TRUE(scene().swipe) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 1) << m.symbol;
    playTo(c, m, 2, open, 0);
    EXPECT_EQ(*m.door, 1) << m.symbol;
    EXPECT_EQ(c->frameLabel(), "open");
    ASSERT_TRUE(armed(c, m.closeArea, "closeFun")) << m.symbol;
    EXPECT_TRUE(c->child(m.item)->has(EventType::Tap, "collect")) << m.symbol;
    frames(5);
    EXPECT_EQ(c->currentFrame(), open) << m.symbol << ": rests open";

    ASSERT_EQ(tap(*c->child(m.closeArea)), "");
    frames(1);
    EXPECT_EQ(c->currentFrame(), open + 1) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 2) << m.symbol;
    playTo(c, m, open + 1, close, 1);
    EXPECT_EQ(*m.door, 2) << m.symbol;
    ASSERT_TRUE(armed(c, m.reopenArea, "openFun")) << m.symbol;

    ASSERT_EQ(tap(*c->child(m.reopenArea)), "");
    EXPECT_EQ(c->currentFrame(), 2) << m.symbol;
    EXPECT_TRUE(scene().swipe) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 3) << m.symbol;
    playTo(c, m, 2, open, 2);
    EXPECT_EQ(*m.door, 1) << m.symbol;

    // Entered again: at rest at once, no sound, no lock.
    c = show(m);
    frames(1);
    EXPECT_EQ(c->currentFrame(), open) << m.symbol;
    EXPECT_FALSE(scene().swipe) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 3) << m.symbol;
  }
}

// A set's cabinet whose first opening is left in the one frame without the lock before its open
// rest (a swipe there) opens at the next showing: the set is done, and nothing else would open it.
TEST_F(CabinetsTest, AnOpeningLeftBeforeItsRestOpensAtTheNextShowing) {
  for (const Designed& m : kDesigned) {
    if (m.opens != BySet) continue;
    MyVar::resetch();
    Clip* c = show(m);
    ASSERT_NE(c, nullptr) << m.symbol;
    const int open = rest(*c, "open");
    *m.flag = true;  // as the set check sets it, then plays the cabinet
    game.stage().deliver([c] { c->gotoAndPlay(2); });
    for (int guard = 0; c->currentFrame() != open - 1 && guard < 40; ++guard) frames(1);
    ASSERT_FALSE(scene().swipe) << m.symbol << ": free a frame before its rest";
    scene().showView("f1");
    frames(2);
    EXPECT_EQ(*m.door, 0) << m.symbol;
    c = show(m);
    for (int guard = 0; c->currentFrame() != open && guard < 40; ++guard) frames(1);
    EXPECT_EQ(c->frameLabel(), "open") << m.symbol;
    EXPECT_EQ(*m.door, 1) << m.symbol;
  }
}

TEST_F(CabinetsTest, CollectingTheItemClosesTheCabinetForGood) {
  std::vector<std::string> strip;
  for (const Designed& m : kDesigned) {
    if (std::string(m.symbol) == "Symbol67copy2_87") continue;  // one item for both colour cabinets
    *m.door = 1;
    Clip* c = show(m);
    frames(1);
    ASSERT_NE(c, nullptr) << m.symbol;
    const int open = rest(*c, "open"), close = rest(*c, "close");
    Clip* item = c->child(m.item);
    ASSERT_NE(item, nullptr) << m.symbol;
    double x = item->x(), y = item->y();
    ASSERT_EQ(tap(*item), "") << m.symbol;
    EXPECT_TRUE(*he::item(m.item).taken);
    ASSERT_TRUE(item->glow()) << m.symbol;
    EXPECT_EQ(item->glow()->blurX, 12);
    EXPECT_EQ(item->glow()->strength, 2);
    EXPECT_EQ(item->glow()->quality, 3);
    frames(9);
    EXPECT_DOUBLE_EQ(item->scaleX(), 1.5) << m.symbol;
    if (m.itemMoves) {
      EXPECT_EQ(item->x(), -22);
      EXPECT_EQ(item->y(), -6);
    } else {
      EXPECT_EQ(item->x(), x) << m.symbol;
      EXPECT_EQ(item->y(), y) << m.symbol;
    }
    int toStrip = 9 + static_cast<int>(m.pauseMs / game.stage().frameMs() + 0.5) + 9;
    frames(toStrip - 10);
    EXPECT_EQ(c->currentFrame(), open) << m.symbol << ": open until the icon is in the strip";
    frames(2);
    strip.push_back(he::item(m.item).icon());
    EXPECT_EQ(scene().stripNames(), strip) << m.symbol;
    playTo(c, m, open + 1, close, 1);
    EXPECT_EQ(*m.door, 2) << m.symbol;
    EXPECT_FALSE(armed(c, m.reopenArea, "openFun")) << m.symbol;

    c = show(m);
    frames(3);
    EXPECT_EQ(c->frameLabel(), "close") << m.symbol;
    EXPECT_FALSE(armed(c, m.reopenArea, "openFun")) << m.symbol;
  }
}

TEST_F(CabinetsTest, ATakenItemIsNotArmed) {
  for (const Designed& m : kDesigned) {
    MyVar::resetch();
    *m.door = 1;
    *he::item(m.item).taken = true;
    Clip* c = show(m);
    frames(1);
    ASSERT_NE(c, nullptr) << m.symbol;
    EXPECT_EQ(c->frameLabel(), "open") << m.symbol;
    EXPECT_FALSE(c->child(m.item)->has(EventType::Tap, "collect")) << m.symbol;
    EXPECT_FALSE(c->child(m.item)->buttonMode()) << m.symbol;
    EXPECT_TRUE(armed(c, m.closeArea, "closeFun")) << m.symbol;
  }
}

TEST_F(CabinetsTest, DisplayCopiesFollowTheCounterSilently) {
  EXPECT_EQ(cabinetCopyMembers().size(), std::size(kDesignedCopies));
  for (const DesignedCopy& m : kDesignedCopies) {
    const std::string symbol = m.symbol;
    int* door = designed(m.shows).door;
    const auto views = viewsPlacing(*scene().clip().symbol(), symbol);
    ASSERT_FALSE(views.empty()) << symbol << " stands in no view";
    const std::string& view = views[0];
    int doors = sounds("door");
    for (int counter : {0, 1, 2}) {
      MyVar::resetch();
      *door = counter;
      scene().showView("f4");
      scene().showView(view);
      frames(2);
      Clip* c = findSymbol(scene().clip(), symbol);
      ASSERT_NE(c, nullptr) << symbol;
      EXPECT_EQ(c->currentFrame(), counter == 0 ? 1 : rest(*c, counter == 1 ? "open" : "close"))
          << symbol;
    }
    if (m.trigger) {
      MyVar::resetch();
      *m.trigger = true;
      MyVar::vball2_Hitted = true;
      scene().showView("f4");
      scene().showView(view);
      frames(1);
      Clip* c = findSymbol(scene().clip(), symbol);
      ASSERT_NE(c, nullptr) << symbol;
      const int open = rest(*c, "open");
      EXPECT_EQ(c->currentFrame(), 2) << symbol << ": opens by itself";
      for (int i = 0; i < 30 && c->currentFrame() != open; ++i) {
        EXPECT_FALSE(scene().swipe) << symbol;
        EXPECT_EQ(*door, 0) << symbol;
        frames(1);
      }
      EXPECT_EQ(c->currentFrame(), open) << symbol;
      EXPECT_EQ(*door, 1) << symbol;
      if (m.placedBalls) {
        EXPECT_FALSE(c->child("a1")->visible());
        EXPECT_TRUE(c->child("a2")->visible());
        EXPECT_FALSE(c->child("a3")->visible());
      }
    }
    EXPECT_EQ(sounds("door"), doors) << symbol;
    EXPECT_FALSE(scene().swipe) << symbol;
  }
}

}  // namespace
}  // namespace he::testing
