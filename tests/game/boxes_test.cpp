// Box windows: the box sockets open their boxes; the red arrows open the key tray; the two runs of
// the tray arm and disarm their spots, enlarge what is pointed at (by a hovering pointer or a
// finger) and let only the green key's spot take the green key, which joins the strip in place of
// the box and closes the pop-up; taps and the back key during the runs and the take lose nothing.
#include "objects/boxes.h"

#include <algorithm>

#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// The two runs as the box shows them and the design describes them, written here and not taken
// from the game's table, so that a wrong row there fails.
struct TrayRun {
  const char* name;  // instance name inside `b2`
  int boxFrame;      // the frame of `b2` that holds it
  // Its last frame, the letter of its key spots (1..8), the hover spot and the picture it
  // enlarges, the frames that arm and disarm pointing, the green key's number, and the frame of
  // `b2` its last frame shows (the other run).
  struct Design {
    int length;
    char spot;
    const char *hover, *picture;
    int armFrame, disarmFrame, greenKey, nextFrame;
  } m;
};
const TrayRun kRuns[] = {
    {"runA", 3, {.length = 266, .spot = 'r', .hover = "d3", .picture = "d2", .armFrame = 45,
                 .disarmFrame = 247, .greenKey = 5, .nextFrame = 4}},
    {"runB", 4, {.length = 240, .spot = 'm', .hover = "e1", .picture = "d1", .armFrame = 17,
                 .disarmFrame = 218, .greenKey = 7, .nextFrame = 3}},
};

class BoxesTest : public InGameTest {
 protected:
  // A fresh world, the strip holding `names`, the pop-ups returning to "main".
  void fresh(std::initializer_list<std::string> names = {}) {
    freshStrip(names);
    scene().showViewDirect("main");
  }
  std::string run(const std::string& s) { return game.run(s); }
  Clip& box2() { return GameFixture::must(at("b2Win.b2"), "b2"); }
  // Box 2 placed, its arrows in, the pop-up shown on the run `r`, which is returned at frame `f`.
  Clip& trayAt(const TrayRun& r, int f) {
    MyVar::box2_Hitted = true;
    MyVar::redarrows = true;
    scene().showViewDirect("main");
    scene().showViewDirect("f37");
    frames(1);
    if (r.boxFrame != 3) box2().gotoAndStop(r.boxFrame);
    frames(1);
    Clip* c = at(std::string("b2Win.b2.") + r.name);
    if (!c) throw std::runtime_error(std::string("no ") + r.name);
    if (!game.stepUntil([&] { return c->currentFrame() == f; }, 20000))
      throw std::runtime_error(std::string(r.name) + " never reached frame " + std::to_string(f));
    return *c;
  }
  std::string spot(const TrayRun& r, int d) { return std::string(1, r.m.spot) + std::to_string(d); }
  std::string moveTo(const Clip& c) {
    Point p = c.localToGlobal({0, 0});
    return run("move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n");
  }
};

// What pointing does to key d of run r: large and highlighted at the centre, the others at rest.
void expectPointed(Clip& tray, int d, const std::string& what) {
  Clip& key = GameFixture::must(tray.child("k" + std::to_string(d)), "key");
  Clip& centre = GameFixture::must(tray.child("a"), "centre");
  EXPECT_DOUBLE_EQ(key.scaleX(), 2) << what;
  EXPECT_DOUBLE_EQ(key.scaleY(), 2) << what;
  EXPECT_EQ(key.currentFrame(), 1) << what;
  EXPECT_NEAR(key.x(), centre.x(), 1e-9) << what;
  EXPECT_NEAR(key.y(), centre.y(), 1e-9) << what;
  for (int o = 1; o <= 8; ++o)
    if (o != d) {
      EXPECT_EQ(tray.child("k" + std::to_string(o))->currentFrame(), 2) << what << ", key " << o;
    }
}
void expectAtRest(Clip& tray, const TrayRun& r, int d, const std::string& what) {
  Clip& key = GameFixture::must(tray.child("k" + std::to_string(d)), "key");
  Clip& bed = GameFixture::must(tray.child(std::string(1, r.m.spot) + std::to_string(d)), "spot");
  EXPECT_DOUBLE_EQ(key.scaleX(), 1) << what;
  EXPECT_EQ(key.currentFrame(), 2) << what;
  EXPECT_NEAR(key.x(), bed.x(), 1e-9) << what;
  EXPECT_NEAR(key.y(), bed.y(), 1e-9) << what;
}

