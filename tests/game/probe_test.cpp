// The connectivity probe and the rating features, against a local HTTP server.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// A server on 127.0.0.1 that answers the probe (after `delayMs`, with `status`), or holds it
// until the test ends.
class ProbeServer {
 public:
  explicit ProbeServer(bool answer, int delayMs = 0, int status = 200) {
    server_.Get("/amfphp/gateway.php", [this, answer, delayMs, status](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      std::unique_lock lock(m_);
      if (!answer) cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
      else if (delayMs) cv_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return released_; });
      res.status = status;
      res.set_content("ok", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ProbeServer() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> hits_{0};
  std::mutex m_;
  std::condition_variable cv_;
  bool released_ = false;
};

GameConfig configFor(const std::string& host, bool rating = true) {
  GameConfig c = GameConfig::fromBuild();
  c.probeHost = host;
  c.hasRatingService = rating;
  return c;
}

TEST(Probe, SuccessSetsNetStatusAndCreatesThePrompt) {
  ProbeServer server(true);
  GameFixture game(configFor(server.host()));
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus != 0; }, 10000));
  EXPECT_EQ(game.root().netStatus, 1);
  EXPECT_EQ(server.hits(), 1);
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

TEST(Probe, RefusedConnectionFailsAndSwitchesRatingOff) {
  GameFixture game;  // 127.0.0.1:9: nothing listens
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus != 0; }, 10000));
  EXPECT_EQ(game.root().netStatus, 2);
  EXPECT_EQ(game.rating_.creates, 0);
  EXPECT_EQ(game.run("tap gameAll.wmc\nkey back\n"), "");
  EXPECT_EQ(game.rating_.pagesShown, 0);
  EXPECT_EQ(game.rating_.launches, 0);
}

TEST(Probe, ServerThatNeverAnswersEndsInFailureAtTheTimeOut) {
  ProbeServer server(false);
  GameFixture game(configFor(server.host()), HttpTimeouts{200, 400});
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus != 0; }, 20000));
  EXPECT_EQ(game.root().netStatus, 2);
}

TEST(Probe, SuccessWithoutARatingServiceLeavesTheRatingFeaturesInert) {
  ProbeServer server(true);
  GameFixture game(configFor(server.host(), false));
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus != 0; }, 10000));
  EXPECT_EQ(game.root().netStatus, 1);
  EXPECT_EQ(game.run("tap gameAll.wmc\nkey back\n"), "");
  EXPECT_EQ(game.rating_.creates + game.rating_.launches + game.rating_.pagesShown, 0);
}

// The loading overlay over the room scene waits for the probe's outcome.
TEST(LoadingOverlay, ASuccessfulProbeEndsItAtTheFirstPoll) {
  ProbeServer server(true);
  GameFixture game(configFor(server.host()));
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus == 1; }, 10000));
  EXPECT_EQ(game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nexpect visible gameAll.bLoader true\n"
                     "wait 70\nexpect visible gameAll.bLoader true\nwait 40\nexpect visible gameAll.bLoader false\n"
                     "expect visible gameAll.games.speedControl true\n"), "");
}

TEST(LoadingOverlay, AFailedProbeKeepsItUntilTheTwentyFifthPoll) {
  GameFixture game;
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus == 2; }, 10000));
  EXPECT_EQ(game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 2450\nexpect visible gameAll.bLoader true\n"
                     "expect visible gameAll.games.speedControl false\nwait 100\nexpect visible gameAll.bLoader false\n"
                     "expect visible gameAll.games.speedControl true\n"), "");
}

TEST(LoadingOverlay, AProbeThatFailsLateEndsItAtTheNextPoll) {
  // It fails after 6 s of real time; the game clock never runs ahead of real time meanwhile, so
  // at 3.5 s of game time it is still pending, however slow the machine.
  ProbeServer server(true, 6000, 500);
  GameFixture game(configFor(server.host()), HttpTimeouts{2000, 12000});
  EXPECT_EQ(game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 3500\nexpect visible gameAll.bLoader true\n"
                     "expect field . netStatus 0\n"), "");
  ASSERT_TRUE(game.stepUntil([&] { return game.root().netStatus == 2; }, 10000));
  EXPECT_EQ(game.run("wait 110\nexpect visible gameAll.bLoader false\n"), "");
}

}  // namespace
}  // namespace he::testing
