// The key door and the exit: the keys go in in any order, each keyhole drawing back its own rod;
// the lever starts only at the third rod's last frame; every live part holds the input lock from
// its frame 2 to its unlock frame; a keyhole or rod cut short moves on at the next showing; the
// small door in "main" follows the flags without lock or check; the escape stops every sound and
// ends the game once, also with the back key pressed on the way.
#include <algorithm>
#include <array>

#include "app/shell.h"
#include "objects/key_door.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

struct Key {
  const char* icon;
  bool* placed;
  bool* moved;
  const char* hole;
  const char* rod;
};

const Key kKeys[3] = {
    {"Bluekey", &MyVar::bluekey_Hitted, &MyVar::rod1_Move, "k1", "d1"},
    {"Redkey", &MyVar::redkey_Hitted, &MyVar::rod2_Move, "k2", "d2"},
    {"Greenkey", &MyVar::greenkey_Hitted, &MyVar::rod3_Move, "k3", "d3"},
};

class KeyDoorTest : public InGameTest {
 protected:
  // A fresh world with `keys` in the strip.
  void fresh(std::initializer_list<const Key*> keys = {}) {
    freshStrip();
    for (const Key* k : keys) put(k->icon);
  }
  // Shows `v` built afresh.
  void show(const char* v) {
    scene().showViewDirect("f1");
    scene().showViewDirect(v);
  }
  void drop(const Key& k) {
    ASSERT_EQ(game.run(std::string("drag gameAll.games.speedControl.") + k.icon + " gameAll.games.kddoor\n"), "")
        << k.icon;
    ASSERT_TRUE(*k.placed) << k.icon;
  }
  Clip& part(const std::string& path) { return GameFixture::must(at(path), path.c_str()); }

  // Whether a part of the door or the exit stands between its frame 2 and the frame before its
  // "end" (as the content labels it), the frames it holds the input lock for.
  bool moving() {
    for (const char* p : {"kddoor.k1", "kddoor.k2", "kddoor.k3", "kddoor.d1", "kddoor.d2", "kddoor.d3",
                          "kddoor.lr", "md.md1.md2"}) {
      Clip* c = at(p);
      const int end = c && c->symbol() ? c->symbol()->frameOf("end") : 0;
      if (end && c->currentFrame() >= 2 && c->currentFrame() < end - 1) return true;
    }
    return false;
  }
  // A frame, and the lock as the moving parts want it.
  void frameLocked(const std::string& what) {
    frames(1);
    if (game.scene()) {
      EXPECT_EQ(locked(), moving()) << what << " (view " << view() << ")";
    }
  }
};

