// The walkthrough panel and the help menu's way to it: the player loads with each game, the close
// button waits for the player to be ready, closing releases the player and cues the video again
// from second 1, the music stops while the panel is open and restarts when it closes.
#include "panels/walkthrough.h"

#include <tuple>

#include "platform/text_field.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

constexpr const char* kOpen =
    "tap gameAll.games.speedControl.helpBut\ntap gameAll.games.HelpMc.wthrwMc\n";
constexpr const char* kOpenState =
    "expect visible gameAll.games.wthrough1 true\nexpect visible gameAll.games.HelpMc false\n"
    "expect visible gameAll.games.pausebut false\nexpect field . wthrw true\nexpect field gameAll "
    "Pause true\n"
    "expect field gameAll gameDisable true\nexpect music stopped\n";
constexpr const char* kClosedState =
    "expect visible gameAll.games.wthrough1 false\nexpect visible gameAll.games.HelpMc false\n"
    "expect visible gameAll.games.pausebut false\nexpect field . wthrw false\nexpect field gameAll "
    "Pause false\n"
    "expect field gameAll gameDisable false\nexpect music playing\n";

// One step of a table row: what happens, then what must hold.
struct Step {
  std::string what;     // "open", "close" (the close button), "back", "init", "ready", "replay"
  std::string expects;  // driver expectations after it
  int destroys = -1;    // the player's releases so far (-1: not checked)
  int cues = -1;        // cues so far, each of the walkthrough from second 1
  int loads = -1;       // players loaded so far
};

struct Row {
  const char* name;
  std::vector<Step> steps;
};

class WalkthroughTest : public ::testing::TestWithParam<Row> {
 protected:
  void toGame() { ASSERT_EQ(game.run(kIntoTheRoom + "expect view main\n"), ""); }
  std::string act(const std::string& what) {
    if (what == "open") return game.run(kOpen);
    if (what == "close") return game.run("tap gameAll.games.wthrough1.wclsBtn\n");
    if (what == "back") return game.run("key back\n");
    if (what == "init") return game.video_.finishLoading(), game.run("frames 1\n");
    if (what == "ready") return game.video_.becomeReady(), game.run("frames 1\n");
    if (what == "replay") {
      GameFixture::must(game.scene(), "room scene").callCong();
      return game.run("tap gameAll.plyAgain\nexpect field gameAll walkLoaded false\n" +
                      kIntoTheRoom + "expect view main\n");
    }
    return "unknown step " + what;
  }
  GameFixture game;
};

TEST_P(WalkthroughTest, Steps) {
  toGame();
  ASSERT_EQ(game.video_.sources.size(), 1u);
  EXPECT_EQ(game.video_.sources[0], GameFixture::offline().videoSource());
  int n = 0;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++n) + " " + s.what);
    ASSERT_EQ(act(s.what), "");
    EXPECT_EQ(game.run(s.expects), "");
    if (s.destroys >= 0) {
      EXPECT_EQ(game.video_.destroys, s.destroys);
    }
    if (s.cues >= 0) {
      ASSERT_EQ(static_cast<int>(game.video_.cues.size()), s.cues);
      for (const auto& c : game.video_.cues) {
        EXPECT_EQ(c.id, GameFixture::offline().videoId);
        EXPECT_EQ(c.start, 1);
      }
    }
    if (s.loads >= 0) {
      EXPECT_EQ(static_cast<int>(game.video_.sources.size()), s.loads);
    }
  }
}

const std::string kButton = "gameAll.games.wthrough1.wclsBtn";
const std::string kNoButton = "expect visible " + kButton + " false\n";
const std::string kButtonShown = "expect visible " + kButton + " true\n";
const std::string kOpenNoButton = kOpenState + kNoButton;
const std::string kOpenButton = kOpenState + kButtonShown;
const std::string kReady = "expect field gameAll walkLoaded true\n";

