// Internal to the loader: the pack's folder and files as the loader reads them. Nothing outside
// the folder is read, links included; no file larger than its cap; no FIFO or device waited on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace he::pack {

namespace fs = std::filesystem;

// Whether `p` is `root` or lies below it (both canonical).
bool inside(const fs::path& root, const fs::path& p);

class PackFolder {
 public:
  explicit PackFolder(std::string dir)
      : dir_(std::move(dir)),
        lexical_(fs::path(dir_).lexically_normal()),
        shownFrom_(lexical_.parent_path()) {}
  // Resolves the folder; throws ContentError when it is missing or unreadable.
  void open();
  const std::string& dir() const { return dir_; }
  // Every *.xml under the folder, in sorted order (ContentError for one that cannot be read).
  std::vector<fs::path> listFiles();
  // The file a path of the pack names (found), or why not: missing, unreadable, outside.
  bool resolve(const fs::path& p, fs::path& out, std::string& why) const;
  // A path as messages show it, from the folder's parent ("content/shell/shell.xml").
  std::string rel(const fs::path& p) const;

 private:
  std::string dir_;
  fs::path lexical_;  // the folder as named, normalised (once: every drawing's path is taken apart
                      // against it)
  fs::path shownFrom_;  // its parent, which messages show paths from
  fs::path root_;       // the folder, resolved
  bool links_ = false;  // the pack holds a symbolic link somewhere: paths are resolved through them
};

}  // namespace he::pack
