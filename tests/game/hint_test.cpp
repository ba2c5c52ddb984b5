// The hints from a fresh game: a script of "play hint" lines alone wins it, and every hint names
// a step that is not done and can be done now. A step the player does without help moves the
// hint on to the next one, at its nudge.
#include "scene/help.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

TEST_F(InGameTest, PlayHintLinesAloneWinAFreshGame) {
  std::string script;
  for (int i = 0; i < 80; ++i) script += "play hint\n";
  ASSERT_EQ(game.run(script + "expect screen cong\n"), "");
  EXPECT_EQ(game.stage().faults(), std::vector<std::string>{});
}

// The red balls all placed, but the view left before the set's check ran (its door still shut):
// the hints send the player back, the check runs as the view shows, and the game is still won.
TEST_F(InGameTest, ASetWhoseCheckDidNotRunIsFinishedByTheHints) {
  for (const char* f : {"rball1_Taken", "rball2_Taken", "rball3_Taken", "rball1_Hitted",
                        "rball2_Hitted", "rball3_Hitted"})
    ASSERT_EQ(game.run(std::string("set ") + f + " true\n"), "");
  // Taking the first two uncovered them first.
  ASSERT_EQ(game.run("set clothDraw 1\nset pillowMove true\n"), "");
  ASSERT_FALSE(MyVar::rballs);
  std::string script;
  for (int i = 0; i < 80; ++i) script += "play hint\n";
  ASSERT_EQ(game.run(script + "expect flag redarr2_Taken true\nexpect screen cong\n"), "");
}

TEST_F(InGameTest, EveryHintNamesAStepPossibleNowAndNotDone) {
  const Route& route = routeOf(game.stage().library());
  ASSERT_EQ(route.problems, std::vector<std::string>{});
  int asked = 0, waits = 0;
  while (game.probe().screen() == "game" && asked < 100) {
    RoomScene* scene = game.scene();
    ASSERT_NE(scene, nullptr);
    if (scene->endingRuns()) {  // the ending plays by itself, and no menu opens over it
      ASSERT_EQ(game.run("play hint\n"), "");
      continue;
    }
    ASSERT_EQ(game.run("hint\n"), "");
    ++asked;
    // None while the last key's rods move: the hint asks to watch a moment.
    if (const RouteStep* s = scene->help().step()) {
      EXPECT_FALSE(holds(s->done, game.stage())) << s->done;
      EXPECT_TRUE(holds(s->needs, game.stage())) << s->done;
      EXPECT_EQ(game.probe().hintLevel(), 1) << s->done;
    } else {
      ++waits;
    }
    ASSERT_EQ(game.run("play hint\n"), "");
  }
  EXPECT_EQ(game.probe().screen(), "cong");
  EXPECT_LE(waits, 3);
}

// Every step has its words, and every view it names its place (content/help/hints.xml).
TEST_F(InGameTest, EveryStepHasItsHintTexts) {
  const Library& lib = game.stage().library();
  auto find = [&](const char* table, const char* key, const std::string& value,
                  const char* column) {
    if (const auto* rows = lib.table(table))
      for (const auto& r : *rows)
        if (r[key] == value) return r[column];
    return std::string();
  };
  for (const auto& s : routeOf(lib).steps) {
    EXPECT_NE(find("hints", "step", s.done, "nudge"), "") << s.done;
    EXPECT_NE(find("hints", "step", s.done, "action"), "") << s.done;
    EXPECT_NE(find("places", "view", s.view, "text"), "") << s.view;
  }
}

TEST_F(InGameTest, AStepDoneWithoutHelpMovesTheHintOnAtItsNudge) {
  ASSERT_EQ(game.run("hint\nhint\nexpect hint 2\n"), "");
  ASSERT_NE(game.scene(), nullptr);
  ASSERT_NE(scene().help().step(), nullptr);
  ASSERT_EQ(scene().help().step()->done, "gball1_Taken");
  // The player takes the ball alone: the shown hint ends, and the next one starts at the nudge.
  ASSERT_EQ(
      game.run(
          "tap gameAll.games.mc1\nwait 300\ntap gameAll.games.gball1Pickup.gball1\nwait 3000\n"),
      "");
  ASSERT_TRUE(MyVar::gball1_Taken);
  ASSERT_EQ(game.run("expect hint 0\nhint\nexpect hint 1\n"), "");
  ASSERT_NE(game.scene(), nullptr);
  ASSERT_NE(scene().help().step(), nullptr);
  EXPECT_EQ(scene().help().step()->done, "clothDraw");
}

// A route row whose target or condition is only separators acts on nothing, or holds always or
// never: it is a problem of the pack, and no step, so the hints never try to play it or wait on
// it. Each row of the table is one edit of the pack's route, in the route's order.
// A touch screen's two-finger hold is the reveal while the game plays, and does nothing (no sound,
// no glow) while the game is held: under the loading overlay, or behind a menu.
TEST(TwoFingerHold, RevealsOnlyWhileTheGamePlays) {
  const struct {
    const char* what;
    const char* before;  // driver lines from the start screen to the hold
    bool reveals;
  } cases[] = {
      {"while the game plays", "wait 2600\n", true},
      {"under the loading overlay", "expect visible gameAll.bLoader true\n", false},
      {"with the help menu open",
       "wait 2600\ntap gameAll.games.speedControl.helpBut\nexpect visible gameAll.games.HelpMc "
       "true\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture game;
    ASSERT_EQ(game.run(std::string("tap gameAll.playbtn\ntap gameAll.skipbtn\n") + c.before), "");
    const Playback mark = game.sound().played();
    ASSERT_EQ(game.run("touch down 1 400 200\ntouch down 2 500 200\nwait 600\ntouch up 1\n"
                       "touch up 2\n"),
              "");
    bool revealSound = false;
    for (const auto& e : game.sound().log()) revealSound |= e.handle > mark && e.id == "reveal";
    EXPECT_EQ(revealSound, c.reveals);
  }
}

TEST(Route, ARowOfSeparatorsOnlyIsAProblemNotAStep) {
  struct Edit {
    const char *from, *to;
    const char* problem;  // what the row's problem says
    const char* done;     // the done condition of the step left out
  } edits[] = {
      {"tap=\"gball1Pickup.gball1\"", "tap=\"|\"", "needs what it acts on", "gball1_Taken"},
      {"done=\"clothDraw\"/>", "done=\" \"/>", "a view and a done condition", " "},
      {"done=\"rball2_Taken\" needs=\"pillowMove\"", "done=\"rball2_Taken\" needs=\"pillowMove |\"",
       "names nothing", "rball2_Taken"},
      {"done=\"key1_Taken\"", "done=\"key1Pickup.key1@\"", "names nothing", "key1Pickup.key1@"},
      {"into=\"dlock.txt1 dlock.txt2 dlock.txt3 dlock.txt4\"", "into=\"  \"", "typing needs into",
       "txtEntr1"},
  };
  PackCopy pack("route");
  for (const Edit& e : edits) pack.edit("help/route.xml", e.from, e.to);
  const auto lib = loadContent(pack.dir(), build::kSoundDir);
  const Route& route = routeOf(*lib);
  ASSERT_EQ(route.problems.size(), std::size(edits)) << ::testing::PrintToString(route.problems);
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    EXPECT_NE(route.problems[i].find(edits[i].problem), std::string::npos) << route.problems[i];
    for (const auto& step : route.steps) EXPECT_NE(step.done, edits[i].done);
  }
}

}  // namespace
}  // namespace he::testing