TEST_F(BoxesTest, EachRunArmsItsSpotsOnItsFrameAndStopsPointingOnItsDisarmFrame) {
  for (const TrayRun& r : kRuns) {
    const std::string what = r.name;
    fresh({"Box2"});
    auto held = trayAt(r, r.m.armFrame - 2).shared_from_this();  // it leaves at its last frame
    Clip& tray = *held;
    Clip& rosette = GameFixture::must(tray.child("a"), "a");
    Clip& first = GameFixture::must(tray.child(spot(r, 1)), "spot 1");
    // Not armed yet: pointing changes nothing.
    ASSERT_EQ(moveTo(first), "");
    EXPECT_DOUBLE_EQ(tray.child("k1")->scaleX(), 1) << what;
    ASSERT_EQ(moveTo(rosette), "");
    // (run A's frame 44 goes straight on to 45.)
    ASSERT_TRUE(game.stepUntil([&] { return tray.currentFrame() >= r.m.armFrame; }, 1000)) << what;
    ASSERT_EQ(tray.currentFrame(), r.m.armFrame) << what;
    for (int d = 1; d <= 8; ++d) {
      Clip& s = GameFixture::must(tray.child(spot(r, d)), "spot");
      ASSERT_EQ(moveTo(s), "");
      frames(10);
      expectPointed(tray, d, what + ", over spot " + std::to_string(d));
      ASSERT_EQ(moveTo(rosette), "");
      frames(10);
      expectAtRest(tray, r, d, what + ", out of spot " + std::to_string(d));
    }
    // The picture of the key to find.
    Clip& pic = GameFixture::must(tray.child(r.m.picture), "picture");
    ASSERT_EQ(moveTo(GameFixture::must(tray.child(r.m.hover), "hover spot")), "");
    frames(10);
    EXPECT_TRUE(pic.glow()) << what;
    EXPECT_DOUBLE_EQ(pic.scaleX(), 1.5) << what;
    EXPECT_DOUBLE_EQ(pic.x(), 246) << what;
    EXPECT_DOUBLE_EQ(pic.y(), 156) << what;
    ASSERT_EQ(moveTo(rosette), "");
    frames(10);
    EXPECT_FALSE(pic.glow()) << what;
    EXPECT_DOUBLE_EQ(pic.scaleX(), 1) << what;
    EXPECT_DOUBLE_EQ(pic.x(), 119) << what;
    EXPECT_DOUBLE_EQ(pic.y(), 91) << what;

    // From the disarm frame on, pointing does nothing.
    ASSERT_TRUE(game.stepUntil([&] { return tray.currentFrame() == r.m.disarmFrame; }, 20000))
        << what;
    ASSERT_EQ(moveTo(first), "");
    EXPECT_NE(tray.child("k1")->scaleX(), 2) << what;
    EXPECT_EQ(tray.child("k1")->currentFrame(), 2) << what;
    // Its last frame shows the other run.
    ASSERT_TRUE(game.stepUntil([&] { return box2().currentFrame() != r.boxFrame; }, 20000)) << what;
    EXPECT_EQ(box2().currentFrame(), r.m.nextFrame) << what;
    EXPECT_EQ(tray.currentFrame(), r.m.length) << what;
  }
}

