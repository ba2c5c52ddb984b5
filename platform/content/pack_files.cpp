// Reading the pack's folder and files.
#include "pack_files.h"

#include <algorithm>
#include <cerrno>

#include "../content.h"
#include "../files.h"

namespace he::pack {

bool inside(const fs::path& root, const fs::path& p) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

void PackFolder::open() {
  std::error_code ec;
  root_ = fs::canonical(dir_, ec);
  if (ec.value() == ENOENT) throw ContentError(dir_, 0, "content folder not found");
  if (ec) throw ContentError(dir_, 0, "cannot read: " + describeError(ec));
  if (!fs::is_directory(root_, ec)) throw ContentError(dir_, 0, "content folder not found");
}

// Every *.xml under the content folder, in sorted order. Links to folders are not followed (a
// folder reached through one is not part of the pack); a link that leads nowhere readable is a
// fault, except a dangling one that is no .xml.
std::vector<fs::path> PackFolder::listFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir_, fs::directory_options::none, ec), end;
  fs::path last = dir_;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    last = e.path();
    std::error_code sec;
    fs::file_status st = e.status(sec);
    bool xml = e.path().extension() == ".xml";
    std::error_code lec;
    if (e.is_symlink(lec)) links_ = true;
    if (sec && (xml || sec.value() != ENOENT))
      throw ContentError(rel(e.path()), 0, "cannot read: " + describeError(sec));
    if (!sec && xml && !fs::is_directory(st)) files.push_back(e.path());
  }
  if (ec) {
    std::error_code dec;
    fs::path where = fs::is_directory(last, dec) ? last : last.parent_path();
    throw ContentError(rel(where), 0, "cannot read the folder: " + describeError(ec));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The file a path of the pack names, resolved through links, or a fault (found as false and a
// message): missing, unreadable, or outside the content folder.
bool PackFolder::resolve(const fs::path& p, fs::path& out, std::string& why) const {
  std::error_code ec;
  if (!links_) {
    // A pack without links (the usual one): where a path leads is plain from its words, and one
    // stat tells whether it is there — no call a path component to resolve links.
    fs::path rel = p.lexically_normal().lexically_relative(lexical_);
    if (rel.empty() || p.is_absolute() != lexical_.is_absolute() || *rel.begin() == "..") {
      why = "outside the content folder";
      return false;
    }
    out = (root_ / rel).lexically_normal();
    if (!fs::exists(out, ec)) {
      why = ec && ec.value() != ENOENT ? describeError(ec) : "not found";
      return false;
    }
    return true;
  }
  out = fs::canonical(p, ec);
  if (ec) {
    why = ec.value() == ENOENT ? "not found" : describeError(ec);
    return false;
  }
  if (!inside(root_, out)) {
    why = "outside the content folder";
    return false;
  }
  return true;
}

// A path as messages show it: from the content folder's parent ("content/shell/shell.xml").
// Lexical only: the loader touches the disk just to read what it loads.
std::string PackFolder::rel(const fs::path& p) const {
  fs::path r = p.lexically_normal().lexically_relative(shownFrom_);
  return r.empty() ? p.string() : r.string();
}

}  // namespace he::pack
