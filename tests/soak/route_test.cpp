// The route as data: played from a fresh game, and resumed from a game left anywhere along it.
#include "tests/soak/route.h"

namespace he::testing {
namespace {

TEST_F(InGameTest, TheRoutePlaysFromAFreshGame) {
  RoutePlayer player(game);
  ASSERT_EQ(player.playUntil(""), "") << player.script();
  for (const auto& s : winningRoute()) EXPECT_NE(MyVar::field(s.done), std::nullopt) << s.done;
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
