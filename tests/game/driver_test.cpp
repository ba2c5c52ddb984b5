// The automation driver's own rules: what a script may say, and how it reports what went wrong.
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

TEST(Driver, ReportsTheLineTheExpectationAndWhatWasFound) {
  struct Case {
    const char* script;
    const char* error;  // "" when the script holds
  } cases[] = {
      {"# a comment\n\nexpect screen start\n", ""},
      {"expect screen ins\n", ":1: expected screen ins, found start"},
      {"wait 10\nexpect view main\n", ":2: expected view main, but there is no room scene"},
      {"expect strip\n", ":1: expected a strip, but there is no room scene"},
      {"frobnicate\n", ":1: unknown command \"frobnicate\""},
      {"tap gameAll.nothing\n", ":1: no object at gameAll.nothing"},
      {"tap gameAll.exitBg.conBtn\n", ":1: gameAll.exitBg.conBtn is not visible, so it cannot be tapped"},
      {"expect flag noSuchFlag true\n", ":1: no world-state field noSuchFlag"},
      {"expect flag yballs true\n", ":1: expected flag yballs true, found false"},
      {"expect visible gameAll.playbtn false\n", ":1: expected gameAll.playbtn visible false, found true"},
      {"expect field gameAll Pause true\n", ":1: expected gameAll Pause true, found false"},
      {"expect field gameAll nonsense 1\n", ":1: gameAll has no field nonsense"},
      {"expect field gameAll scaleX 1\nexpect field . wthrw false\n", ""},
      {"expect frame gameAll start\nexpect frame gameAll 2\n", ""},
      {"expect frame gameAll 3\n", ":1: expected gameAll at frame 3, found frame 2 \"start\""},
      {"expect sound collect\n", ":1: expected sound \"collect\", played since: nothing"},
      {"expect music stopped\n", ":1: expected music stopped, found playing"},
      {"expect exit 0\n", ":1: expected exit 0, but the game still runs"},
      {"wait -5\n", ":1: wait wants a time of 0 or more"},
      {"tapat x 5\n", ":1: X must be a number, not \"x\""},
      {"key home\n", ":1: key must be back, menu or search"},
      {"key back\nkey back\nexpect exit 0\n", ""},
      {"key back\nkey back\nexpect exit 1\n", ":3: expected exit 1, found exit 0"},
      {"key back\nkey back\nwait 10\n", ":3: the game has exited; only \"expect exit CODE\" may follow"},
      {"screen cong\nexpect screen cong\nscreen start\nexpect screen start\n", ""},
      {"screen nowhere\n", ":1: no screen \"nowhere\" in the shell"},
      {"tap gameAll.*\n", ""},
      {"expect text gameAll.**.txt 50\n", ""},
      {"expect text gameAll.soundMc.track_mc.slider_mc.txt 49\n", ":1: expected text \"49\" in gameAll.soundMc.track_mc.slider_mc.txt, found \"50\""},
  };
  for (const auto& c : cases) {
    GameFixture game;
    std::string err = game.run(c.script);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(err, "") << c.script;
    } else {
      EXPECT_NE(err.find(c.error), std::string::npos) << c.script << "\ngot: " << err;
    }
  }
}

}  // namespace
}  // namespace he::testing
