// The colour wheels and the dial locks on the real content: presses bring a wheel to its rest
// frames and set its colour flag for good; taps (clicks) bring a dial to its labels; the lock
// opens only on the solution with every colour flag set; taps during a turn do nothing.
#include <algorithm>

#include "objects/wheels.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// Where each wheel of the content is, what it sets and after how many presses from frame 1.
struct WheelCase {
  const char* symbol;
  bool* flag;
  int pressesToFlag;
};
const WheelCase kWheelCases[] = {
    {"Symbol61copy_520", &MyVar::clr1, 6},
    {"Symbol61_521", &MyVar::clr2, 2},
    {"Symbol61copy5_523", &MyVar::clr3, 8},
};

struct LockCase {
  const char* view;
  const char* path;  // from the scene
  int delayFrames;   // 400 ms or 800 ms at 30 frames a second
};
const LockCase kLocks[] = {{"f25", "dialLock", 12}, {"f20", "dialLock2", 24}};

class WheelsTest : public InGameTest {
 protected:
  std::string run(const std::string& s) { return game.run(s); }

  // Shows box 1 open and returns its wheel panel.
  Clip* panel() {
    MyVar::cframe = 2;
    scene().showView("f1");
    scene().showView("f24");
    frames(1);
    Clip* b1 = at("b1Win.b1");
    if (!b1) return nullptr;
    game.stage().deliver([b1] { b1->gotoAndStop(2); });
    frames(1);
    return at("b1Win.b1.wheels");
  }
  Clip* lock(const LockCase& l) {
    scene().showView("main");
    scene().showView(l.view);
    frames(1);
    return at(l.path);
  }
  // Lets a turn run to its rest.
  void settle() { frames(6); }
  void press(Clip& c) { ASSERT_EQ(run("press " + c.path() + "\nrelease\n"), ""); }
  static int count(Clip& c) {
    auto f = c.behaviour()->field("count");
    return f ? static_cast<int>(std::get<double>(*f)) : -1;
  }
};

// The c-th press brings the wheel to rest frame 4(c mod 9)+1; its flag is set at the first rest on
// its colour and stays set.
TEST_F(WheelsTest, PressesBringEachWheelToItsRestFramesAndSetItsFlagForGood) {
  const struct {
    int presses, rest;
  } rows[] = {{1, 5}, {2, 9}, {3, 13}, {4, 17}, {5, 21}, {6, 25}, {7, 29}, {8, 33}, {9, 1}, {10, 5}};
  for (int i = 0; i < 3; ++i) {
    MyVar::resetch();
    Clip* p = panel();
    ASSERT_NE(p, nullptr);
    Clip* sel = p->child("n" + std::to_string(i + 1));
    Clip* wheel = p->child("m" + std::to_string(i + 1));
    ASSERT_TRUE(sel && wheel);
    const WheelCase* wc = nullptr;
    for (const auto& w : kWheelCases)
      if (wheel->symbol()->name == w.symbol) wc = &w;
    ASSERT_NE(wc, nullptr) << wheel->symbol()->name;
    for (const auto& r : rows) {
      int fixes = sounds("fix");
      press(*sel);
      EXPECT_EQ(sounds("fix"), fixes + 1);
      frames(1);
      EXPECT_TRUE(locked()) << wc->symbol << " press " << r.presses << ": locked mid-turn";
      settle();
      EXPECT_EQ(wheel->currentFrame(), r.rest) << wc->symbol << " press " << r.presses;
      EXPECT_FALSE(locked()) << wc->symbol << " press " << r.presses;
      EXPECT_EQ(count(*sel), r.presses > 9 ? r.presses - 9 : r.presses);
      EXPECT_EQ(*wc->flag, r.presses >= wc->pressesToFlag) << wc->symbol << " press " << r.presses;
      for (const auto& other : kWheelCases)
        if (&other != wc) {
          EXPECT_FALSE(*other.flag) << wc->symbol << " sets only its own flag";
        }
    }
    // A new showing starts every wheel and count afresh; the flag stays.
    p = panel();
    EXPECT_EQ(p->child("m" + std::to_string(i + 1))->currentFrame(), 1);
    EXPECT_EQ(count(*p->child("n" + std::to_string(i + 1))), 0);
    EXPECT_TRUE(*wc->flag);
  }
}

