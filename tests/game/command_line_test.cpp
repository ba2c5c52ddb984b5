// The house-escape binary as a user runs it: what it says and the status it ends with for a bad
// command line (64), and for scripts whose faults only the real host meets (1).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_settings.h"
#include "platform/driver/script.h"

namespace he::testing {
namespace {

// The defaults are also what runGame returns when it cannot make its pipe. As no case expects -1,
// a run that never took place cannot pass as an expected status.
struct Outcome {
  int status = -1;  // the exit status, or -1 when the process did not end by itself
  std::string err;  // what it wrote to stderr
};

// Runs the game binary with `args`; stdout is dropped. A process that has not ended after a
// generous two minutes is killed, so a fault that never ends fails here instead of hanging.
// `fileBytes` caps the size of any file it writes: a write past it fails (File too large).
Outcome runGame(const std::vector<std::string>& args, rlim_t fileBytes = RLIM_INFINITY) {
  // The child's stderr becomes the write end and the parent reads the other. The parent must close
  // its own copy of the write end after the fork, or its reads would never meet the end of the
  // stream.
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    // The limit is set in the child, so the test process keeps its own. Both the limit and an
    // ignored signal outlast execv and so hold for the game; a signal handler would not.
    if (fileBytes != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
      rlimit cap{fileBytes, fileBytes};
      ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    // execv wants the program name first and a null pointer last. The pointers lead into `args`,
    // which the child keeps until execv replaces its memory. If execv fails, the child ends with
    // 127, a status no case expects.
    std::vector<char*> argv{const_cast<char*>(HE_GAME_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(HE_GAME_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  Outcome out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool open = true;
  // Runs until the stream ends or the deadline passes. Each poll waits one second at most, so the
  // clock is looked at even while the game says nothing. A timeout or an interrupted poll just
  // goes round again.
  while (open && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    // Past 64 KiB the text is still read but dropped: a game writing to a full pipe nobody empties
    // would block and never end. The check comes before the append, so at most 65535 + 4096 bytes
    // are kept.
    if (n > 0 && out.err.size() < (1 << 16)) out.err.append(buf, static_cast<size_t>(n));
    open = n > 0;
  }
  ::close(fds[0]);
  // Still open means that the deadline passed. The kill comes before waitpid, which would
  // otherwise wait for a process that may never end.
  if (open) ::kill(pid, SIGKILL);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A process killed at the deadline or ended by a signal of its own, such as a crash, keeps the
  // status -1.
  if (!open && WIFEXITED(st)) out.status = WEXITSTATUS(st);
  return out;
}

// Gives each test a folder of its own. Tests write their scripts there with file(), list command
// lines with the expected results as Cases, and let expectOutcomes run the game once for each.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Tests within one process
    // share the name, so each must leave no folder behind or the next mkdir fails.
    dir_ = ::testing::TempDir() + "/he_cli_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0);
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so whatever a test or the game puts there has to be
    // listed in `files_`. Removing a listed file that was never made does no harm.
    for (const auto& f : files_) std::remove(f.c_str());
    ::rmdir(dir_.c_str());
  }
  std::string file(const std::string& name, const std::string& text) {
    std::string p = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before a game starts to read it. A name used twice in one test would overwrite the first
    // file.
    std::ofstream(p) << text;
    files_.push_back(p);
    return p;
  }

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;  // a part of what stderr says ("" for nothing in particular)
  };
  // The checks are EXPECTs, so one bad row does not hide the rows after it. An empty `error` is
  // found at position 0 of any text and so matches whatever stderr holds.
  void expectOutcomes(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      std::string line;
      for (const auto& a : c.args) line += " " + (a.size() > 60 ? a.substr(0, 60) + "..." : a);
      Outcome o = runGame(c.args);
      EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
      EXPECT_NE(o.err.find(c.error), std::string::npos) << line << "\ngot: " << o.err;
    }
  }

  std::string dir_;
  std::vector<std::string> files_;
};

// Sizes are tried at their bounds: 15 and 16385 are refused, 16x16384 is taken. 4294968096 is 2^32
// + 800, which would pass as 800 if it were cut to 32 bits. The last two rows use the same --data
// folder without content: alone it ends with 2, while with --content and --sounds named as well
// the run succeeds.
TEST_F(CommandLine, RefusesABadCommandLineWithStatus64AndTheReason) {
  const std::string ok = file("ok.txt", "expect screen start\n");
  // One byte over the limit, the smallest size that must be refused.
  const std::string big = file("big.txt", std::string(kMaxScriptBytes + 1, '#'));
  expectOutcomes({
      {{"--size", "800x480junk"}, 64, "house-escape: --size wants WxH, such as 800x480"},
      {{"--size", "4294968096x480"}, 64, "not \"4294968096x480\""},
      {{"--size", "15x480"}, 64, "each side from 16 to 16384"},
      {{"--size", "800x16385"}, 64, "each side from 16 to 16384"},
      {{"--size", "800 x480"}, 64, "--size wants WxH"},
      {{"--size", "-800x480"}, 64, "--size wants WxH"},
      {{"--size", "800x"}, 64, "--size wants WxH"},
      {{"--headless", "--script", ok, "--size", "16x16384"}, 0, ""},
      {{"--size"}, 64, "house-escape: --size needs a value"},
      {{"--script", "--size", "800x480"}, 64, "house-escape: --script needs a value"},
      {{"--size", "800x480", "--size", "900x480"}, 64, "house-escape: --size is given twice"},
      {{"--headless", "--script", ok, "--headless"}, 64, "house-escape: --headless is given twice"},
      {{"--fullscreen", "--windowed"},
       64,
       "house-escape: --fullscreen and --windowed exclude each other"},
      {{"--script", dir_}, 64, "house-escape: --script " + dir_ + ": is a folder, not a script"},
      {{"--headless", "--script", "/dev/zero"},
       64,
       "house-escape: --script /dev/zero: is not a regular file"},
      {{"--headless", "--script", big}, 64, "big.txt: is larger than 1 MiB"},
      {{"--headless", "--script", dir_ + "/none.txt"}, 64, "none.txt: No such file or directory"},
      {{"--headless", "--script", ok, "--content", ok},
       64,
       "house-escape: --content " + ok + ": not a folder"},
      {{"--headless", "--script", ok, "--sounds", dir_ + "/none"},
       64,
       "--sounds " + dir_ + "/none: No such file"},
      {{"--bogus"}, 64, "house-escape: unknown option --bogus"},
      {{"stray"}, 64, "house-escape: unexpected argument stray"},
      {{"--headless"}, 64, "house-escape: --headless needs --script FILE"},
      {{"--help"}, 0, ""},
      {{"--headless", "--script", ok, "--data", ok},
       64,
       "house-escape: --data " + ok + ": not a folder"},
      {{"--data", dir_, "--data", dir_}, 64, "house-escape: --data is given twice"},
      {{"--headless", "--script", ok, "--data", dir_},
       2,
       dir_ + "/content: content folder not found"},
      {{"--headless", "--script", ok, "--data", dir_, "--content", build::kContentDir, "--sounds",
        build::kSoundDir},
       0,
       ""},
  });
}

// Ports 0 and 65536 lie just outside the range taken. Unlike --script, a host option followed by
// another option takes that as its value and refuses its form, so the message differs from the one
// for a missing value.
TEST_F(CommandLine, HostOptionsNameTheServersInPlaceOfTheBuilds) {
  const std::string ok = file("hosts.txt", "expect screen start\n");
  expectOutcomes({
      {{"--headless", "--script", ok, "--promo-host", "127.0.0.1:8642", "--video-host",
        "video.example", "--probe-host", "localhost:9", "--store-host", "store.example.com"},
       0,
       ""},
      {{"--promo-host", "a.example", "--promo-host", "b.example"},
       64,
       "house-escape: --promo-host is given twice"},
      {{"--video-host"}, 64, "house-escape: --video-host needs a value (HOST[:PORT])"},
      {{"--probe-host", "--headless"}, 64, "--probe-host takes HOST[:PORT], not \"--headless\""},
      {{"--store-host", "a.example:0"}, 64, "not \"a.example:0\""},
      {{"--store-host", "a.example:65536"}, 64, "not \"a.example:65536\""},
      {{"--promo-host", "http://a.example"}, 64, "not \"http://a.example\""},
      {{"--promo-host", "a.example/path"}, 64, "not \"a.example/path\""},
      {{"--promo-host", "a.example:80:81"}, 64, "not \"a.example:80:81\""},
  });
}

// In a 2400x1080 window, a picture of the shape 800x480 is 1080 * 800 / 480 = 1800 wide, which
// leaves (2400 - 1800) / 2 = 300 on each side; stretched, it starts at 0. The row without --fit
// shows that stretching is the default.
TEST_F(CommandLine, FitChoosesHowThePictureFillsTheWindow) {
  const std::string keep = file(
      "keep.txt", "resize 2400 1080\nexpect field . keepShape true\nexpect field gameAll x 300\n");
  const std::string stretch =
      file("stretch.txt",
           "resize 2400 1080\nexpect field . keepShape false\nexpect field gameAll x 0\n");
  expectOutcomes({
      {{"--headless", "--script", keep, "--fit", "keep"}, 0, ""},
      {{"--headless", "--script", stretch, "--fit", "stretch"}, 0, ""},
      {{"--headless", "--script", stretch}, 0, ""},
      {{"--fit"}, 64, "house-escape: --fit takes stretch or keep"},
      {{"--fit", "cover"}, 64, "house-escape: --fit takes stretch or keep"},
      {{"--fit", "keep", "--fit", "keep"}, 64, "house-escape: --fit is given twice"},
  });
}

// A shot that cannot be written fails its line; one that can is a PNG.
TEST_F(CommandLine, AScriptFailsOnAShotThatCannotBeWritten) {
  const std::string png = dir_ + "/stage.png";
  // The game writes this file, not file(), so it is listed by hand for TearDown to remove.
  files_.push_back(png);
  auto script = [&](const std::string& name, const std::string& text) {
    return std::vector<std::string>{"--headless", "--script", file(name, text)};
  };
  // The number after the script's name is the line of the failing shot: 2 in full.txt, where a
  // wait comes first, and 1 in the others. /dev/full can be opened but refuses every write, as a
  // full disk does.
  expectOutcomes({
      {script("full.txt", "wait 10\nshot /dev/full\n"), 1,
       "full.txt:2: could not write the shot /dev/full: No space left on device"},
      {script("folder.txt", "shot " + dir_ + "\n"), 1,
       "folder.txt:1: could not write the shot " + dir_ + ": Is a directory"},
      {script("nowhere.txt", "shot " + dir_ + "/none/a.png\n"), 1,
       ":1: could not write the shot " + dir_ + "/none/a.png: No such file"},
      {script("written.txt", "shot " + png + "\nexpect screen start\n"), 0, ""},
  });
  // A PNG starts with these eight bytes. If the file is missing, the read leaves `magic` all zeros
  // and the comparison fails.
  std::ifstream in(png, std::ios::binary);
  std::string magic(8, '\0');
  in.read(magic.data(), 8);
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
}

// A shot whose writing fails part way (here: past a cap on the size of files, as a disk that
// fills up) leaves the folder as it was: no empty or cut picture, no temporary file, and an older
// picture at that path untouched.
TEST_F(CommandLine, AShotThatFailsPartWayLeavesNothingBehind) {
  const std::string fresh = dir_ + "/fresh.png", older = dir_ + "/older.png";
  file("older.png", "the older picture");
  const std::string script = file("cut.txt", "shot " + fresh + "\n");
  const std::string again = file("again.txt", "shot " + older + "\n");
  // Sorted because a directory iterator gives its entries in no fixed order, and the two lists are
  // compared as they stand.
  auto before = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken once the scripts and the older picture are there, so that a name added or lost later
  // comes from the runs.
  const auto was = before();
  // The cap of 1000 bytes has to stay below the size of the picture, or the shot would succeed. It
  // does not touch the error text, which goes through a pipe and not to a file.
  Outcome o = runGame({"--headless", "--script", script}, 1000);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("cut.txt:1: could not write the shot " + fresh + ": File too large"),
            std::string::npos)
      << o.err;
  o = runGame({"--headless", "--script", again}, 1000);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(before(), was) << "a file was left behind";
  std::ifstream in(older, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  // EXPECT_TRUE and not EXPECT_EQ, so that a failure reports the size instead of printing a binary
  // picture.
  EXPECT_TRUE(kept.str() == "the older picture")
      << "the older picture became " << kept.str().size() << " bytes";
}

}  // namespace
}  // namespace he::testing
