#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace he {

std::string describeError(int err) {
  if (err == ELOOP) return "symlink loop";
  return std::generic_category().message(err);
}
std::string describeError(const std::error_code& ec) {
  return ec.value() == ELOOP ? "symlink loop" : ec.message();
}

namespace {
std::string tooLarge(std::uint64_t cap) {
  return "is larger than " + std::to_string(cap >> 20) + " MiB";
}
}  // namespace

CappedFile::CappedFile(const std::string& path, std::uint64_t cap) : cap_(cap) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    error_ = "cannot read: " + describeError(errno);
    return;
  }
  struct ::stat st {};
  if (::fstat(fd_, &st) != 0)
    error_ = "cannot read: " + describeError(errno);
  else if (S_ISDIR(st.st_mode))
    error_ = "is a folder, not a file";
  else if (!S_ISREG(st.st_mode) || st.st_size < 0)
    error_ = "is not a regular file";
  else if (static_cast<std::uint64_t>(st.st_size) > cap)
    error_ = tooLarge(cap);
  else
    size_ = static_cast<std::uint64_t>(st.st_size);
}

CappedFile::~CappedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t CappedFile::read(void* into, std::size_t n) {
  if (!error_.empty()) return 0;
  auto* p = static_cast<char*>(into);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd_, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error_ = "cannot read: " + describeError(errno);
      break;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

std::string readCapped(const std::string& path, std::size_t cap, std::string& out) {
  out.clear();
  CappedFile f(path, cap);
  if (!f.error().empty()) return f.error();
  // One byte past the size: a file that grew past the cap since it was opened shows it.
  out.resize(static_cast<std::size_t>(f.size()) + 1);
  std::size_t got = f.read(out.data(), out.size());
  std::string err = f.error();
  if (err.empty() && got > cap) err = tooLarge(cap);
  out.resize(err.empty() ? got : 0);
  return err;
}

namespace {

// `through`: a link is written through and what is not a regular file is written in place
// (writeWhole); else the path itself is replaced (replaceWhole).
std::string writeFile(const std::string& path, std::span<const std::string_view> parts, mode_t mode,
                      bool through) {
  std::string target = path;
  struct ::stat st {};
  bool exists = (through ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
  if (exists && S_ISDIR(st.st_mode)) return describeError(EISDIR);
  if (exists && through) {
    struct ::stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
  }
  bool inPlace = through && exists && !S_ISREG(st.st_mode);
  bool keepMode = through && exists;
  std::string temp = target;
  int fd = -1;
  if (inPlace) {
    // Not waited on: a FIFO that no one reads is a failure (ENXIO), not a hang. Once open, the
    // writes wait for a reader that reads (a pipe holds less than a screenshot).
    fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(fd);
        return describeError(e);
      }
    }
  } else {
    // A name no other file has: one left by a run that was killed (a sandbox gives every run the
    // same pid) is stepped past, not an end to writing.
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int n = 0; fd < 0 && n < 100; ++n) {
      temp = dir + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) return describeError(errno);
  int err = 0;
  for (std::string_view part : parts)
    for (size_t done = 0; done < part.size() && !err;) {
      ssize_t n = ::write(fd, part.data() + done, part.size() - done);
      if (n > 0)
        done += static_cast<size_t>(n);
      else if (n == 0)
        err = EIO;
      else if (errno != EINTR)
        err = errno;
    }
  // The new file keeps the old one's mode, and is on the disk before it takes the old one's place.
  if (!err && keepMode && !inPlace && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
  if (!err && !inPlace && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && !inPlace && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err && !inPlace) ::unlink(temp.c_str());
  return err ? describeError(err) : "";
}

}  // namespace

std::string writeWhole(const std::string& path, std::span<const std::string_view> parts,
                       mode_t mode) {
  return writeFile(path, parts, mode, true);
}

std::string replaceWhole(const std::string& path, std::span<const std::string_view> parts,
                         mode_t mode) {
  return writeFile(path, parts, mode, false);
}

}  // namespace he
