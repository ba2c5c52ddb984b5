// The route as data: played from a fresh game, and resumed from a game left anywhere along it.
#include "tests/soak/route.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "state/items.h"

namespace he::testing {
namespace {

TEST_F(InGameTest, TheRoutePlaysFromAFreshGame) {
  RoutePlayer player(game);
  ASSERT_EQ(player.playToTheEnd(), "") << player.script();
  for (const auto& s : winningRoute())
    EXPECT_EQ(unknownName(s.done + " " + s.needs), "") << s.where;
  EXPECT_EQ(routeOf(game.stage().library()).problems, std::vector<std::string>{});
  EXPECT_TRUE(MyVar::redarr3_Taken);
  EXPECT_EQ(game.stage().faults(), std::vector<std::string>{});
  // The same lines, run by the game itself from its start screen, play the same game.
  GameFixture again;
  EXPECT_EQ(again.run(kIntoTheRoom + player.script()), "");
  EXPECT_TRUE(MyVar::redarr3_Taken);
}

// A player who stopped part-way, wandered off to another view with a pop-up open, and left an
// icon half-scrolled: the rest of the route is played from there.
TEST_F(InGameTest, TheRouteResumesFromWhereverTheGameWasLeft) {
  {
    RoutePlayer first(game);
    ASSERT_EQ(first.playUntil("gball1_Hitted"), "");
  }
  ASSERT_EQ(game.run("view f2\npress gameAll.games.Larrow\nframes 7\nrelease\n"), "");
  RoutePlayer rest(game);
  ASSERT_EQ(rest.playUntil(""), "");
  EXPECT_TRUE(MyVar::redarr3_Taken);
  EXPECT_EQ(rest.script().find("# yball1_Taken"), std::string::npos)
      << "a step already done was played again";
}

// A step done when all of several conditions hold, one of three alternatives among them: the
// script checks each part by the alternative that holds, and plays the same game again.
TEST(RoutePlayer, ItChecksEachPartOfACondition) {
  PackCopy pack("compound_done");
  pack.edit("help/route.xml", "done=\"clothDraw\"/>",
            "done=\"clothDraw yball1_Taken|clothCabinet@open|won\"/>");
  GamePack copy;
  copy.contentDir = pack.dir();
  GameFixture game(GameFixture::offline(), nullptr, copy);
  ASSERT_EQ(game.run(kIntoTheRoom), "");
  RoutePlayer player(game);
  ASSERT_EQ(player.playUntil("rball1_Taken"), "") << player.script();
  EXPECT_NE(player.script().find("# clothDraw yball1_Taken or clothCabinet@open or won\n"),
            std::string::npos)
      << player.script();
  EXPECT_NE(player.script().find("expect flag clothDraw 1\nexpect frame "
                                 "gameAll.games.clothCabinet open\n"),
            std::string::npos)
      << player.script();
  GameFixture again(GameFixture::offline(), nullptr, copy);
  EXPECT_EQ(again.run(kIntoTheRoom + player.script()), "");
}

}  // namespace
}  // namespace he::testing

