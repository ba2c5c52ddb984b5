// The route as data: played from a fresh game, and resumed from a game left anywhere along it.
#include "tests/soak/route.h"

#include <cstring>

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
  EXPECT_EQ(again.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 2600\n" + player.script()), "");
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
  EXPECT_EQ(rest.script().find("# yball1_Taken"), std::string::npos) << "a step already done was played again";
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
      "# The whole game as a player wins it, twice: from the start screen, taps, drags, typing and\n"
      "# waits only, every item collected and placed, the three puzzles solved, the exit reached;\n"
      "# then \"play again\" and the same route in a new game from a clean world. Written by the route\n"
      "# player (tests/soak/route.cpp, route_test.cpp); each step checks its flag and the strip.\n";
  GameFixture game;
  for (int round = 1; round <= 2; ++round) {
    const std::string start = "tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 2600\nexpect strip\nexpect flag yballs false\n";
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
    const bool more = static_cast<bool>(std::getline(was, w)), more2 = static_cast<bool>(std::getline(now, n));
    if (!more && !more2) break;
    if (w != n || more != more2) break;
  }
  ADD_FAILURE() << "tests/scenarios/walkthrough.txt is not the route as it plays now (line " << line << ": \"" << w
                << "\", now \"" << n << "\"); write it again with\n"
                << "  HE_WRITE_WALKTHROUGH=$PWD/tests/scenarios/walkthrough.txt build/release/tests/he_tests "
                   "--gtest_filter=Walkthrough.*";
}

}  // namespace
}  // namespace he::testing
