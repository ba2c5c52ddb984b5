// Whole files as the runtime reads and writes them (platform/files.h): the pack's files, the
// user's cache and screenshots all go through these two, so their edge cases are checked here
// once. A read takes a regular file within its cap and never waits; a write replaces what stood
// at the path only whole, leaves nothing behind when it fails, and steps past a killed run's file.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_files.h"

namespace he {
namespace {

namespace fs = std::filesystem;

using test_files::slurp;
using test_files::spit;

// A folder of the test's own, made empty, gone after.
struct Folder : test_files::TempFolder {
  explicit Folder(const std::string& name) : TempFolder("he_files", name) {
    fs::create_directories(path);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(Files, AReadTakesARegularFileWithinItsCapAndWaitsOnNothing) {
  Folder dir("read");
  spit(dir.path / "ten", "0123456789");
  spit(dir.path / "empty", "");
  fs::create_directory(dir.path / "folder");
  ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);  // no writer: a wait would hang
  fs::create_symlink("loop", dir.path / "loop");
  fs::create_symlink("ten", dir.path / "link");
  struct Case {
    const char* name;
    std::size_t cap;
    std::string bytes, error;
  } cases[] = {
      {"ten", 10, "0123456789", ""},
      {"ten", 100, "0123456789", ""},
      {"link", 10, "0123456789", ""},
      {"empty", 0, "", ""},
      {"ten", 9, "", "is larger than 0 MiB"},
      {"folder", 10, "", "is a folder, not a file"},
      {"fifo", 10, "", "is not a regular file"},
      {"missing", 10, "", "cannot read: No such file or directory"},
      {"loop", 10, "", "cannot read: symlink loop"},
  };
  for (const Case& c : cases) {
    std::string out = "left over";
    EXPECT_EQ(readCapped((dir.path / c.name).string(), c.cap, out), c.error) << c.name;
    EXPECT_EQ(out, c.bytes) << c.name;
  }

  // Read in parts, to its end and no further.
  CappedFile f((dir.path / "ten").string(), 10);
  char part[4];
  EXPECT_EQ(f.size(), 10u);
  EXPECT_EQ(f.read(part, 4), 4u);
  EXPECT_EQ(std::string(part, 4), "0123");
  EXPECT_EQ(f.read(part, 4), 4u);
  EXPECT_EQ(f.read(part, 4), 2u);
  EXPECT_EQ(std::string(part, 2), "89");
  EXPECT_EQ(f.read(part, 4), 0u);
  EXPECT_EQ(f.error(), "");
}

TEST(Files, AWriteReplacesWholeAndLeavesNothingBeside) {
  Folder dir("write");
  const fs::path file = dir.path / "out";

  // New: the parts in order, with the mode asked for; no temporary file left.
  mode_t mask = ::umask(022);
  std::string made = writeWhole(file.string(), {"one ", "", "two"}, 0660);
  ::umask(mask);
  ASSERT_EQ(made, "");
  EXPECT_EQ(slurp(file), "one two");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});

  // Replaced: the file keeps its own mode, whatever a new one would get.
  fs::permissions(file, fs::perms::owner_all);
  ASSERT_EQ(writeWhole(file.string(), {"three"}), "");
  EXPECT_EQ(slurp(file), "three");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_all);

  // A killed run of the same pid left its temporary file: stepped past, and left as it was.
  const std::string stale = "." + std::string("out.") + std::to_string(::getpid()) + "-0.tmp";
  spit(dir.path / stale, "stale");
  ASSERT_EQ(writeWhole(file.string(), {"four"}), "");
  EXPECT_EQ(slurp(file), "four");
  EXPECT_EQ(slurp(dir.path / stale), "stale");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{stale, "out"}));
  fs::remove(dir.path / stale);

  // A link is written through: it stays a link, to the new bytes.
  fs::create_symlink("out", dir.path / "link");
  ASSERT_EQ(writeWhole((dir.path / "link").string(), {"five"}), "");
  EXPECT_TRUE(fs::is_symlink(dir.path / "link"));
  EXPECT_EQ(slurp(file), "five");
  fs::remove(dir.path / "link");

  // A write that fails half-way (the file size limit, which holds for root too) leaves the old
  // file whole and no part of the new one.
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  small.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string err = writeWhole(file.string(), {"much too long"});
  ::setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(err, "File too large");
  EXPECT_EQ(slurp(file), "five");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
}

