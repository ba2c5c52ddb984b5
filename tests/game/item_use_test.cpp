// Using items: every row of the use table dropped right and wrong, the box icons' pop-ups, drags
// that end anywhere, and the set checks.
#include <algorithm>

#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// One use of an item: the view it belongs to, the drop target, the flag that records it, and what
// must be seen and heard once it is placed. The same row drives both the accepted drop and the
// refused ones, so it holds only expectations and no state.
struct Row {
  const char* view;
  const char* icon;
  // Path below gameAll.games, the prefix that drag() puts before it. Several rows may share one
  // target, as the five Redarr rows share b2Win.b2.rHit, and then differ only in flag and socket.
  const char* target;
  const char* flag;
  const char* sound;
  // The clip that shows the placed item, also a path below gameAll.games. After a good drop it
  // must have moved on to frame 2 or later.
  const char* socket;
  // Whether placing takes the icon out of the strip. Box1 and Box2 are hidden but stay listed,
  // since their icons also open pop-ups.
  bool leaves;
  int boxFrame;  // the frame b2Win.b2 must stand on (0: any)
};

// anyHitted() scans this table too, so a flag without a row here is not noticed by the checks that
// a failed drop changed nothing.
const Row kRows[] = {
    {"f7", "Yball1", "ydoor", "yball1_Hitted", "fix", "ydoor.y1", true, 0},
    {"f7", "Yball2", "ydoor", "yball2_Hitted", "fix", "ydoor.y2", true, 0},
    {"f7", "Yball3", "ydoor", "yball3_Hitted", "fix", "ydoor.y3", true, 0},
    {"f12", "Gball1", "gdoor", "gball1_Hitted", "fix", "gdoor.g1", true, 0},
    {"f12", "Gball2", "gdoor", "gball2_Hitted", "fix", "gdoor.g2", true, 0},
    {"f12", "Gball3", "gdoor", "gball3_Hitted", "fix", "gdoor.g3", true, 0},
    {"f16", "Rball1", "rdoor", "rball1_Hitted", "fix", "rdoor.r1", true, 0},
    {"f16", "Rball2", "rdoor", "rball2_Hitted", "fix", "rdoor.r2", true, 0},
    {"f16", "Rball3", "rdoor", "rball3_Hitted", "fix", "rdoor.r3", true, 0},
    {"f21", "Key1", "kdoor", "key1_Hitted", "key", "kdoor.k1", true, 0},
    {"f23", "Key2", "k2door", "key2_Hitted", "key", "k2door.k21", true, 0},
    {"f27", "Vball1", "vdoor", "vball1_Hitted", "fix", "vdoor.v1", true, 0},
    {"f27", "Vball2", "vdoor", "vball2_Hitted", "fix", "vdoor.v2", true, 0},
    {"f27", "Vball3", "vdoor", "vball3_Hitted", "fix", "vdoor.v3", true, 0},
    {"f35", "Diamond1", "ddoor", "diamond1_Hitted", "fix", "ddoor.d1", true, 0},
    {"f35", "Diamond2", "ddoor", "diamond2_Hitted", "fix", "ddoor.d2", true, 0},
    {"f35", "Diamond3", "ddoor", "diamond3_Hitted", "fix", "ddoor.d3", true, 0},
    {"f35", "Diamond4", "ddoor", "diamond4_Hitted", "fix", "ddoor.d4", true, 0},
    {"f35", "Diamond5", "ddoor", "diamond5_Hitted", "fix", "ddoor.d5", true, 0},
    {"f35", "Diamond6", "ddoor", "diamond6_Hitted", "fix", "ddoor.d6", true, 0},
    {"f24", "Box1", "b1Win.b1.b1Hit", "box1_Hitted", "fix", "b1Win.b1.bb1", false, 0},
    {"f37", "Box2", "b2Win.b2.b2Hit", "box2_Hitted", "fix", "b2Win.b2.bb2", false, 1},
    {"f37", "Redarr1", "b2Win.b2.rHit", "redarr1_Hitted", "fix", "b2Win.b2.a1", true, 2},
    {"f37", "Redarr2", "b2Win.b2.rHit", "redarr2_Hitted", "fix", "b2Win.b2.a2", true, 2},
    {"f37", "Redarr3", "b2Win.b2.rHit", "redarr3_Hitted", "fix", "b2Win.b2.a3", true, 2},
    {"f37", "Redarr4", "b2Win.b2.rHit", "redarr4_Hitted", "fix", "b2Win.b2.a4", true, 2},
    {"f37", "Redarr5", "b2Win.b2.rHit", "redarr5_Hitted", "fix", "b2Win.b2.a5", true, 2},
    {"f38", "Bluekey", "kddoor", "bluekey_Hitted", "key", "kddoor.k1", true, 0},
    {"f38", "Redkey", "kddoor", "redkey_Hitted", "key", "kddoor.k2", true, 0},
    {"f38", "Greenkey", "kddoor", "greenkey_Hitted", "key", "kddoor.k3", true, 0},
};

