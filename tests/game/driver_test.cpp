// The automation driver's own rules: what a script may say, and how it reports what went wrong.
#include <sys/stat.h>

#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

struct Case {
  std::string script;
  const char* error;  // "" when the script holds, else a part of the failure line
};

// Each script runs on a fresh game.
template <size_t N>
void expectOutcomes(const Case (&cases)[N]) {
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

TEST(Driver, ReportsTheLineTheExpectationAndWhatWasFound) {
  const Case cases[] = {
      {"# a comment\n\nexpect screen start\n", ""},
      {"expect screen ins\n", ":1: expected screen ins, found start"},
      {"wait 10\nexpect view main\n", ":2: expected view main, but there is no room scene"},
      {"expect strip\n", ":1: expected a strip, but there is no room scene"},
      {"frobnicate\n", ":1: unknown command \"frobnicate\""},
      {"tap gameAll.nothing\n", ":1: no object at gameAll.nothing"},
      {"tap gameAll.exitBg.conBtn\n",
       ":1: gameAll.exitBg.conBtn is not visible, so it cannot be tapped"},
      {"expect flag noSuchFlag true\n", ":1: no world-state field noSuchFlag"},
      {"expect flag yballs true\n", ":1: expected flag yballs true, found false"},
      {"expect visible gameAll.playbtn false\n",
       ":1: expected gameAll.playbtn visible false, found true"},
      {"expect field gameAll Pause true\n", ":1: expected gameAll Pause true, found false"},
      {"expect field gameAll nonsense 1\n", ":1: gameAll has no field nonsense"},
      {"expect field gameAll scaleX 1\nexpect field . wthrw false\n", ""},
      {"expect frame gameAll start\nexpect frame gameAll 2\n", ""},
      {"expect frame gameAll 3\n", ":1: expected gameAll at frame 3, found frame 2 \"start\""},
      {"expect sound collect\n", ":1: expected sound \"collect\", played since: nothing"},
      {"expect music stopped\n", ":1: expected music stopped, found playing"},
      {"expect exit 0\n", ":1: expected exit 0, but the game still runs"},
      {"tapat x 5\n", ":1: tapat X must be a number, not \"x\""},
      {"key home\n", ":1: key must be back, menu, search or tab"},
      {"key back\nkey back\nexpect exit 0\n", ""},
      {"key back\nkey back\nexpect exit 1\n", ":3: expected exit 1, found exit 0"},
      {"key back\nkey back\nwait 10\n",
       ":3: the game has exited; only \"expect exit CODE\" may follow"},
      {"screen cong\nexpect screen cong\nscreen start\nexpect screen start\n", ""},
      {"screen nowhere\n", ":1: no screen \"nowhere\" in the shell"},
      {"set yballs true\nset yballs_Door 2\nexpect flag yballs true\nexpect flag yballs_Door 2\n",
       ""},
      {"set yballs 1\n", ":1: yballs is true or false, not 1"},
      {"set yballs_Door -1\n", ":1: yballs_Door is a whole number from 0 to 1000000, not -1"},
      {"set nothing true\n", ":1: no world-state field nothing"},
      {"give Key1\n", ":1: there is no room scene"},
      {kIntoTheRoom + "give Key1\ngive Box2\n"
                      "expect strip Key1 Box2\nexpect flag key1_Taken true\nexpect visible "
                      "gameAll.games.speedControl.Box2 true\n",
       ""},
      {kIntoTheRoom + "give Key1\ngive Key1\n", ":5: the icon Key1 is in the strip already"},
      {kIntoTheRoom + "give Key9\n", ":4: no icon \"Key9\" in the inventory bar"},
      {"tap gameAll.*\n", ""},
      {"expect text gameAll.**.txt 50\n", ""},
      {"expect text gameAll.soundMc.track_mc.slider_mc.txt 49\n",
       ":1: expected text \"49\" in gameAll.soundMc.track_mc.slider_mc.txt, found \"50\""},
  };
  expectOutcomes(cases);
}

std::string path(const std::string& seg, int n, const std::string& last) {
  std::string p;
  for (int i = 0; i < n; ++i) p += seg + ".";
  return p + last;
}

// Input a command cannot act on is refused with the line and the reason, before it does anything:
// times and counts that would never end, numbers in forms the language does not have, paths with
// empty names or too many segments, points far off the stage, escapes that escape nothing.
TEST(Driver, RefusesInputItCannotActOn) {
  const std::string deep = path("**", 63, "nothing");  // every chain of clips, were each tried again
  const Case cases[] = {
      {"wait 99999999999\n", ":1: wait MS must be from 0 to 3600000 (an hour of game time), not 99999999999"},
      {"wait 1e308\n", ":1: wait MS must be a number, not \"1e308\""},
      {"wait -5\n", ":1: wait MS must be from 0 to 3600000"},
      {"wait 10ms\n", ":1: wait MS must be a number, not \"10ms\""},
      {"wait inf\n", ":1: wait MS must be a number, not \"inf\""},
      {"wait nan\n", ":1: wait MS must be a number, not \"nan\""},
      {"wait 0x10\n", ":1: wait MS must be a number, not \"0x10\""},
      {"wait 5.\n", ":1: wait MS must be a number, not \"5.\""},
      {"wait 0.5\nframes 0\nframes 3\nexpect screen start\n", ""},
      {"frames 1e15\n", ":1: frames N must be a number, not \"1e15\""},
      {"frames 108001\n", ":1: frames N must be from 0 to 108000, not 108001"},
      {"frames 2.5\n", ":1: frames N must be a whole number, not \"2.5\""},
      {"tap gameAll.\n", ":1: path \"gameAll.\" has an empty name in it (\".\" alone is the root)"},
      {"tap .gameAll\n", ":1: path \".gameAll\" has an empty name in it"},
      {"expect visible gameAll..playbtn true\n", ":1: path \"gameAll..playbtn\" has an empty name in it"},
      {"expect visible . true\nexpect visible gameAll.playbtn true\n", ""},
      {"tap " + path("**", 79, "playbtn") + "\n", ":1: a path has at most 64 segments; this one has 80"},
      {"tap " + deep + "\n", ":1: no object at **.**."},
      {"tap " + path("**", 62, "playbtn") + "\nexpect screen how\n", ""},
      {"tapat 3000000000 5\n", ":1: tapat X must be from -1000000 to 1000000, not 3000000000"},
      {"tapat 5 3e9\n", ":1: tapat Y must be a number, not \"3e9\""},
      {"move 1 -1000001\n", ":1: move Y must be from -1000000 to 1000000"},
      {"swipe 0 0 nan 0\n", ":1: swipe X2 must be a number, not \"nan\""},
      {"tapat 1000000 -1000000\nmove -0.5 1\nexpect screen start\n", ""},
      {"resize 0 0\n", ":1: resize W must be from 16 to 8192, not 0"},
      {"resize 800 480.5\n", ":1: resize H must be a whole number, not \"480.5\""},
      {"type\n", ":1: \"type\" takes a text"},
      {"type abc\\\n", ":1: type: the \\ at the end of the text escapes nothing"},
      {"type a\\qb\n", ":1: type: \\b is backspace and \\\\ a backslash; \"\\q\" is neither"},
      {"expect visible gameAll.playbtn maybe\n", ":1: expect visible must be true or false, not maybe"},
      {"expect field gameAll x 1e0\n", ":1: expect field value must be a number, not \"1e0\""},
  };
  expectOutcomes(cases);
}

// Fingers: each is down or not, the one-finger gestures want none down, and a swipe down from
// the top edge (the top 2% of the 480-pixel stage, at least 8 pixels) is the back key when it
// goes more than 150 pixels down and strays less than 100 sideways.
TEST(Driver, FingersAndTheBackSwipe) {
  const std::string dialog = "expect visible gameAll.exitBg ";
  const Case cases[] = {
      {"touch down 0 1 1\n", ":1: touch down F must be from 1 to 10, not 0"},
      {"touch down 1.5 1 1\n", ":1: touch down F must be a whole number"},
      {"touch up 1 5 5\n", ":1: \"touch up\" takes 1 argument(s)"},
      {"touch press 1 1 1\n", ":1: no command \"touch press\"; \"touch\" wants down, move or up"},
      {"touch up 1\n", ":1: finger 1 is not down"},
      {"touch down 1 5 5\ntouch down 1 6 6\n", ":2: finger 1 is already down"},
      {"touch down 2 5 5\ntouchtap gameAll.playbtn\n", ":2: lift the fingers that are down"},
      {"expect keyboard up\n", ":1: expect keyboard must be shown or hidden, not up"},
      {"expect keyboard shown\n", ":1: expected keyboard shown, found hidden"},
      {"touchswipe 400 9 400 160\n" + dialog + "true\n", ""},
      {"touchswipe 400 10 400 300\n" + dialog + "false\n", ""},
      {"touchswipe 400 0 400 150\n" + dialog + "false\n", ""},
      {"touchswipe 400 0 500 300\n" + dialog + "false\n", ""},
      {"touchswipe 400 0 301 300\n" + dialog + "true\n", ""},
      {"touchswipe 400 300 400 0\n" + dialog + "false\n", ""},
      // Lifted second, the first finger's swipe counts; a second finger's own swipe does not.
      {"touch down 1 400 0\ntouch down 2 400 0\ntouch move 2 400 300\ntouch up 2\n" + dialog + "false\n"
       "touch move 1 400 300\ntouch up 1\n" + dialog + "true\n", ""},
      {"touchswipe 400 2 400 300\ntouchswipe 400 2 400 300\nexpect exit 0\n", ""},
  };
  expectOutcomes(cases);
}

// The form of every line is read before anything runs, with no game at all: a bad line at the end
// of a script stops it before its first command.
TEST(Driver, ReadsTheWholeScriptBeforeRunningAny) {
  const Case cases[] = {
      {"# comment\n\n  tapat 1 -2.5  \nexpect strip\n", ""},
      {"wait 10\nexpect screen start\nwait x\n", "3: wait MS must be a number, not \"x\""},
      {"key back\nkey back\nframes -1\n", "3: frames N must be from 0 to 108000"},
      {"tap a\n\ndrag a b.\n", "3: path \"b.\" has an empty name in it"},
      {"expect\n", "1: \"expect\" wants hint, screen, view, flag, visible"},
      {"expect nothing\n", "1: no command \"expect nothing\"; \"expect\" wants hint"},
      {"expect music loud\n", "1: expect music must be playing or stopped, not loud"},
      {"swipe 1 2 3\n", "1: \"swipe\" takes 4 argument(s)"},
      {"\v\f\n", "1: unknown command \"\""},
      {"expect sound\n", "1: \"expect sound\" takes an id"},
      {"expect text a.b\nexpect text\n", "2: \"expect text\" takes a path and a text"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptCommand> commands;
    std::string err = parseScript(c.script, commands);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(err, "") << c.script;
      ASSERT_EQ(commands.size(), 2u);
      EXPECT_EQ(commands[0].line, 3);
      EXPECT_EQ(commands[0].numbers, (std::vector<double>{1, -2.5}));
    } else {
      EXPECT_EQ(err.rfind(c.error, 0), 0u) << c.script << "\ngot: " << err;
      EXPECT_TRUE(commands.empty());
    }
  }
  GameFixture game;
  std::string err = game.run("shot " + ::testing::TempDir() + "/he_never.png\nfrobnicate\n");
  EXPECT_NE(err.find(":2: unknown command"), std::string::npos) << err;
  EXPECT_NE(::access((::testing::TempDir() + "/he_never.png").c_str(), F_OK), 0);
}

// A script is a readable regular file of at most kMaxScriptBytes; anything else is refused before a
// line runs (a folder would read as empty and pass, a device could be read for ever).
TEST(Driver, RunsOnlyARegularFileWithinTheSizeLimit) {
  const std::string dir = ::testing::TempDir() + "/he_scripts_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  auto comments = [&](const char* name, size_t bytes) {
    std::string p = dir + "/" + name;
    std::string line(63, '#');
    std::string text;
    while (text.size() < bytes) text += line + "\n";
    text.resize(bytes);
    std::ofstream(p) << text;
    return p;
  };
  struct {
    std::string path;
    const char* error;
  } cases[] = {
      {comments("at_limit.txt", kMaxScriptBytes), ""},
      {comments("over_limit.txt", kMaxScriptBytes + 1), "over_limit.txt: cannot run the script: is larger than 1 MiB"},
      {dir, "cannot run the script: is a folder, not a script"},
      {"/dev/zero", "/dev/zero: cannot run the script: is not a regular file"},
      {dir + "/missing.txt", "missing.txt: cannot run the script: No such file or directory"},
  };
  for (const auto& c : cases) {
    GameFixture game;
    std::ostringstream err;
    int status = runScript(c.path, game, err);
    EXPECT_EQ(status, *c.error ? 1 : 0) << c.path;
    EXPECT_NE(err.str().find(c.error), std::string::npos) << c.path << "\ngot: " << err.str();
  }
  std::remove((dir + "/at_limit.txt").c_str());
  std::remove((dir + "/over_limit.txt").c_str());
  ::rmdir(dir.c_str());
}

