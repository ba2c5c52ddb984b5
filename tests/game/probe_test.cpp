// The connectivity probe and the rating features, with the probe's answers scripted.
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

constexpr const char* kProbeHost = "probe.test";
constexpr const char* kProbeUrl = "http://probe.test/amfphp/gateway.php";

GameConfig configFor(bool rating = true) {
  GameConfig c = GameConfig::fromBuild();
  c.probeHost = kProbeHost;
  c.hasRatingService = rating;
  return c;
}

HttpResult answer(long status) {
  HttpResult r = FakeHttp::okResult("ok");
  r.status = status;
  r.ok = status >= 200 && status < 300;
  return r;
}

// Scripted HTTP whose probe is answered with `status`, or held until the test releases it.
std::unique_ptr<FakeHttp> probeAnswering(long status, bool held = false) {
  auto http = std::make_unique<FakeHttp>();
  http->respond(kProbeUrl, answer(status));
  if (held) http->hold(kProbeUrl);
  return http;
}

TEST(Probe, SuccessSetsNetStatusAndCreatesThePrompt) {
  GameFixture game(configFor(), probeAnswering(200));
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus != 0; }, 1000));
  EXPECT_EQ(game.root().netStatus, 1);
  EXPECT_EQ(game.http().requests(), std::vector<std::string>{kProbeUrl});
  ASSERT_EQ(game.rating_.creates, 1);
  const auto& s = game.rating_.setup;
  EXPECT_EQ(s.appName, "");
  EXPECT_EQ(s.title, "Rate This App");
  EXPECT_EQ(s.message, "If you like this app, please rate it!");
  EXPECT_EQ(s.rateLabel, "Rate Now");
  EXPECT_EQ(s.laterLabel, "Ask Me Later");
  EXPECT_EQ(s.neverLabel, "Don't ask again");
  EXPECT_EQ(s.usesUntilPrompt, 2);
  EXPECT_EQ(s.daysUntilPrompt, 0);
  EXPECT_EQ(s.remindPeriod, 0);

  // The rate button opens the ratings page; the back key sends one launch notification.
  EXPECT_EQ(game.run("tap gameAll.wmc\n"), "");
  EXPECT_EQ(game.rating_.pagesShown, 1);
  EXPECT_EQ(game.run("key back\nexpect visible gameAll.exitBg true\n"), "");
  EXPECT_EQ(game.rating_.launches, 1);

  // "Rate Now" switches automatic prompting off; the other two choices change nothing here.
  game.rating_.handlers.onDeclinedToRate();
  game.rating_.handlers.onWillNeverRate();
  game.rating_.handlers.onRateDisplayed();
  EXPECT_TRUE(game.rating_.autoPrompt);
  game.rating_.handlers.onDidRate();
  EXPECT_FALSE(game.rating_.autoPrompt);
}

// Every way the probe can fail ends in netStatus 2 with the rating features off: no response
// (a refused connection, a time-out), an error status, an outcome that comes late.
TEST(Probe, EveryFailureSwitchesRatingOff) {
  const struct {
    const char* what;
    long status;  // 0: no response at all
    bool held;    // in flight for 5 s of game time first
  } cases[] = {
      {"no response", 0, false},
      {"status 500", 500, false},
      {"status 404", 404, false},
      {"held, then no response", 0, true},
      {"held, then status 503", 503, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto http = std::make_unique<FakeHttp>();
    if (c.status) http->respond(kProbeUrl, answer(c.status));
    if (c.held) http->hold(kProbeUrl);
    GameFixture game(configFor(), std::move(http));
    if (c.held) {
      game.step(5000);
      EXPECT_EQ(game.root().netStatus, 0);
      game.http().release(kProbeUrl);
    }
    ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus != 0; }, 1000));
    EXPECT_EQ(game.root().netStatus, 2);
    EXPECT_EQ(game.run("tap gameAll.wmc\nkey back\n"), "");
    EXPECT_EQ(game.rating_.creates + game.rating_.pagesShown + game.rating_.launches, 0);
  }
}

TEST(Probe, SuccessWithoutARatingServiceLeavesTheRatingFeaturesInert) {
  GameFixture game(configFor(false), probeAnswering(200));
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus != 0; }, 1000));
  EXPECT_EQ(game.root().netStatus, 1);
  EXPECT_EQ(game.run("tap gameAll.wmc\nkey back\n"), "");
  EXPECT_EQ(game.rating_.creates + game.rating_.launches + game.rating_.pagesShown, 0);
}

// The loading overlay over the room scene waits for the probe's outcome, polling every 100 ms.
TEST(LoadingOverlay, ASuccessfulProbeEndsItAtTheFirstPoll) {
  GameFixture game(configFor(), probeAnswering(200));
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus == 1; }, 1000));
  EXPECT_EQ(
      game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nexpect visible gameAll.bLoader true\n"
               "wait 70\nexpect visible gameAll.bLoader true\nwait 40\nexpect visible "
               "gameAll.bLoader false\n"
               "expect visible gameAll.games.speedControl true\n"),
      "");
}

TEST(LoadingOverlay, AFailedProbeKeepsItUntilTheTwentyFifthPoll) {
  GameFixture game;
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus == 2; }, 1000));
  EXPECT_EQ(game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 2450\nexpect visible "
                     "gameAll.bLoader true\n"
                     "expect visible gameAll.games.speedControl false\nwait 100\nexpect visible "
                     "gameAll.bLoader false\n"
                     "expect visible gameAll.games.speedControl true\n"),
            "");
}

TEST(LoadingOverlay, AProbeThatFailsLateEndsItAtTheNextPoll) {
  // Still pending at 3.5 s of game time, past the 25th poll: the overlay waits for the outcome.
  GameFixture game(configFor(), probeAnswering(500, /*held=*/true));
  EXPECT_EQ(game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 3500\nexpect visible "
                     "gameAll.bLoader true\n"
                     "expect field . netStatus 0\n"),
            "");
  game.http().release(kProbeUrl);
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus == 2; }, 100));
  EXPECT_EQ(game.run("wait 110\nexpect visible gameAll.bLoader false\n"), "");
}

}  // namespace
}  // namespace he::testing