// Fixture for the tests below. start() has to run before played() or expectReturned(), because
// both compare against the marks it takes; a test that calls it again gets a new baseline.
class ItemUseTest : public InGameTest {
 protected:
  // A fresh world with `names` in the strip, showing `v` freshly built.
  void start(const char* v, std::initializer_list<std::string> names) {
    freshStrip(names);
    // Shown as the driver's jump does, which also frees input from a socket still playing.
    scene().showViewDirect("main");
    scene().showViewDirect(v);
    // The marks are taken after the views are shown, so sounds and faults from building them are
    // not charged to the drag that follows.
    soundMark_ = game.sound_.played();
    faultMark_ = game.stage().faults().size();
  }
  // Drags an icon by name to a path below gameAll.games and returns what the script run reports;
  // the tests take an empty string as success. The wait lets the end of the drag run, as the icon
  // goes home only after the release.
  std::string drag(const char* name, const std::string& to) {
    return game.run(std::string("drag gameAll.games.speedControl.") + name + " gameAll.games." + to + "\nwait 100\n");
  }
  // Looks only at log entries whose handle is above the mark from start(), which relies on handles
  // growing with each sound played. Without the mark, a "fix" from an earlier row would count for
  // this one.
  bool played(const std::string& id) {
    const auto& e = game.sound_.log();
    return std::any_of(e.begin(), e.end(), [&](const auto& x) { return x.handle > soundMark_ && x.id == id; });
  }
  bool anyHitted() {
    return std::any_of(std::begin(kRows), std::end(kRows), [](const Row& r) { return flag(r.flag); });
  }
  // After a drag that placed nothing: the icon is back in its slot, shown, and nothing changed.
  void expectReturned(const char* name, double x, const std::string& what) {
    // A finished drag leaves neither the click state nor a held icon behind; either one left over
    // would carry into the next press.
    EXPECT_FALSE(MyVar::IsClick) << what;
    EXPECT_EQ(scene().curinvMc, nullptr) << what;
    // The caller names the slot by its x: the first icon of the strip rests at 100 and the second
    // at 200, both at y 30.
    EXPECT_EQ(icon(name).x(), x) << what;
    EXPECT_EQ(icon(name).y(), 30) << what;
    EXPECT_TRUE(icon(name).visible()) << what;
    EXPECT_FALSE(anyHitted()) << what;
    EXPECT_FALSE(played("fix") || played("key")) << what;
    EXPECT_EQ(game.stage().faults().size(), faultMark_) << what;  // nothing was logged
    // Lifting an icon brings it to the top of its parent, so its depth must be put back as well as
    // its position.
    EXPECT_EQ(scene().initIndOf(&icon(name)), icon(name).parent()->childIndex(&icon(name))) << what;
  }
  // Presses the icon and moves it about the stage until it misses `target`, then releases there;
  // whether such a place was found.
  bool dropBeside(const char* name, const std::string& target) {
    Clip& t = GameFixture::must(at(target), target.c_str());
    // A press that reports anything ends the attempt, and the caller sees it as no place found.
    if (!game.run(std::string("press gameAll.games.speedControl.") + name + "\n").empty()) return false;
    const double w = game.stage().width(), hgt = game.stage().height();
    bool missed = false;
    // Tries a grid of nine points, at 5, 50 and 95 percent of each side. The break leaves only the
    // inner loop, but later rows break at once too, so the pointer stays at the first point that
    // missed.
    for (double fy : {0.05, 0.5, 0.95})
      for (double fx : {0.05, 0.5, 0.95}) {
        if (missed) break;
        game.stage().pointerMove(w * fx, hgt * fy);
        missed = !icon(name).hitTestObject(t);
      }
    // Released even if no point missed, so the pointer is not left down for the next step.
    game.run("release\nwait 100\n");
    return missed;
  }
  // Puts the box on a frame and confirms that the frame's hit area exists: b2Hit on frame 1, rHit
  // on frame 2. The jump has to come after start(), which builds the view afresh.
  void boxAt(int frame) {
    Clip* b = at("b2Win.b2");
    ASSERT_NE(b, nullptr);
    b->gotoAndStop(frame);
    ASSERT_NE(at(frame == 1 ? "b2Win.b2.b2Hit" : "b2Win.b2.rHit"), nullptr);
  }