INSTANTIATE_TEST_SUITE_P(
    Panel, WalkthroughTest,
    ::testing::Values(
        Row{"OpenedBeforeReadyShowsTheButtonWhenReady",
            {{"open", kOpenNoButton, 0, 0},
             {"init", kOpenNoButton},
             {"ready", kOpenState + kReady + kButtonShown},
             {"close", kClosedState, 1, 1}}},
        Row{"ClosedAndReopenedIsCuedFromSecondOneWithItsButton",
            {{"init", ""},
             {"ready", kReady},
             {"open", kOpenButton, 0, 0},
             {"close", kClosedState, 1, 1},
             {"open", kOpenButton, 1, 1},
             {"close", kClosedState, 2, 2}}},
        Row{"TheBackKeyClosesItBeforeAndAfterThePlayerLoaded",
            {{"open", kOpenNoButton},
             {"back", kClosedState + std::string("expect visible gameAll.exitBg false\n"), 0, 0},
             {"init", ""},
             {"ready", ""},
             {"open", kOpenButton},
             {"back", kClosedState + std::string("expect visible gameAll.exitBg false\n"), 1, 1}}},
        Row{"AReplayLoadsANewPlayerWhoseButtonWaitsForIt",
            {{"init", ""},
             {"ready", kReady},
             {"replay", "", -1, -1, 2},
             {"open", kOpenNoButton, -1, 0},
             {"init", kNoButton},
             {"ready", kButtonShown},
             {"close", kClosedState, -1, 1, 2}}}),
    [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

TEST(WalkthroughPlayer, FollowsTheHolderAndGetsItsPointer) {
  GameFixture game;
  ASSERT_EQ(game.run(kIntoTheRoom), "");
  game.video_.finishLoading();
  game.video_.becomeReady();
  ASSERT_EQ(game.run("frames 1\n"), "");
  EXPECT_EQ(game.video_.size, std::make_pair(650, 450));
  EXPECT_FALSE(game.video_.shown);  // hidden with its panel
  ASSERT_EQ(game.run(std::string(kOpen) + "frames 1\n"), "");
  EXPECT_TRUE(game.video_.shown);
  EXPECT_EQ(game.video_.where.x, 75);  // vLoad, at the design size
  EXPECT_EQ(game.video_.where.y, 15);
  EXPECT_EQ(game.video_.where.w, 650);
  EXPECT_EQ(game.video_.where.h, 390);  // the picture; the controls below it
  ASSERT_EQ(game.run("tapat 400 240\n"), "");
  ASSERT_EQ(game.video_.pointers.size(), 2u);
  EXPECT_EQ(game.video_.pointers[0].x, 325);
  EXPECT_EQ(game.video_.pointers[0].y, 225);
  EXPECT_TRUE(game.video_.pointers[0].down);
  EXPECT_FALSE(game.video_.pointers[1].down);
  ASSERT_EQ(game.run("resize 1600 960\nframes 1\n"), "");
  EXPECT_EQ(game.video_.where.w, 1300);  // the stage fits the shell: the player scales with it
  game.video_.changeState(VideoPlayer::kPlaying);
  ASSERT_EQ(game.run("frames 1\nexpect field gameAll.games.wthrough1 state 1\n"), "");
  ASSERT_EQ(game.run("tap gameAll.games.wthrough1.wclsBtn\nframes 1\n"), "");
  EXPECT_FALSE(game.video_.shown);
}

// The player's controls, drawn by the game: a finger's size at the design size and growing with
// the stage, the film's title, play and pause as the player's state says, a seek bar that goes
// where it is tapped, follows a finger dragged along it and shows how far the film has played.
TEST(WalkthroughPlayer, ItsControlsAreForFingers) {
  GameFixture game;
  ASSERT_EQ(game.run(kIntoTheRoom), "");
  game.video_.finishLoading();
  game.video_.becomeReady();
  ASSERT_EQ(game.run(std::string(kOpen) + "frames 1\n"), "");
  const std::string ctl = "gameAll.games.wthrough1.wCtl.";
  auto at = [&](const std::string& name) { return game.stage().root().find(ctl + name); };
  for (const char* name : {"playBtn", "pauseBtn", "seekBar"}) ASSERT_NE(at(name), nullptr) << name;
  ASSERT_NE(at("title"), nullptr);
  ASSERT_NE(at("title")->text(), nullptr);
  EXPECT_EQ(at("title")->text()->text(), "House Escape: the way out");
  // Every control at least 48 px on both axes, and 2.25 times that on a 2400x1080 screen.
  for (const auto& [w, h, least] :
       {std::tuple{800, 480, 48.0}, std::tuple{2400, 1080, 48 * 2.25}}) {
    ASSERT_EQ(game.run("resize " + std::to_string(w) + " " + std::to_string(h) + "\nframes 1\n"),
              "");
    for (const char* name : {"playBtn", "seekBar", "pauseBtn"}) {
      Rect b = at(name)->bounds(nullptr);
      EXPECT_GE(b.w, least) << name << " at " << w << "x" << h;
      EXPECT_GE(b.h, least) << name << " at " << w << "x" << h;
    }
    Rect close = game.stage().root().find("gameAll.games.wthrough1.wclsBtn")->bounds(nullptr);
    EXPECT_GE(std::min(close.w, close.h), least) << "wclsBtn at " << w << "x" << h;
  }
  ASSERT_EQ(game.run("resize 800 480\nframes 1\n"), "");
  // The picture does not cover the controls.
  EXPECT_LE(game.video_.where.y + game.video_.where.h, at("playBtn")->bounds(nullptr).y);
  ASSERT_EQ(game.run("expect visible " + ctl + "playBtn true\nexpect visible " + ctl +
                     "pauseBtn false\n" + "tap " + ctl + "playBtn\n"),
            "");
  EXPECT_EQ(game.video_.pauses, std::vector<bool>{false});
  game.video_.changeState(VideoPlayer::kPlaying);
  ASSERT_EQ(game.run("expect visible " + ctl + "playBtn false\nexpect visible " + ctl +
                     "pauseBtn true\n" + "tap " + ctl + "pauseBtn\n"),
            "");
  EXPECT_EQ(game.video_.pauses, (std::vector<bool>{false, true}));
  game.video_.changeState(VideoPlayer::kPaused);
  ASSERT_EQ(game.run("expect visible " + ctl + "playBtn true\n"), "");
  // The groove runs 312 px from x 16 of the bar (at 298 in the controls, at 75 + 298 on the stage).
  const double groove = 75 + 298 + 16;
  const double y = 405 + 30;
  ASSERT_EQ(game.run("tapat " + std::to_string(groove + 78) + " " + std::to_string(y) + "\n"), "");
  ASSERT_FALSE(game.video_.seeks.empty());
  EXPECT_NEAR(game.video_.seeks.back(), 0.25, 1e-9);
  ASSERT_EQ(game.run("frames 1\n"), "");
  EXPECT_NEAR(at("seekBar.knob")->x(), 16 + 78, 1e-9);
  EXPECT_TRUE(at("seekBar.fill")->visible());
  // Pressed near the start and dragged past the end: the film follows the finger to its end.
  ASSERT_EQ(game.run("press " + ctl + "seekBar\nmove " + std::to_string(groove + 10) + " " +
                     std::to_string(y) + "\nframes 1\n"),
            "");
  EXPECT_NEAR(game.video_.played, 10.0 / 312, 1e-9);
  ASSERT_EQ(game.run("move 760 " + std::to_string(y) + "\nframes 1\nrelease\nframes 1\n"), "");
  EXPECT_DOUBLE_EQ(game.video_.played, 1);
  EXPECT_NEAR(at("seekBar.knob")->x(), 16 + 312, 1e-9);
  // The film moving on by itself moves the knob; a release elsewhere seeks nothing more.
  const std::size_t seeks = game.video_.seeks.size();
  game.video_.played = 0.5;
  ASSERT_EQ(game.run("frames 1\ntapat 400 200\nframes 1\n"), "");
  EXPECT_NEAR(at("seekBar.knob")->x(), 16 + 156, 1e-9);
  EXPECT_EQ(game.video_.seeks.size(), seeks);
}

// The controls at their edges. A step is driver lines, or "init", "ready", "ended", "playing"
// (what the player does by itself), or "mark" (what it was asked until then is forgotten); the
// row then checks what the player was asked after the last mark.
struct EdgeRow {
  const char* name;
  std::vector<std::string> steps;
  std::vector<double> seeks;  // the player's seeks after the mark
  std::vector<bool> pauses;   // its plays (false) and pauses (true) after the mark
};

void PrintTo(const EdgeRow& r, std::ostream* o) { *o << r.name; }

class WalkthroughControlsTest : public ::testing::TestWithParam<EdgeRow> {};

// The seek bar's groove on the stage at the design size: from x 75 + 298 + 16, 312 long, at y 435.
std::string groove(double fraction, const char* verb = "tapat") {
  return std::string(verb) + " " + std::to_string(389 + fraction * 312) + " 435\n";
}
const std::string kCtl = "gameAll.games.wthrough1.wCtl.";

TEST_P(WalkthroughControlsTest, Steps) {
  GameFixture game;
  ASSERT_EQ(game.run(kIntoTheRoom), "");
  for (const std::string& step : GetParam().steps) {
    SCOPED_TRACE(step);
    if (step == "init") {
      game.video_.finishLoading();
    } else if (step == "ready") {
      game.video_.becomeReady();
    } else if (step == "ended") {
      game.video_.played = 1;
      game.video_.changeState(VideoPlayer::kEnded);
    } else if (step == "playing") {
      game.video_.changeState(VideoPlayer::kPlaying);
    } else if (step == "mark") {
      game.video_.seeks.clear();
      game.video_.pauses.clear();
    } else {
      ASSERT_EQ(game.run(step), "");
    }
    ASSERT_EQ(game.run("frames 1\n"), "");
  }
  EXPECT_EQ(game.video_.seeks, GetParam().seeks);
  EXPECT_EQ(game.video_.pauses, GetParam().pauses);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, WalkthroughControlsTest,
    ::testing::Values(
        // Before the player's code is up there is no film to seek in, and nothing breaks.
        EdgeRow{
            "SeeksWhileItLoadsAskNothing",
            {kOpen, groove(0.5), "press " + kCtl + "seekBar\n" + groove(0.8, "move") + "release\n"},
            {},
            {}},
        // Play pressed while it loads is kept: the player is asked to play once its code is up.
        EdgeRow{"APlayWhileItLoadsPlaysOnceItsCodeIsUp",
                {kOpen, "tap " + kCtl + "playBtn\n", groove(0.5), "init"},
                {},
                {false}},
        // ... but not once the panel has closed since, even when it is opened again.
        EdgeRow{"APlayWhileItLoadsGoesWithThePanel",
                {kOpen, "tap " + kCtl + "playBtn\n", "key back\n", kOpen, "init", "ready"},
                {},
                {}},
        // At the end of the film, play starts it again from its beginning.
        EdgeRow{"PlayAtTheEndPlaysFromTheStart",
                {"init", "ready", kOpen, "tap " + kCtl + "playBtn\n", "playing", "ended", "mark",
                 "expect visible " + kCtl + "playBtn true\ntap " + kCtl + "playBtn\n"},
                {0},
                {false}},
        // Sent back along the bar after the end, it plays from there.
        EdgeRow{"ASeekAfterTheEndStands",
                {"init", "ready", kOpen, "tap " + kCtl + "playBtn\n", "playing", "ended", "mark",
                 groove(0.5), "tap " + kCtl + "playBtn\n"},
                {0.5},
                {false}},
        // Pressed on the bar's middle and dragged past its end while it plays, the film ends
        // there; play then starts it again.
        EdgeRow{"DraggedPastTheEndThenPlayed",
                {"init", "ready", kOpen, "tap " + kCtl + "playBtn\n", "playing", "mark",
                 "press " + kCtl + "seekBar\nmove 790 435\n", "release\n", "ended",
                 "tap " + kCtl + "playBtn\n"},
                {0.5, 1, 0},
                {false}},
        // The back key closes the panel under a finger dragging the knob: the film cued again
        // from second 1 is not sent where the finger goes or lifts, then or at the next opening.
        EdgeRow{"TheBackKeyMidDragEndsTheDrag",
                {"init", "ready", kOpen, "tap " + kCtl + "playBtn\n", "playing",
                 "press " + kCtl + "seekBar\n" + groove(0.3, "move"), "key back\n", "mark",
                 groove(0.6, "move"), "release\n", kOpen, "frames 3\n"},
                {},
                {}}),
    [](const ::testing::TestParamInfo<EdgeRow>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace he::testing
