// Whole files, read and written the one way the runtime does it: the pack's files, the user's
// cache, screenshots.
//   - Reading opens without waiting (a FIFO or a device is not waited on), takes only a regular
//     file, and never more than a cap, whatever the file's size claims.
//   - Writing leaves no part of a file behind and keeps what stood at the path until the new
//     file is complete and on the disk: the bytes go into a new file beside it (stepping past a
//     name a killed run left), which is synced and then renamed over the path.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace he {

// An errno or error code as messages say it ("symlink loop" for ELOOP).
std::string describeError(int err);
std::string describeError(const std::error_code& ec);

// A regular file of at most `cap` bytes, open for reading from its start.
class CappedFile {
 public:
  CappedFile(const std::string& path, std::uint64_t cap);
  ~CappedFile();
  CappedFile(const CappedFile&) = delete;
  CappedFile& operator=(const CappedFile&) = delete;

  // "" while all is well, else what is wrong: "cannot read: …", "is a folder, not a file", "is
  // not a regular file", "is larger than N MiB".
  const std::string& error() const { return error_; }
  // Its size when it was opened.
  std::uint64_t size() const { return size_; }
  // Reads up to `n` bytes into `into`: fewer only at the file's end or on a failure (error()).
  std::size_t read(void* into, std::size_t n);

 private:
  int fd_ = -1;
  std::uint64_t cap_ = 0, size_ = 0;
  std::string error_;
};

// Reads the regular file at `path`, at most `cap` bytes, into `out`: "" or what is wrong (as
// CappedFile says it; `out` is then empty). A file that grew past the cap since it was opened is
// too large as well.
std::string readCapped(const std::string& path, std::size_t cap, std::string& out);

// Writes `parts`, one after another, as the file at `path`: "" or what went wrong. Whatever stood
// there stays until the new file replaces it whole; a failure leaves no new file behind. A file
// replaced keeps its mode; a new one gets `mode` (less the umask). A link is written through, and
// a path that names no regular file (a device, a pipe) is written in place: its opening never
// waits (a FIFO no one reads fails), the writing does, for a reader that is slow.
std::string writeWhole(const std::string& path, std::span<const std::string_view> parts,
                       mode_t mode = 0666);
inline std::string writeWhole(const std::string& path,
                              std::initializer_list<std::string_view> parts, mode_t mode = 0666) {
  return writeWhole(path, std::span(parts.begin(), parts.size()), mode);
}

// The same for a folder anyone may write (the user's cache): the path itself is replaced by the
// new file, of `mode` (less the umask), whatever stood there. A link is replaced, not written
// through, and a FIFO or a device's name is replaced too: what it named is never written.
std::string replaceWhole(const std::string& path, std::span<const std::string_view> parts,
                         mode_t mode);
inline std::string replaceWhole(const std::string& path,
                                std::initializer_list<std::string_view> parts, mode_t mode) {
  return replaceWhole(path, std::span(parts.begin(), parts.size()), mode);
}

}  // namespace he