// The n-th tap brings a dial to label "a<n mod 8 + 1>"; the second lock turns by a click.
TEST_F(WheelsTest, TapsBringEachDialToItsLabels) {
  const struct {
    int taps;
    const char* label;
  } rows[] = {{1, "a2"}, {2, "a3"}, {3, "a4"}, {4, "a5"}, {5, "a6"},
              {6, "a7"}, {7, "a8"}, {8, "a1"}, {9, "a2"}};
  for (const auto& l : kLocks) {
    MyVar::resetch();
    Clip* lk = lock(l);
    ASSERT_NE(lk, nullptr) << l.view;
    for (const char* dial : {"n1", "n2", "n3"}) {
      Clip* d = lk->child(dial);
      ASSERT_NE(d, nullptr);
      for (const auto& r : rows) {
        int arrows = sounds("Arrowsnd");
        ASSERT_EQ(run("tap " + d->path() + "\n"), "");
        EXPECT_EQ(sounds("Arrowsnd"), arrows + 1);
        frames(1);
        EXPECT_TRUE(locked()) << l.view << " " << dial << " tap " << r.taps;
        settle();
        EXPECT_EQ(d->currentLabel(), r.label) << l.view << " " << dial << " tap " << r.taps;
        EXPECT_EQ(count(*d), r.taps > 8 ? 1 : r.taps);
        EXPECT_FALSE(locked());
      }
    }
    EXPECT_FALSE(MyVar::Check1);
  }
}

// A press and release on the dial that moves too far for a tap is still a click: only the
// second lock turns.
TEST_F(WheelsTest, OnlyTheSecondLockTurnsOnAClickThatIsNoTap) {
  for (const auto& l : kLocks) {
    Clip* lk = lock(l);
    Clip* d = lk->child("n2");
    Rect b = d->bounds(nullptr);
    ASSERT_EQ(run("move " + std::to_string(b.x + 4) + " " + std::to_string(b.y + b.h / 2) + "\npress " + d->path() +
                  "\nmove " + std::to_string(b.x + b.w - 4) + " " + std::to_string(b.y + b.h / 2) + "\nrelease\n"),
              "");
    settle();
    EXPECT_EQ(d->currentLabel(), std::string(l.view) == "f20" ? "a2" : "a1") << l.view;
  }
}

// check_Fun opens the lock only when every condition holds; each failing in turn keeps it shut.
TEST_F(WheelsTest, TheLockOpensOnlyWhenEveryConditionHolds) {
  struct Row {
    const char* n1;
    const char* n2;
    const char* n3;
    bool check1, clr1, clr2, clr3;
    bool opens;
  };
  const Row rows[] = {
      {"a6", "a7", "a6", false, true, true, true, true},
      {"a5", "a7", "a6", false, true, true, true, false},
      {"a6", "a6", "a6", false, true, true, true, false},
      {"a6", "a7", "a7", false, true, true, true, false},
      {"a6", "a7", "a6", true, true, true, true, false},
      {"a6", "a7", "a6", false, false, true, true, false},
      {"a6", "a7", "a6", false, true, false, true, false},
      {"a6", "a7", "a6", false, true, true, false, false},
  };
  for (const auto& l : kLocks) {
    for (const Row& r : rows) {
      MyVar::resetch();
      while (scene().andInvArray.size() > 1) scene().invSpliceFun(scene().andInvArray.back());
      Clip* lk = lock(l);
      ASSERT_NE(lk, nullptr);
      ASSERT_EQ(scene().giveDirect("Box1"), "");
      // The dials set with the flags still false, so that their rests open nothing.
      const char* labels[] = {r.n1, r.n2, r.n3};
      for (int i = 0; i < 3; ++i) lk->child("n" + std::to_string(i + 1))->gotoAndStop(labels[i]);
      frames(1);
      MyVar::Check1 = r.check1;
      MyVar::clr1 = r.clr1;
      MyVar::clr2 = r.clr2;
      MyVar::clr3 = r.clr3;
      int corrects = sounds("correct");
      std::string what = std::string(l.view) + " " + r.n1 + r.n2 + r.n3 + (r.check1 ? " Check1" : "") +
                         (r.clr1 ? "" : " !clr1") + (r.clr2 ? "" : " !clr2") + (r.clr3 ? "" : " !clr3");
      game.stage().deliver([lk] { lk->as<DialLock>()->check_Fun(); });
      EXPECT_EQ(sounds("correct"), corrects + (r.opens ? 1 : 0)) << what;
      EXPECT_EQ(MyVar::Check1, r.opens || r.check1) << what;
      const auto strip = scene().stripNames();
      EXPECT_EQ(std::count(strip.begin(), strip.end(), "Box1"), r.opens ? 0 : 1) << what;
      EXPECT_EQ(lk->child("n1")->has(EventType::Tap, "num_Fun") || lk->child("n1")->has(EventType::Click, "num_Fun"),
                !r.opens)
          << what;
      EXPECT_EQ(locked(), r.opens) << what;
      frames(l.delayFrames - 1);
      EXPECT_EQ(lk->currentFrame(), 1) << what;
      frames(1);
      EXPECT_EQ(lk->currentFrame(), r.opens ? 2 : 1) << what;
      if (r.opens) {
        // The lock is given back as it opens; the colour cabinet then opens by itself, under its own.
        Clip* cab = lk->find("clrNest.clrcab");
        ASSERT_NE(cab, nullptr) << what;
        EXPECT_EQ(cab->currentFrame(), 2) << what;
        frames(10);
        EXPECT_EQ(cab->frameLabel(), "open") << what;
      }
      EXPECT_FALSE(locked()) << what;
    }
  }
}