TEST(Files, AWriteWhereNoFileCanStandFailsOrGoesInPlace) {
  Folder dir("odd");
  fs::create_directory(dir.path / "folder");
  ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path, error;
  } cases[] = {
      {(dir.path / "folder").string(), "Is a directory"},
      {(dir.path / "no/such/folder/x").string(), "No such file or directory"},
      {(dir.path / "fifo").string(), "No such device or address"},  // no reader: not waited on
      {"/dev/full", "No space left on device"},                     // a device: in place
      {"/dev/null", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(writeWhole(c.path, {"bytes"}), c.error) << c.path;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo", "folder"}));
  EXPECT_TRUE(fs::is_fifo(dir.path / "fifo"));
  EXPECT_TRUE(fs::is_empty(dir.path / "folder"));
}

// A pipe that its reader reads is written whole, however slowly it reads: opening never waits,
// writing does (a screenshot to a pipe is larger than the pipe holds).
TEST(Files, AWriteIntoAPipeThatIsReadIsWhole) {
  Folder dir("pipe");
  const fs::path fifo = dir.path / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int in = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(in, 0);
  const int capacity = ::fcntl(in, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string bytes(static_cast<std::size_t>(capacity) * 4, 'x');
  std::string err = "not written";
  std::thread writer([&] { err = writeWhole(fifo.string(), {bytes}); });
  // The reader starts only once the pipe is full: a writer that does not wait has failed by then.
  for (int queued = 0; queued < capacity;) ASSERT_EQ(::ioctl(in, FIONREAD, &queued), 0);
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  std::string got;
  char piece[4096];
  for (ssize_t n; (n = ::read(in, piece, sizeof piece)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0);
    got.append(piece, static_cast<std::size_t>(n));
  }
  writer.join();
  ::close(in);
  EXPECT_EQ(err, "");
  EXPECT_EQ(got.size(), bytes.size());
}

// A file of a folder anyone may write (the user's cache) is replaced, never written through:
// whatever stands at its path (a link to another file, a FIFO, a device's name) is replaced by
// the new file, and what it named is left as it was.
TEST(Files, AReplaceWritesThroughNothing) {
  Folder dir("replace");
  spit(dir.path / "precious", "keep me");
  ::chmod((dir.path / "precious").c_str(), 0644);
  fs::create_symlink("precious", dir.path / "link");
  fs::create_symlink("/dev/full", dir.path / "device");
  fs::create_symlink("nowhere", dir.path / "dangling");
  ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  spit(dir.path / "old", "old");
  ::chmod((dir.path / "old").c_str(), 0644);
  for (const char* name : {"link", "device", "dangling", "fifo", "old", "new"}) {
    const fs::path p = dir.path / name;
    EXPECT_EQ(replaceWhole(p.string(), {"cache ", "bytes"}, 0600), "") << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << name;
    EXPECT_EQ(slurp(p), "cache bytes") << name;
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
  EXPECT_EQ(slurp(dir.path / "precious"), "keep me");
  EXPECT_FALSE(fs::exists(dir.path / "nowhere"));
  fs::create_directory(dir.path / "folder");
  EXPECT_EQ(replaceWhole((dir.path / "folder").string(), {"x"}, 0600), "Is a directory");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling", "device", "fifo", "folder", "link",
                                                   "new", "old", "precious"}));
}

}  // namespace
}  // namespace he