// A finger: down on a spot points at it, sliding points at the next, lifting lets go; a mouse
// that hovers a spot and clicks it keeps pointing at it.
TEST_F(BoxesTest, AFingerPointsFromDownToLiftAndAClickKeepsAHoveredKeyLarge) {
  struct Gesture {
    const char* what;
    std::vector<int> path;  // spots touched in turn (the first pressed, the rest slid over)
    bool hoverFirst;        // a mouse over the first spot before the press
    int largeAfterLift;     // key large after the release (0: none)
  };
  const Gesture gestures[] = {
      {"finger on one spot", {3}, false, 0},
      {"finger sliding over two", {3, 4}, false, 0},
      {"finger sliding over three", {8, 1, 2}, false, 0},
      {"mouse click on a hovered spot", {6}, true, 6},
  };
  for (const TrayRun& r : kRuns)
    for (const Gesture& g : gestures) {
      const std::string what = std::string(r.name) + ", " + g.what;
      fresh({"Box2"});
      Clip& tray = trayAt(r, r.m.armFrame + 1);
      Stage& st = game.stage();
      auto centre = [&](int d) { return tray.child(spot(r, d))->localToGlobal({0, 0}); };
      ASSERT_EQ(moveTo(*tray.child("a")), "");
      Point p = centre(g.path[0]);
      if (g.hoverFirst) st.pointerMove(p.x, p.y);
      st.pointerDown(p.x, p.y);
      frames(10);
      expectPointed(tray, g.path[0], what + ", down");
      for (size_t k = 1; k < g.path.size(); ++k) {
        p = centre(g.path[k]);
        st.pointerMove(p.x, p.y);
        frames(10);
        expectPointed(tray, g.path[k], what + ", slid to " + std::to_string(g.path[k]));
        expectAtRest(tray, r, g.path[k - 1], what + ", slid off " + std::to_string(g.path[k - 1]));
      }
      st.pointerUp(p.x, p.y);
      frames(10);
      for (int d : g.path)
        if (d != g.largeAfterLift)
          expectAtRest(tray, r, d, what + ", lifted, key " + std::to_string(d));
      if (g.largeAfterLift) expectPointed(tray, g.largeAfterLift, what + ", lifted");
      EXPECT_FALSE(MyVar::greenkey_Taken) << what;
    }
}

TEST_F(BoxesTest, BoxSocketsLockInputToTheirUnlockFrameAndOpenTheBoxAtTheirLast) {
  struct BoxCase {
    const char* icon;
    const char* view;
    const char* box;
    const char* hit;
    const char* socket;
    bool* placed;
    int unlock, last;
    int open, openWithArrows;  // the box's frame once open
  };
  const BoxCase cases[] = {
      {"Box1", "f24", "b1Win.b1", "b1Hit", "b1Win.b1.bb1", &MyVar::box1_Hitted, 29, 30, 2, 2},
      {"Box2", "f37", "b2Win.b2", "b2Hit", "b2Win.b2.bb2", &MyVar::box2_Hitted, 18, 19, 2, 3},
  };
  ASSERT_EQ(std::size(cases), std::size(BoxSocket::members()));
  for (const BoxCase& c : cases)
    for (bool arrows : {false, true}) {
      const std::string what = std::string(c.icon) + (arrows ? ", arrows in" : "");
      fresh({"Yball1", c.icon});
      MyVar::redarrows = arrows;
      ASSERT_EQ(run(std::string("tap gameAll.games.speedControl.") + c.icon + "\nexpect view " +
                    c.view + "\n"),
                "");
      Clip& box = GameFixture::must(at(c.box), c.box);
      EXPECT_EQ(box.currentFrame(), 1) << what;
      ASSERT_EQ(run(std::string("drag gameAll.games.speedControl.") + c.icon + " gameAll.games." +
                    c.box + "." + c.hit + "\n"),
                "")
          << what;
      ASSERT_TRUE(*c.placed) << what;
      auto socket = GameFixture::must(at(c.socket), c.socket).shared_from_this();
      for (int f = 2; f < c.last; ++f) {
        ASSERT_EQ(socket->currentFrame(), f) << what;
        EXPECT_EQ(locked(), f < c.unlock) << what << ", frame " << f;
        EXPECT_EQ(box.currentFrame(), 1) << what << ", frame " << f;
        frames(1);
      }
      // Box 2 opens onto its board, and past it onto the tray once the arrows are in.
      const int open = arrows ? c.openWithArrows : c.open;
      EXPECT_EQ(box.currentFrame(), open) << what;
      EXPECT_FALSE(box.isPlaying()) << what;
      EXPECT_FALSE(locked()) << what;
      EXPECT_EQ(scene().stripNames(), (std::vector<std::string>{"Yball1", c.icon})) << what;

      // Closed and opened again: open at once, without lock.
      ASSERT_EQ(run("tap gameAll.games.closebtn\nexpect view main\n"), "") << what;
      EXPECT_TRUE(icon(c.icon).visible()) << what;
      ASSERT_EQ(run(std::string("tap gameAll.games.speedControl.") + c.icon + "\nexpect view " +
                    c.view + "\n"),
                "");
      frames(1);
      EXPECT_EQ(GameFixture::must(at(c.box), c.box).currentFrame(), open) << what;
      EXPECT_FALSE(icon(c.icon).visible()) << what << ": its slot is empty in its own pop-up";
      EXPECT_FALSE(locked()) << what;
    }
}