  size_t soundMark_ = 0, faultMark_ = 0;
};

// Takes each row through one good drop and then the ways it can be refused: another view, a miss,
// a foreign icon and, for rows with a box frame, the wrong frame. Each part begins with its own
// start(), so a flag set by the good drop cannot hide a failure in the next.
TEST_F(ItemUseTest, EachRowPlacesItsItemOnlyOnItsTargetInItsView) {
  for (const Row& r : kRows) {
    const std::string what = std::string(r.icon) + " in " + r.view;
    // Right view, right target, its condition holding.
    start(r.view, {"Gball2", r.icon == std::string("Gball2") ? "Yball1" : r.icon});
    if (r.boxFrame) boxAt(r.boxFrame);
    size_t faults = game.stage().faults().size();
    EXPECT_EQ(drag(r.icon, r.target), "") << what;
    EXPECT_TRUE(flag(r.flag)) << what;
    EXPECT_TRUE(played(r.sound)) << what;
    EXPECT_FALSE(icon(r.icon).visible()) << what;
    auto strip = scene().stripNames();
    // For a row that leaves, the count goes to 0 and the strip shrinks from 2 to 1; a box row
    // keeps 1 and 2, although its icon is hidden.
    EXPECT_EQ(std::count(strip.begin(), strip.end(), r.icon), r.leaves ? 0 : 1) << what;
    EXPECT_EQ(strip.size(), r.leaves ? 1u : 2u) << what;
    Clip* socket = at(r.socket);
    ASSERT_NE(socket, nullptr) << what;
    // At least 2 rather than exactly 2, since the socket may have played on during the wait.
    EXPECT_GE(socket->currentFrame(), 2) << what;
    EXPECT_FALSE(MyVar::IsClick) << what;
    EXPECT_EQ(game.stage().faults().size(), faults) << what;

    // Another view: the icon's own target is not there; dropped on the down arrow, it returns.
    // (A box icon pressed in another view opens its pop-up instead: see below.)
    const char* other = std::string(r.view) == "f38" ? "f9" : "f38";
    if (r.leaves) {
      start(other, {r.icon});
      EXPECT_EQ(drag(r.icon, "downbtn"), "") << what;
      expectReturned(r.icon, 100, what + ", dropped in " + other);
    }

    // Its view, but released where the icon misses the target's whole bounding box.
    start(r.view, {r.icon});
    if (r.boxFrame) boxAt(r.boxFrame);
    EXPECT_TRUE(dropBeside(r.icon, r.target)) << what;
    expectReturned(r.icon, 100, what + ", missing the target");
    EXPECT_EQ(view(), r.view) << what;

    // Its view and target, but an icon of another row.
    const char* stranger = std::string(r.view) == "f7" ? "Gball2" : "Yball1";
    start(r.view, {stranger});
    if (r.boxFrame) boxAt(r.boxFrame);
    EXPECT_EQ(drag(stranger, r.target), "") << what;
    expectReturned(stranger, 100, what + ", with " + stranger);

    // The box stands on the other frame, without this row's hit area: dropped on the box, the
    // row does not hold.
    if (r.boxFrame) {
      start(r.view, {r.icon});
      // 3 minus the frame swaps 1 and 2: Box2 needs frame 1 and meets frame 2, a Redarr needs 2
      // and meets 1.
      boxAt(3 - r.boxFrame);
      EXPECT_EQ(drag(r.icon, "b2Win.b2"), "") << what;
      expectReturned(r.icon, 100, what + ", box on frame " + std::to_string(3 - r.boxFrame));
    }
  }
}