// The flags set after the dials came to rest open nothing until a dial comes to rest again; once
// open, every showing shows the lock open at once, silently, with the cabinet opening by itself.
TEST_F(WheelsTest, AFlagSetLateOpensAtTheNextRestAndTheLockStaysOpen) {
  for (const auto& l : kLocks) {
    MyVar::resetch();
    Clip* lk = lock(l);
    std::string taps;
    for (int i = 0; i < 5; ++i) taps += "tap " + lk->child("n1")->path() + "\nwait 300\n";
    for (int i = 0; i < 6; ++i) taps += "tap " + lk->child("n2")->path() + "\nwait 300\n";
    for (int i = 0; i < 5; ++i) taps += "tap " + lk->child("n3")->path() + "\nwait 300\n";
    MyVar::clr1 = MyVar::clr2 = true;
    ASSERT_EQ(run(taps), "");
    EXPECT_EQ(lk->child("n3")->currentLabel(), "a6");
    EXPECT_FALSE(MyVar::Check1) << l.view;
    MyVar::clr3 = true;
    frames(30);
    EXPECT_FALSE(MyVar::Check1) << l.view << ": nothing until a dial rests again";
    // Once round: eight taps bring n3 back to "a6"; the rest on the way there opens it.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(run("tap " + lk->child("n3")->path() + "\nwait 300\n"), "");
    EXPECT_TRUE(MyVar::Check1) << l.view;
    frames(45);
    EXPECT_EQ(lk->currentFrame(), 2);
    EXPECT_EQ(MyVar::clr_Door, 1) << l.view << ": the colour cabinet opened by itself";

    auto sounds0 = game.sound_.played();
    lk = lock(l);
    frames(1);
    EXPECT_EQ(lk->currentFrame(), 2) << l.view;
    EXPECT_EQ(game.sound_.played(), sounds0);
    EXPECT_FALSE(locked());
  }
}

// Input during a turn goes nowhere; a selector's pressed look ends at the release wherever it is.
TEST_F(WheelsTest, TapsDuringATurnDoNothing) {
  Clip* p = panel();
  ASSERT_NE(p, nullptr);
  Clip* n1 = p->child("n1");
  Clip* n2 = p->child("n2");
  ASSERT_EQ(run("press " + n1->path() + "\nframes 1\n"), "");
  EXPECT_EQ(n1->currentFrame(), 2);
  ASSERT_EQ(run("move 5 470\nrelease\n"), "");
  EXPECT_EQ(n1->currentFrame(), 1) << "released away from the selector";
  for (Clip* again : {n1, n2}) {
    ASSERT_EQ(run("press " + again->path() + "\nrelease\n"), "");  // mid-turn of m1
  }
  settle();
  EXPECT_EQ(count(*n1), 1);
  EXPECT_EQ(count(*n2), 0);
  EXPECT_EQ(p->child("m1")->currentFrame(), 5);
  EXPECT_EQ(p->child("m2")->currentFrame(), 1);

  for (const auto& l : kLocks) {
    Clip* lk = lock(l);
    Clip* d1 = lk->child("n1");
    ASSERT_EQ(run("tap " + d1->path() + "\nframes 1\ntap " + d1->path() + "\ntap " + lk->child("n2")->path() + "\n"), "");
    settle();
    EXPECT_EQ(count(*d1), 1) << l.view;
    EXPECT_EQ(d1->currentLabel(), "a2") << l.view;
    EXPECT_EQ(lk->child("n2")->currentLabel(), "a1") << l.view;
  }
}

}  // namespace
}  // namespace he::testing