TEST_F(BoxesTest, TheFifthRedArrowInAnyOrderShowsTheKeyTray) {
  const std::vector<const char*> arrows = {"Redarr1", "Redarr2", "Redarr3", "Redarr4", "Redarr5"};
  std::vector<std::vector<const char*>> orders = {
      arrows, {arrows.rbegin(), arrows.rend()}, arrows, arrows};
  std::rotate(orders[2].begin(), orders[2].begin() + 2, orders[2].end());
  orders[3] = {"Redarr3", "Redarr5", "Redarr1", "Redarr4", "Redarr2"};
  for (const auto& order : orders) {
    std::string what = "order";
    for (const char* a : order) what += std::string(" ") + a;
    fresh();
    MyVar::box2_Hitted = true;
    ASSERT_EQ(run("view f37\n"), "");
    frames(1);
    ASSERT_EQ(box2().currentFrame(), 2) << what;
    for (size_t k = 0; k < order.size(); ++k) {
      put(order[k]);
      ASSERT_EQ(run(std::string("drag gameAll.games.speedControl.") + order[k] +
                    " gameAll.games.b2Win.b2.rHit\n"),
                "")
          << what;
      frames(10);
      const bool last = k + 1 == order.size();
      EXPECT_EQ(MyVar::redarrows, last) << what << ", after " << order[k];
      EXPECT_EQ(box2().currentFrame(), last ? 3 : 2) << what << ", after " << order[k];
    }
    frames(1);
    Clip& tray = GameFixture::must(at("b2Win.b2.runA"), "run A");
    EXPECT_TRUE(tray.isPlaying()) << what;
    EXPECT_TRUE(MyVar::redarrMove) << what << ": the opening plays";
  }
}

TEST_F(BoxesTest, TheOpeningPlaysOncePerGameAndLaterRunsStartAtK4) {
  // The opening: from frame 2, well before "k4".
  auto opening = [&](const char* what) {
    MyVar::box2_Hitted = true;
    MyVar::redarrows = true;
    scene().showViewDirect("f37");
    frames(1);
    Clip& tray = GameFixture::must(at("b2Win.b2.runA"), "run A");
    EXPECT_TRUE(MyVar::redarrMove) << what;
    EXPECT_LE(tray.currentFrame(), 3) << what;
    return tray.frameOfLabel("k4");
  };
  fresh({"Box2"});
  const int k4 = opening("the first showing");
  ASSERT_GT(k4, 3);
  ASSERT_LT(k4, 44);
  Clip* tray = nullptr;
  // Shown again: run A starts at "k4" and never plays the opening.
  scene().showViewDirect("main");
  scene().showViewDirect("f37");
  for (int i = 0; i < 3; ++i) {
    frames(1);
    tray = &GameFixture::must(at("b2Win.b2.runA"), "run A");
    EXPECT_GE(tray->currentFrame(), k4) << "frame " << i;
    EXPECT_LE(tray->currentFrame(), k4 + 1 + i) << "frame " << i;
  }
  // Through run B and back: run A again from "k4".
  ASSERT_TRUE(game.stepUntil([&] { return box2().currentFrame() == 4; }, 20000));
  ASSERT_TRUE(game.stepUntil([&] { return box2().currentFrame() == 3; }, 20000));
  frames(1);
  tray = &GameFixture::must(at("b2Win.b2.runA"), "run A");
  EXPECT_GE(tray->currentFrame(), k4);
  EXPECT_LE(tray->currentFrame(), k4 + 2);
  // A new game plays the opening again.
  fresh({"Box2"});
  EXPECT_FALSE(MyVar::redarrMove);
  opening("a new game");
}