// Pressing a box icon remembers the current frame in cframe and shows the box's view, except from
// f24 and f37, where the case table expects the view to stay. The icon is hidden only when the
// pop-up opened and the box was already placed.
TEST_F(ItemUseTest, BoxIconsOpenTheirPopUpsFromOtherViews) {
  struct Case {
    const char* from;
    const char* icon;
    bool placed;
    const char* to;  // the view after the press
  } cases[] = {
      {"main", "Box1", false, "f24"}, {"f9", "Box1", true, "f24"},  {"f37", "Box1", false, "f37"},
      {"main", "Box2", false, "f37"}, {"f3", "Box2", true, "f37"},  {"f24", "Box2", false, "f24"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.icon) + " pressed in " + c.from;
    start(c.from, {c.icon});
    // Cleared first, so that a 0 afterwards proves the press did not store a frame.
    MyVar::cframe = 0;
    flag(c.icon == std::string("Box1") ? "box1_Hitted" : "box2_Hitted") = c.placed;
    // Read before the press, because the press may change the view.
    int fromFrame = scene().clip().currentFrame();
    EXPECT_EQ(game.run(std::string("press gameAll.games.speedControl.") + c.icon + "\nrelease\nwait 100\n"), "")
        << what;
    EXPECT_EQ(view(), c.to) << what;
    EXPECT_FALSE(MyVar::IsClick) << what;
    bool opened = std::string(c.from) != c.to;
    EXPECT_EQ(MyVar::cframe, opened ? fromFrame : 0) << what;
    // For example, Box1 placed and pressed in f9 opens f24 and hides; Box2 pressed in f24 opens
    // nothing and stays visible.
    EXPECT_EQ(icon(c.icon).visible(), !(opened && c.placed)) << what;
    EXPECT_EQ(icon(c.icon).x(), 100) << what;
  }
  // The frame of "main" is 2: closing returns there.
  start("main", {"Box1"});
  EXPECT_EQ(game.run("press gameAll.games.speedControl.Box1\nrelease\n"), "");
  EXPECT_EQ(MyVar::cframe, 2);
  EXPECT_EQ(game.run("tap gameAll.games.closebtn\nexpect view main\n"), "");
}