TEST_F(KeyDoorTest, InEveryOrderEachKeyDrawsItsOwnRodAndTheThirdRodStartsTheLever) {
  std::array<int, 3> order{0, 1, 2};
  do {
    std::string what = "order";
    for (int i : order) what += std::string(" ") + kKeys[i].icon;
    fresh({&kKeys[0], &kKeys[1], &kKeys[2]});
    show("f38");
    for (size_t n = 0; n < order.size(); ++n) {
      const Key& k = kKeys[order[n]];
      const bool third = n + 1 == order.size();
      const std::string step = what + ", " + k.icon;
      drop(k);
      EXPECT_EQ(part(std::string("kddoor.") + k.hole).currentFrame(), 2) << step;
      Clip& rod = part(std::string("kddoor.") + k.rod);
      for (int f = 0; f < 100 && rod.frameLabel() != "end"; ++f) {
        EXPECT_EQ(part("kddoor.lr").currentFrame(), 1) << step << ": the lever before the rod's last frame";
        frameLocked(step);
      }
      ASSERT_EQ(rod.frameLabel(), "end") << step;
      EXPECT_FALSE(rod.isPlaying()) << step;
      EXPECT_TRUE(*k.moved) << step;
      EXPECT_EQ(MyVar::keys, third) << step;
      for (size_t o = n + 1; o < order.size(); ++o) {
        const Key& later = kKeys[order[o]];
        EXPECT_FALSE(*later.moved) << step << ": " << later.rod;
        EXPECT_EQ(part(std::string("kddoor.") + later.rod).currentFrame(), 1) << step << ": " << later.rod;
        EXPECT_EQ(part(std::string("kddoor.") + later.hole).currentFrame(), 1) << step << ": " << later.hole;
      }
      Clip& lever = part("kddoor.lr");
      EXPECT_EQ(lever.currentFrame(), third ? 2 : 1) << step;
      EXPECT_EQ(lever.isPlaying(), third) << step;
      EXPECT_EQ(locked(), third) << step;
      if (third) break;

      // Shown again: the keys in so far at "end" at once, the others empty, no lock, no lever.
      show("f38");
      frames(1);
      for (size_t o = 0; o < order.size(); ++o) {
        const Key& other = kKeys[order[o]];
        const int expect = o <= n ? 0 : 1;  // 0: at "end"
        for (const char* p : {other.hole, other.rod}) {
          Clip& c = part(std::string("kddoor.") + p);
          if (expect == 0) {
            EXPECT_EQ(c.frameLabel(), "end") << step << ", shown again: " << p;
          } else {
            EXPECT_EQ(c.currentFrame(), 1) << step << ", shown again: " << p;
          }
          EXPECT_FALSE(c.isPlaying()) << step << ", shown again: " << p;
        }
      }
      EXPECT_FALSE(MyVar::keys) << step;
      EXPECT_EQ(part("kddoor.lr").currentFrame(), 1) << step;
      EXPECT_FALSE(locked()) << step;
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(KeyDoorTest, AKeyholeOrRodCutShortMovesOnAtTheNextShowing) {
  struct Case {
    const char* what;
    int key;           // the key dropped last
    bool third;        // the other two keys are in and their rods moved
    int framesIn;      // after the drop, before the view is left
    const char* away;  // the view shown meanwhile
    bool movedAway;    // the rod's move is recorded meanwhile (by the small door's copy)
  };
  const Case cases[] = {
      {"blue keyhole mid-turn", 0, false, 5, "f1", false},
      {"red rod mid-slide", 1, false, 30 + 10, "f1", false},
      {"green rod mid-slide, seen on the small door", 2, false, 36 + 10, "main", true},
      {"third key's rod mid-slide", 0, true, 32 + 10, "f1", false},
      {"third key's keyhole mid-turn", 2, true, 8, "f1", false},
      {"third key's rod, seen on the small door", 1, true, 30 + 20, "main", true},
  };
  for (const Case& c : cases) {
    const Key& k = kKeys[c.key];
    fresh({&k});
    if (c.third)
      for (const Key& o : kKeys) *o.placed = *o.moved = &o != &k;
    show("f38");
    drop(k);
    frames(c.framesIn);
    Clip& rod = part(std::string("kddoor.") + k.rod);
    ASSERT_NE(rod.frameLabel(), "end") << c.what;
    scene().showViewDirect(c.away);
    frames(40);
    EXPECT_EQ(*k.moved, c.movedAway) << c.what;
    EXPECT_FALSE(MyVar::keys) << c.what << ": no check away from the door";
    EXPECT_FALSE(locked()) << c.what;

    scene().showViewDirect("f38");
    Clip& again = part(std::string("kddoor.") + k.rod);
    // A rod not yet drawn back slides again from its frame 2; one recorded meanwhile rests drawn back.
    EXPECT_EQ(again.currentFrame(), c.movedAway ? again.totalFrames() : 2) << c.what;
    if (c.third) {
      // The rods already drawn back ask for the keys at the showing, and all three are in: the
      // lever turns at once, whatever the rod cut short is doing.
      frames(1);
      EXPECT_TRUE(MyVar::keys) << c.what;
      EXPECT_EQ(part(std::string("kddoor.") + k.hole).frameLabel(), "end") << c.what;
      EXPECT_EQ(again.isPlaying(), !c.movedAway) << c.what;
      EXPECT_TRUE(part("kddoor.lr").isPlaying()) << c.what;
      EXPECT_TRUE(locked()) << c.what;
      continue;
    }
    for (int f = 0; f < 60 && again.frameLabel() != "end"; ++f) frameLocked(c.what);
    EXPECT_EQ(again.frameLabel(), "end") << c.what;
    EXPECT_EQ(part(std::string("kddoor.") + k.hole).frameLabel(), "end") << c.what;
    EXPECT_TRUE(*k.moved) << c.what;
    EXPECT_FALSE(MyVar::keys) << c.what;
    EXPECT_EQ(part("kddoor.lr").currentFrame(), 1) << c.what;
  }
}

TEST_F(KeyDoorTest, TheSmallDoorInMainFollowsTheKeysWithoutLockOrCheck) {
  const std::vector<std::vector<int>> placed = {{}, {0}, {1}, {2}, {0, 2}, {0, 1, 2}};
  for (const auto& keys : placed) {
    std::string what = "keys in:";
    fresh();
    for (int i : keys) {
      *kKeys[i].placed = true;
      what += std::string(" ") + kKeys[i].icon;
    }
    show("main");
    frames(2);
    for (int i = 0; i < 3; ++i) {
      const bool in = std::find(keys.begin(), keys.end(), i) != keys.end();
      for (const char* p : {kKeys[i].hole, kKeys[i].rod}) {
        Clip& c = part(std::string("kddoorCopy.") + p);
        EXPECT_EQ(c.currentFrame(), in ? c.totalFrames() : 1) << what << ": " << p;
        EXPECT_FALSE(c.isPlaying()) << what << ": " << p;
      }
      EXPECT_EQ(*kKeys[i].moved, in) << what << ": the copy records the rod's move";
    }
    EXPECT_EQ(part("kddoorCopy.lr").currentFrame(), 1) << what;
    EXPECT_FALSE(MyVar::keys) << what << ": a copy calls no check";
    EXPECT_EQ(part("md.md1.md2").currentFrame(), 1) << what;
    EXPECT_FALSE(locked()) << what;
  }
}

// The red key goes in last, the other two in place, and the chain runs on to the end of the game.
class KeyDoorEndTest : public KeyDoorTest {
 protected:
  void lastKey() {
    const Key& k = kKeys[1];
    fresh({&k});
    for (const Key& o : kKeys) *o.placed = *o.moved = &o != &k;
    show("f38");
    drop(k);
  }
  // Steps frame by frame to the congratulations screen; `during(md2 frame)` runs on the frames
  // the escape shows. Returns the escape's frame on the last frame before the game ended.
  template <class F>
  int toCong(F during) {
    int last = 0;
    for (int f = 0; f < 400 && game.shell().clip().frameLabel() == "game"; ++f) {
      if (game.scene() && view() == "main")
        if (Clip* md2 = at("md.md1.md2")) {
          last = md2->currentFrame();
          during(last);
        }
      frameLocked("the chain");
    }
    return last;
  }
};

TEST_F(KeyDoorEndTest, TheEscapeStopsEverySoundHidesTheRightArrowAndEndsTheGameOnce) {
  const size_t faults = game.stage().faults().size();
  lastKey();
  const int stopsBefore = game.sound().stopAllCount();
  bool checked = false;
  const int last = toCong([&](int md2) {
    if (md2 != 2 || checked) return;
    checked = true;
    EXPECT_GT(game.sound().stopAllCount(), stopsBefore);
    for (const auto& e : game.sound().log()) EXPECT_TRUE(e.stopped) << e.id;
    EXPECT_FALSE(part("rightbtn").visible());
    EXPECT_EQ(part("md.md1").currentFrame(), 2);
    EXPECT_TRUE(locked());
  });
  EXPECT_TRUE(checked) << "the escape was seen at its frame 2";
  EXPECT_EQ(last, 18) << "the game ends as the escape enters its frame 19";
  EXPECT_EQ(game.shell().clip().frameLabel(), "cong");
  frames(60);
  EXPECT_EQ(game.shell().clip().frameLabel(), "cong");
  EXPECT_EQ(game.scene(), nullptr);
  EXPECT_EQ(game.stage().faults().size(), faults) << game.stage().faults().back();
  EXPECT_FALSE(game.lifecycle().exited);
}

TEST_F(KeyDoorEndTest, TheBackKeyOnTheWayOutLeavesTheWinWhole) {
  struct Case {
    const char* what;
    bool inLever;       // pressed while the lever turns (else during the escape)
    int at;             // the lever's or the escape's frame
    bool carryOn;       // "continue" tapped on the exit dialog right after
    const char* again;  // a view shown again after the key ("" none)
  };
  const Case cases[] = {
      {"back while the lever turns", true, 10, false, ""},
      {"back at the escape's frame 2", false, 2, false, ""},
      {"back mid-escape", false, 9, false, ""},
      {"back mid-escape, then continue", false, 9, true, ""},
      {"back one frame before the end", false, 18, false, ""},
      {"back, then the wall shown again mid-escape", false, 9, false, "main"},
  };
  for (const Case& c : cases) {
    // Each case plays a game of its own to its end.
    if (game.shell().clip().frameLabel() == "cong") {
      if (game.shell().clip().child("exitBg")->visible()) {
        ASSERT_EQ(game.run("tap gameAll.exitBg.conBtn\n"), "");
      }
      ASSERT_EQ(game.run("tap gameAll.plyAgain\n" + kIntoTheRoom), "") << c.what;
    }
    const size_t faults = game.stage().faults().size();
    lastKey();
    Clip* lever = &part("kddoor.lr");
    if (c.inLever) {
      for (int f = 0; f < 200 && lever->currentFrame() != c.at; ++f) frames(1);
      ASSERT_EQ(lever->currentFrame(), c.at) << c.what;
    } else {
      for (int f = 0; f < 200 && !(view() == "main" && at("md.md1.md2")->currentFrame() == c.at); ++f) frames(1);
      ASSERT_EQ(at("md.md1.md2")->currentFrame(), c.at) << c.what;
    }
    ASSERT_EQ(game.run("key back\n"), "") << c.what;
    EXPECT_TRUE(game.shell().Pause) << c.what;
    if (c.carryOn) {
      ASSERT_EQ(game.run("tap gameAll.exitBg.conBtn\n"), "") << c.what;
    }
    if (*c.again) scene().showViewDirect(c.again);
    EXPECT_EQ(toCong([](int) {}), 18) << c.what << ": the game ends from the escape's last frame";
    EXPECT_EQ(game.shell().clip().frameLabel(), "cong") << c.what;
    frames(60);
    EXPECT_EQ(game.shell().clip().frameLabel(), "cong") << c.what;
    EXPECT_EQ(game.scene(), nullptr) << c.what;
    EXPECT_EQ(game.stage().faults().size(), faults) << c.what;
    EXPECT_FALSE(game.lifecycle().exited) << c.what;
    EXPECT_EQ(game.shell().clip().child("exitBg")->visible(), !c.carryOn) << c.what;
  }
}


// The chain hands the input lock on with a free frame at each hand-off. A tap on the bar's help
// button there, and on the walkthrough entry after it, opens nothing over the ending; the
// congratulations screen and the next game are held by nothing of this one.
TEST_F(KeyDoorEndTest, AMenuTappedInAFreeFrameOfTheEndingOpensNothing) {
  // The free frames, counted from the last key's drop.
  std::vector<int> free;
  lastKey();
  for (int f = 1; f < 400 && game.shell().clip().frameLabel() == "game"; ++f) {
    frames(1);
    if (game.shell().clip().frameLabel() == "game" && !locked()) free.push_back(f);
  }
  // The keyhole to its rod, the rod to the lever, the lever to the escape, the escape's frame 18.
  ASSERT_EQ(free.size(), 4u);

  for (int f : free)
    for (bool walkthrough : {false, true}) {
      const std::string what = std::string(walkthrough ? "the walkthrough" : "the help menu") +
                               " tapped in the free frame " + std::to_string(f) + " after the drop";
      ASSERT_EQ(game.run("tap gameAll.plyAgain\n" + kIntoTheRoom), "") << what;
      lastKey();
      frames(f);
      ASSERT_FALSE(locked()) << what;
      ASSERT_EQ(game.run("tap gameAll.games.speedControl.helpBut\n"), "") << what;
      if (walkthrough && at("HelpMc")->visible()) {
        ASSERT_EQ(game.run("tap gameAll.games.HelpMc.wthrwMc\n"), "") << what;
      }
      EXPECT_FALSE(at("HelpMc")->visible()) << what;
      EXPECT_FALSE(at("wthrough1")->visible()) << what;
      EXPECT_FALSE(game.shell().Pause) << what;
      EXPECT_FALSE(game.shell().gameDisable) << what;
      EXPECT_FALSE(game.root().wthrw) << what;
      for (int g = 0; g < 400 && game.shell().clip().frameLabel() == "game"; ++g) frames(1);
      ASSERT_EQ(game.shell().clip().frameLabel(), "cong") << what;
      EXPECT_FALSE(game.shell().Pause) << what;
      EXPECT_FALSE(game.shell().gameDisable) << what;
      EXPECT_FALSE(game.root().wthrw) << what;
      // Back opens the exit dialog here; continuing leaves it with the music playing.
      EXPECT_EQ(game.run("key back\nexpect visible gameAll.exitBg true\ntap gameAll.exitBg.conBtn\n"
                         "expect music playing\n"), "") << what;
      ASSERT_FALSE(game.lifecycle().exited) << what;
    }
}

// Whatever the game has open over it when it ends goes with it: the help menu, the walkthrough,
// the volume panel and the catalogue leave the shell free on the congratulations screen, and the
// next game runs from its start.
TEST_F(KeyDoorEndTest, TheGameEndsWithNothingOfItHoldingTheNext) {
  struct Case {
    const char* what;
    const char* open;  // taps from the help button on
  };
  const Case cases[] = {
      {"the help menu", ""},
      {"the walkthrough", "tap gameAll.games.HelpMc.wthrwMc\n"},
      {"the volume panel", "tap gameAll.games.HelpMc.musicMc\n"},
      {"the catalogue", "tap gameAll.games.HelpMc.mgame\nwait 200\ntap gameAll.games.catMc.it2\n"},
      {"the exit dialog over the help menu", "key back\n"},
  };
  for (const Case& c : cases) {
    if (game.shell().clip().frameLabel() == "cong") {
      ASSERT_EQ(game.run("tap gameAll.plyAgain\n" + kIntoTheRoom), "") << c.what;
    }
    ASSERT_EQ(game.run(std::string("tap gameAll.games.speedControl.helpBut\n") + c.open), "") << c.what;
    const bool dialog = game.shell().clip().child("exitBg")->visible();
    scene().callCong();  // as the escape's last frame does
    ASSERT_EQ(game.shell().clip().frameLabel(), "cong") << c.what;
    EXPECT_EQ(game.shell().Pause, dialog) << c.what << ": only the exit dialog holds the shell";
    EXPECT_FALSE(game.shell().gameDisable) << c.what;
    EXPECT_FALSE(game.root().wthrw) << c.what;
    EXPECT_FALSE(game.shell().clip().child("soundMc")->visible()) << c.what;
    if (dialog) {
      ASSERT_EQ(game.run("tap gameAll.exitBg.conBtn\nexpect field gameAll Pause false\n"), "") << c.what;
    }
    EXPECT_EQ(game.run("key back\nexpect visible gameAll.exitBg true\ntap gameAll.exitBg.conBtn\n"
                       "expect music playing\n"), "") << c.what;
    ASSERT_FALSE(game.lifecycle().exited) << c.what;
    // The next game: the clock counts, a swipe turns the wall, back opens the dialog.
    EXPECT_EQ(
        game.run("tap gameAll.plyAgain\n" + kIntoTheRoom +
                 "expect text gameAll.games.times 00:02\nswipe 500 460 300 460\nexpect view f1\n"
                 "key back\nexpect visible gameAll.exitBg true\ntap gameAll.exitBg.conBtn\n"),
        "")
        << c.what;
    ASSERT_FALSE(game.lifecycle().exited) << c.what;
  }
}

}  // namespace
}  // namespace he::testing