TEST_F(BoxesTest, TheGreenKeyTakenInEachRunJoinsTheStripInPlaceOfTheBoxAfterASecondAndAHalf) {
  struct Take {
    const TrayRun& run;
    int tapFrame;      // frames after arming
    const char* from;  // the view the box was opened from
  };
  const Take takes[] = {
      {kRuns[0], 5, "main"},
      {kRuns[0], 247 - 45 + 3, "f3"},  // after pointing was disarmed
      {kRuns[1], 5, "f1"},
      {kRuns[1], 218 - 17 + 3, "f14"},
  };
  for (const Take& t : takes) {
    const TrayRun& r = t.run;
    const std::string what =
        std::string(r.name) + " from " + t.from + " at +" + std::to_string(t.tapFrame);
    fresh({"Yball1", "Box2"});
    MyVar::box2_Hitted = true;
    MyVar::redarrows = true;
    scene().showViewDirect(t.from);
    const int fromFrame = scene().clip().currentFrame();
    ASSERT_EQ(run("tap gameAll.games.speedControl.Box2\nexpect view f37\n"), "") << what;
    ASSERT_EQ(MyVar::cframe, fromFrame) << what;
    frames(1);
    if (r.boxFrame != 3) box2().gotoAndStop(r.boxFrame);
    frames(1);
    auto tray = GameFixture::must(at(std::string("b2Win.b2.") + r.name), r.name).shared_from_this();
    ASSERT_TRUE(
        game.stepUntil([&] { return tray->currentFrame() == r.m.armFrame + t.tapFrame; }, 20000))
        << what;
    auto key = GameFixture::must(tray->child("k" + std::to_string(r.m.greenKey)), "green key")
                   .shared_from_this();
    const int collects = sounds("collect");
    const int stopped = tray->currentFrame();
    const double alpha = key->alpha();

    ASSERT_EQ(run("tap " + tray->path() + "." + spot(r, r.m.greenKey) + "\n"), "") << what;
    EXPECT_EQ(sounds("collect"), collects + 1) << what;
    EXPECT_TRUE(MyVar::greenkey_Taken) << what;
    EXPECT_TRUE(locked()) << what;
    ASSERT_TRUE(key->glow()) << what;
    EXPECT_EQ(key->glow()->blurX, 7) << what;
    EXPECT_EQ(key->glow()->strength, 5) << what;
    EXPECT_EQ(tray->childIndex(key.get()), static_cast<int>(tray->children().size()) - 1) << what;
    EXPECT_FALSE(tray->isPlaying()) << what;
    frames(9);  // 300 ms: grown where it goes
    EXPECT_DOUBLE_EQ(key->scaleX(), 2.5) << what;
    EXPECT_DOUBLE_EQ(key->x(), 225) << what;
    EXPECT_DOUBLE_EQ(key->y(), 92) << what;
    EXPECT_EQ(key->alpha(), alpha) << what << ": the fade starts after the pause";
    frames(35);  // 1467 ms: fading, still in the box
    EXPECT_EQ(tray->currentFrame(), stopped) << what;
    EXPECT_TRUE(key->visible()) << what;
    EXPECT_GT(key->alpha(), 0) << what;
    EXPECT_EQ(view(), "f37") << what;
    EXPECT_TRUE(locked()) << what;
    EXPECT_EQ(scene().stripNames(), (std::vector<std::string>{"Yball1", "Box2"})) << what;
    frames(1);  // 1500 ms
    EXPECT_EQ(view(), t.from) << what;
    EXPECT_FALSE(locked()) << what;
    EXPECT_FALSE(key->visible()) << what;
    EXPECT_EQ(scene().stripNames(), (std::vector<std::string>{"Yball1", "Greenkey"})) << what;
    EXPECT_TRUE(icon("Greenkey").visible()) << what;
    EXPECT_FALSE(icon("Box2").visible()) << what;
    EXPECT_EQ(sounds("collect"), collects + 1) << what;

    // Shown again (only a content author can): the green key is gone and nothing is armed.
    Clip& again = trayAt(r, r.m.armFrame + 1);
    EXPECT_FALSE(again.child("k" + std::to_string(r.m.greenKey))->visible()) << what;
    ASSERT_EQ(run("tap " + again.path() + "." + spot(r, r.m.greenKey) + "\n"), "") << what;
    EXPECT_EQ(sounds("collect"), collects + 1) << what;
    EXPECT_FALSE(locked()) << what;
  }
}