// Ends one lifted icon in several awkward ways, then checks that both icons are home, the strip
// order is unchanged and a normal drag still succeeds.
TEST_F(ItemUseTest, EveryDragEndsWithTheIconHome) {
  struct Case {
    const char* what;
    const char* script;  // after pressing Yball1 in "f7"
  } cases[] = {
      {"released outside the stage", "move -300 -300\nrelease\nwait 100\n"},
      {"released far right of the stage", "move 5000 200\nrelease\nwait 100\n"},
      {"released on the clock", "move 10 10\nrelease\nwait 100\n"},
      {"a second press on another icon", "press gameAll.games.speedControl.Yball2\nrelease\nwait 100\n"},
      {"the input lock taken meanwhile", "call-lock\nmove 10 10\nrelease\nwait 100\n"},
  };
  for (const auto& c : cases) {
    start("f7", {"Yball1", "Yball2"});
    size_t faults = game.stage().faults().size();
    EXPECT_EQ(game.run("press gameAll.games.speedControl.Yball1\nmove 300 200\n"), "") << c.what;
    EXPECT_TRUE(MyVar::IsClick) << c.what;
    EXPECT_EQ(scene().curinvMc, &icon("Yball1")) << c.what;
    std::string script = c.script;
    // "call-lock" is no script command but a marker of this test: the lock is taken directly on
    // the scene, and the marker's 10 characters, newline included, are cut off before the rest
    // runs.
    if (script.rfind("call-lock\n", 0) == 0) {
      scene().DisabledFunc();
      script = script.substr(10);
    }
    EXPECT_EQ(game.run(script), "") << c.what;
    // Runs in every case, so the lock taken in the last one does not block the drag that follows.
    scene().EnabledFunc();
    expectReturned("Yball1", 100, c.what);
    expectReturned("Yball2", 200, c.what);
    EXPECT_EQ(scene().stripNames(), (std::vector<std::string>{"Yball1", "Yball2"})) << c.what;
    EXPECT_EQ(game.stage().faults().size(), faults) << c.what;
    // The next drag works as ever.
    EXPECT_EQ(drag("Yball1", "ydoor"), "") << c.what;
    EXPECT_TRUE(MyVar::yball1_Hitted) << c.what;
  }
  // A release with no press before it does nothing.
  start("f7", {"Yball1"});
  EXPECT_EQ(game.run("move 300 300\nrelease\nwait 100\n"), "");
  expectReturned("Yball1", 100, "a release alone");
}

TEST_F(ItemUseTest, TheDragFollowsThePointerUntilOneMillisecondAfterTheRelease) {
  start("f7", {"Yball1"});
  EXPECT_EQ(game.run("press gameAll.games.speedControl.Yball1\n"), "");
  Clip& ic = icon("Yball1");
  double x0 = ic.x();
  // Read from another icon, because the lifted one has no mask until it is back in its slot.
  const auto slots = scene().invArray.back()->mask();  // every icon is kept to the four slots
  ASSERT_TRUE(slots.has_value());
  EXPECT_FALSE(ic.mask().has_value());  // a lifted icon is seen wherever it is carried
  EXPECT_EQ(ic.parent()->childIndex(&ic), static_cast<int>(ic.parent()->children().size()) - 1);  // on top
  Point p = game.stage().pointer();
  // The move is relative to where the press left the pointer, so x must change whatever point the
  // press chose.
  EXPECT_EQ(game.run("move " + std::to_string(p.x + 40) + " " + std::to_string(p.y - 30) + "\n"), "");
  EXPECT_NE(ic.x(), x0);
  EXPECT_EQ(game.run("release\n"), "");
  // The release alone does not finish the drag: IsClick is still set here and clears, with the
  // icon home and masked again, once a frame has run.
  EXPECT_TRUE(MyVar::IsClick);  // ending: a touch end of this release is never a swipe
  EXPECT_EQ(game.run("frames 1\n"), "");
  EXPECT_FALSE(MyVar::IsClick);
  EXPECT_EQ(ic.x(), 100);
  EXPECT_EQ(ic.y(), 30);
  ASSERT_TRUE(ic.mask().has_value());
  EXPECT_EQ(ic.mask()->x, slots->x);
  EXPECT_EQ(ic.mask()->w, slots->w);
}