// A long run: the twins keep their newest records, and the music loop however old it is; what
// the driver reads back (the sounds and addresses since its last look, the music) still holds.
TEST(Driver, TheTwinsRecordsStayBoundedThroughALongRun) {
  GameFixture game;
  ASSERT_EQ(game.run(kIntoTheRoom + "expect music playing\n"), "");
  const Playback before = game.sound_.played();
  for (int i = 0; i < 5000; ++i) {
    game.sound_.play("door", 0, 1);
    game.urls_.open("https://example.org/" + std::to_string(i));
    game.video_.pointer(i, i, i % 2 == 0);
  }
  EXPECT_EQ(game.sound_.played(), before + 5000);
  EXPECT_LE(game.sound_.log().size(), 2 * kRecent + 1);
  EXPECT_LE(game.urls_.opened.size(), 2 * kRecent);
  EXPECT_LE(game.video_.pointers.size(), 2 * kRecent);
  EXPECT_EQ(game.urls_.dropped + game.urls_.opened.size(), 5000u);
  EXPECT_EQ(game.urls_.opened.back(), "https://example.org/4999");
  // Within a script: only what it played and opened, the music loop from the start of the game.
  EXPECT_EQ(game.run("expect music playing\nexpect opened\ntap gameAll.games.rightbtn\nexpect sound Arrowsnd\n"
                     "tap gameAll.games.rightbtn\nexpect sound Arrowsnd\n"),
            "");
  std::string err = game.run("expect sound door\n");
  EXPECT_NE(err.find("played since: nothing"), std::string::npos) << err;
}

// The README's tables of the commands and their arguments are the ones the driver reads scripts
// by: written from its command table, and this copy checked against it.
TEST(Driver, TheReadmeDescribesEveryCommandAsTheDriverReadsIt) {
  std::ifstream in(std::string(HE_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  const std::string begin = "<!-- driver commands: begin -->\n", end = "<!-- driver commands: end -->";
  size_t from = readme.str().find(begin), to = readme.str().find(end);
  ASSERT_NE(from, std::string::npos) << "README.md has no line " << begin;
  ASSERT_NE(to, std::string::npos) << "README.md has no line " << end;
  from += begin.size();
  EXPECT_EQ(readme.str().substr(from, to - from), driverCommandTables())
      << "README.md's tables between the markers should read:\n" << driverCommandTables();
}

}  // namespace
}  // namespace he::testing