// Appending the green key before the box leaves gives the bar's slots their places; the other
// order would leave them elsewhere.
TEST_F(BoxesTest, TheGreenKeyJoinsTheStripBeforeTheBoxLeavesIt) {
  struct StripCase {
    std::vector<const char*> before;
    std::vector<std::string> after;
    std::vector<double> x;  // the icons' places after the take, in strip order
  };
  const StripCase cases[] = {
      {{"Box2"}, {"Greenkey"}, {100}},
      {{"Box2", "Yball1", "Yball2", "Yball3", "Gball1"},
       {"Yball1", "Yball2", "Yball3", "Gball1", "Greenkey"},
       {-100, 0, 100, 200, 300}},
      {{"Yball1", "Yball2", "Yball3", "Gball1", "Box2"},
       {"Yball1", "Yball2", "Yball3", "Gball1", "Greenkey"},
       {-100, 0, 100, 200, 300}},
  };
  for (const StripCase& c : cases) {
    const std::string what = std::to_string(c.before.size()) + " icons, box " +
                             (c.before[0] == std::string("Box2") ? "first" : "last");
    fresh();
    for (const char* n : c.before) put(n);
    Clip& tray = trayAt(kRuns[0], 50);
    ASSERT_EQ(run("tap " + tray.path() + ".r5\nwait 1600\nexpect view main\n"), "") << what;
    EXPECT_EQ(scene().stripNames(), c.after) << what;
    for (size_t k = 0; k < c.x.size(); ++k)
      EXPECT_DOUBLE_EQ(scene().andInvArray[k + 1]->x(), c.x[k]) << what << ", " << k;
  }
}

TEST_F(BoxesTest, TapsDuringTheRunsTakeNothingButTheGreenKey) {
  struct TapCase {
    const TrayRun& run;
    int frame;
    const char*
        what;  // a spot, the picture's spot, the centre mark or the green key's spot too early
  };
  const TapCase cases[] = {
      {kRuns[0], 20, "r5"}, {kRuns[0], 50, "r1"}, {kRuns[0], 50, "r4"},  {kRuns[0], 50, "r6"},
      {kRuns[0], 50, "d3"}, {kRuns[0], 50, "a"},  {kRuns[0], 250, "r7"}, {kRuns[1], 10, "m7"},
      {kRuns[1], 20, "m5"}, {kRuns[1], 20, "m8"}, {kRuns[1], 20, "e1"},  {kRuns[1], 220, "m1"},
  };
  for (const TapCase& c : cases) {
    const std::string what =
        std::string(c.run.name) + " frame " + std::to_string(c.frame) + ", " + c.what;
    fresh({"Box2"});
    Clip& tray = trayAt(c.run, c.frame);
    const int collects = sounds("collect");
    ASSERT_EQ(run("tap " + tray.path() + "." + c.what + "\nwait 2000\n"), "") << what;
    EXPECT_FALSE(MyVar::greenkey_Taken) << what;
    EXPECT_EQ(sounds("collect"), collects) << what;
    EXPECT_EQ(view(), "f37") << what;
    EXPECT_FALSE(locked()) << what;
    EXPECT_EQ(scene().stripNames(), std::vector<std::string>{"Box2"}) << what;
  }
}