// Calls the checks directly, with an empty strip, so that the flags alone decide the outcome. Each
// set is tried once for every flag it needs, with just that flag missing, and then complete.
TEST_F(ItemUseTest, SetChecksNeedEveryFlagOfTheirSet) {
  struct Check {
    // A member pointer, so that one loop can call each check on the current scene.
    void (RoomScene::*fn)();
    const char* view;
    std::vector<const char*> needs;
    const char* sets;
    const char* clip;  // nullptr: the check shows `frame`'s view instead
    int frame;
    // Whether the clip must be running on from its frame or standing on it.
    bool plays;
  } checks[] = {
      {&RoomScene::yballCheck, "f7", {"yball1_Hitted", "yball2_Hitted", "yball3_Hitted"}, "yballs", "ydoor", 2, true},
      {&RoomScene::gballsCheck, "f12", {"gball1_Hitted", "gball2_Hitted", "gball3_Hitted"}, "gballs", "gdoor", 2, true},
      {&RoomScene::rballsCheck, "f16", {"rball1_Hitted", "rball2_Hitted", "rball3_Hitted"}, "rballs", "rdoor", 2, true},
      {&RoomScene::key1Check, "f21", {"key1_Hitted"}, "key1", "kdoor", 2, true},
      {&RoomScene::key2Check, "f23", {"key2_Hitted"}, "key2", "k2door", 2, true},
      {&RoomScene::vballsCheck, "f27", {"vball1_Hitted", "vball2_Hitted", "vball3_Hitted"}, "vballs", nullptr, 0, false},
      {&RoomScene::diamondCheck, "f35",
       {"diamond1_Hitted", "diamond2_Hitted", "diamond3_Hitted", "diamond4_Hitted", "diamond5_Hitted", "diamond6_Hitted"},
       "diamonds", "ddoor", 2, false},
      {&RoomScene::redarrCheck, "f37",
       {"redarr1_Hitted", "redarr2_Hitted", "redarr3_Hitted", "redarr4_Hitted", "redarr5_Hitted"}, "redarrows",
       "b2Win.b2", 3, false},
      {&RoomScene::keysCheck, "f38", {"bluekey_Hitted", "greenkey_Hitted", "redkey_Hitted"}, "keys", "kddoor.lr", 2, true},
  };
  for (const auto& c : checks) {
    for (size_t missing = 0; missing < c.needs.size(); ++missing) {
      start(c.view, {});
      // With three needs and missing at 1, the flags become true, false, true. A set of one flag
      // is simply tried with that flag false.
      for (size_t k = 0; k < c.needs.size(); ++k) flag(c.needs[k]) = k != missing;
      // The frame before the call is kept because an incomplete set must leave the clip exactly
      // where it was, not only short of its final frame.
      int before = c.clip ? GameFixture::must(at(c.clip), c.clip).currentFrame() : 0;
      (scene().*c.fn)();
      EXPECT_FALSE(flag(c.sets)) << c.sets << " without " << c.needs[missing];
      EXPECT_EQ(view(), c.view) << c.sets << " without " << c.needs[missing];
      if (c.clip) {
        EXPECT_EQ(at(c.clip)->currentFrame(), before) << c.sets << " without " << c.needs[missing];
      }
    }
    // Built afresh, so the complete set does not start from flags or frames of the incomplete
    // rounds.
    start(c.view, {});
    for (const char* n : c.needs) flag(n) = true;
    (scene().*c.fn)();
    EXPECT_TRUE(flag(c.sets)) << c.sets;
    // The vballs check has no clip to inspect: its result is the change of view to f28, and the
    // clip checks below are skipped.
    if (!c.clip) {
      EXPECT_EQ(view(), "f28") << c.sets;
      continue;
    }
    Clip& m = GameFixture::must(at(c.clip), c.clip);
    EXPECT_EQ(m.currentFrame(), c.frame) << c.sets;
    EXPECT_EQ(m.isPlaying(), c.plays) << c.sets;
  }
}

}  // namespace
}  // namespace he::testing