namespace he::testing {
namespace {

// tests/scenarios/walkthrough.txt is the route played twice from the start screen, as the route
// player writes it: a first game to the congratulations screen, "play again", and a second game
// from a clean world. HE_WRITE_WALKTHROUGH=FILE writes it afresh after a change to the route or
// the content.
TEST(Walkthrough, TheScriptIsTheRoutePlayedTwice) {
  std::string text =
      "# The whole game as a player wins it, twice: from the start screen, taps, drags, typing "
      "and\n"
      "# waits only, every item collected and placed, the three puzzles solved, the exit reached;\n"
      "# then \"play again\" and the same route in a new game from a clean world. Written by the "
      "route\n"
      "# player (tests/soak/route.cpp, route_test.cpp); each step checks its flag and the strip.\n";
  GameFixture game;
  for (int round = 1; round <= 2; ++round) {
    const std::string start = kIntoTheRoom +
                              "expect strip\nexpect flag yballs "
                              "false\n";
    ASSERT_EQ(game.run(start), "") << "round " << round;
    RoutePlayer player(game);
    ASSERT_EQ(player.playToTheEnd(), "") << "round " << round << "\n" << player.script();
    text += "\n# ---- game " + std::to_string(round) + "\n" + start + player.script();
    if (round == 1) {
      const std::string again = "wait 3000\ntap gameAll.plyAgain\nexpect screen start\n";
      ASSERT_EQ(game.run(again), "");
      text += again;
    }
  }
  if (const char* out = std::getenv("HE_WRITE_WALKTHROUGH")) {
    std::ofstream(out) << text;
    GTEST_SKIP() << "wrote " << out;
  }
  std::ifstream in(std::string(HE_SOURCE_DIR) + "/tests/scenarios/walkthrough.txt");
  std::stringstream file;
  file << in.rdbuf();
  if (file.str() == text) return;
  // The first line that differs, rather than both files whole.
  std::istringstream was(file.str()), now(text);
  std::string w, n;
  int line = 0;
  while (true) {
    ++line;
    const bool more = static_cast<bool>(std::getline(was, w)),
               more2 = static_cast<bool>(std::getline(now, n));
    if (!more && !more2) break;
    if (w != n || more != more2) break;
  }
  ADD_FAILURE()
      << "tests/scenarios/walkthrough.txt is not the route as it plays now (line " << line << ": \""
      << w << "\", now \"" << n << "\"); write it again with\n"
      << "  HE_WRITE_WALKTHROUGH=$PWD/tests/scenarios/walkthrough.txt build/release/tests/he_tests "
         "--gtest_filter=Walkthrough.*";
}

// The walkthrough file's strip and clock lines, read against the rules that make them rather than
// against the game that wrote them. The strip: an item's icon joins its end when the item is taken
// and leaves when the item is placed, but for the two boxes, which stay until their content is
// done (Box1 with Check1, Box2 when the green key inside it is taken). The clock: whole seconds of
// game time since the room scene started (the skip tap), as MM:SS; the route never pauses it.
TEST(Walkthrough, TheStripAndClockLinesFollowTheirRules) {
  const std::map<std::string, std::string> boxDoneBy = {{"Check1", "Box1"},
                                                        {"greenkey_Taken", "Box2"}};
  const double frameMs = GameFixture().stage().frameMs();
  std::ifstream in(std::string(HE_SOURCE_DIR) + "/tests/scenarios/walkthrough.txt");
  std::vector<std::string> strip;
  double now = 0, sceneStart = -1;
  int line = 0, strips = 0, clocks = 0;
  for (std::string text; std::getline(in, text);) {
    ++line;
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    SCOPED_TRACE("walkthrough.txt:" + std::to_string(line) + ": " + text);
    ASSERT_EQ(text.find("pausebut"), std::string::npos) << "the clock's rule here counts no pauses";
    // A line too short for the words read of it below fails the test instead of reading past it.
    size_t reads = 1;
    if (w[0] == "wait" || w[0] == "frames" || w[0] == "expect") reads = 2;
    if (w[0] == "expect" && w.size() > 1 && (w[1] == "flag" || w[1] == "text")) reads = 4;
    ASSERT_GE(w.size(), reads) << "a line too short for what it says";
    if (w[0] == "wait") now += std::stod(w[1]);
    if (w[0] == "frames") now += std::stod(w[1]) * frameMs;
    if (w[0] == "drag" || w[0] == "mousedrag" || w[0] == "touchdrag") now += kDragSteps * frameMs;
    if (text == "tap gameAll.playbtn") strip.clear();
    if (text == "tap gameAll.skipbtn") sceneStart = now;
    if (w[0] == "expect" && w[1] == "flag" && (w[3] == "true" || w[3] == "1")) {
      const std::string& flag = w[2];
      auto suffix = [&](const std::string& end) {
        return flag.size() > end.size() &&
               flag.compare(flag.size() - end.size(), end.size(), end) == 0;
      };
      if (auto box = boxDoneBy.find(flag); box != boxDoneBy.end()) std::erase(strip, box->second);
      if (suffix("_Taken")) strip.push_back(item(flag.substr(0, flag.size() - 6)).icon());
      if (suffix("_Hitted")) {
        const std::string icon = item(flag.substr(0, flag.size() - 7)).icon();
        if (icon != "Box1" && icon != "Box2") std::erase(strip, icon);
      }
    }
    if (w[0] == "expect" && w[1] == "strip") {
      ++strips;
      EXPECT_EQ(std::vector<std::string>(w.begin() + 2, w.end()), strip);
    }
    if (w[0] == "expect" && w[1] == "text" && w[2] == "gameAll.games.times") {
      ++clocks;
      ASSERT_GE(sceneStart, 0);
      const int seconds = static_cast<int>((now - sceneStart) / 1000);
      char clock[16];
      std::snprintf(clock, sizeof clock, "%02d:%02d", seconds / 60, seconds % 60);
      EXPECT_EQ(w[3], clock);
    }
  }
  EXPECT_GT(strips, 100);
  EXPECT_EQ(clocks, 2);  // at the exit of each game
}

}  // namespace
}  // namespace he::testing