// The pointer moved during the take, off the tray, onto another key's spot or onto the picture's
// spot: the green key still grows to its place and fades there, and nothing else comes forward.
TEST_F(BoxesTest, PointingDuringTheTakeMovesNothing) {
  for (const TrayRun& r : kRuns)
    for (const char* to : {"", "2", "picture"}) {
      const std::string what = std::string(r.name) + ", the pointer moved " +
                               (!*to ? "off the tray" : to == std::string("2") ? "to another key" : "to the picture");
      fresh({"Box2"});
      Clip& tray = trayAt(r, r.m.armFrame + 5);
      auto key = GameFixture::must(tray.child("k" + std::to_string(r.m.greenKey)), "green key").shared_from_this();
      Clip& other = GameFixture::must(tray.child("k2"), "k2");
      Clip& picture = GameFixture::must(tray.child(r.m.picture), "picture");
      ASSERT_EQ(run("tap " + tray.path() + "." + spot(r, r.m.greenKey) + "\n"), "") << what;
      frames(3);
      if (!*to)
        ASSERT_EQ(run("move 5 5\n"), "") << what;
      else
        ASSERT_EQ(moveTo(GameFixture::must(tray.child(*to == '2' ? spot(r, 2) : std::string(r.m.hover)), to)), "")
            << what;
      // From 300 ms on the key stands grown where it goes, to the end of the fade.
      int away = 0;
      for (int f = 4; f <= 44; ++f) {
        frames(1);
        if (f >= 9 && !(key->scaleX() == 2.5 && key->x() == 225 && key->y() == 92)) ++away;
      }
      EXPECT_EQ(away, 0) << what << ": frames with the key elsewhere";
      EXPECT_GT(key->alpha(), 0) << what;
      EXPECT_EQ(key->currentFrame(), 1) << what;
      EXPECT_DOUBLE_EQ(other.scaleX(), 1) << what;
      EXPECT_DOUBLE_EQ(picture.scaleX(), 1) << what;
      EXPECT_FALSE(picture.glow()) << what;
      frames(1);
      EXPECT_EQ(view(), "main") << what;
      EXPECT_EQ(scene().stripNames(), std::vector<std::string>{"Greenkey"}) << what;
    }
}

TEST_F(BoxesTest, TapsAndTheBackKeyDuringTheTakeLoseNothing) {
  struct During {
    const char* what;
    std::string script;  // at 200 ms into the take
  };
  const During cases[] = {
      {"the green spot again", "tap gameAll.games.b2Win.b2.runA.r5\n"},
      {"another spot", "tap gameAll.games.b2Win.b2.runA.r2\n"},
      {"the close button", "tap gameAll.games.closebtn\n"},
      {"a swipe", "swipe 700 300 100 300\n"},
      {"the back key", "key back\nexpect visible gameAll.exitBg true\n"},
  };
  for (const During& c : cases) {
    fresh({"Box2"});
    Clip& tray = trayAt(kRuns[0], 60);
    const int collects = sounds("collect");
    ASSERT_EQ(run("tap " + tray.path() + ".r5\nwait 200\n" + c.script + "wait 1400\n"), "")
        << c.what;
    EXPECT_EQ(sounds("collect"), collects + 1) << c.what;
    EXPECT_EQ(view(), "main") << c.what;
    EXPECT_EQ(scene().stripNames(), std::vector<std::string>{"Greenkey"}) << c.what;
    EXPECT_FALSE(locked()) << c.what;
    if (std::string(c.what) == "the back key") {
      ASSERT_EQ(run("tap gameAll.exitBg.conBtn\nexpect visible gameAll.exitBg false\n"), "");
      EXPECT_FALSE(game.lifecycle().exited);
    }
  }
  // The back key while the tray runs, then back to the game: the key is still there to take.
  fresh({"Box2"});
  trayAt(kRuns[1], 30);
  ASSERT_EQ(run("key back\nwait 500\ntap gameAll.exitBg.conBtn\n"), "");
  Clip& tray = trayAt(kRuns[1], 40);
  ASSERT_EQ(run("tap " + tray.path() + ".m7\nwait 1600\nexpect view main\nexpect strip Greenkey\n"),
            "");
}

}  // namespace
}  // namespace he::testing
