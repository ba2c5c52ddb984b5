// The content pack loader: reads every *.xml under the content folder, checks it and links the
// symbols together. The first fault stops loading with its file, line and what is wrong.
#include "content.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "svg.h"
#include "text_field.h"

namespace fs = std::filesystem;

namespace he {
namespace {

// What the loader reads at most: a drawing, and a file of the pack.
constexpr size_t kMaxSvgBytes = 2u << 20;
constexpr size_t kMaxXmlBytes = 4u << 20;

// Ranges of the numbers the loader reads (positions and offsets in px).
constexpr double kMaxPosition = 1e5;
constexpr double kMaxScale = 1e3;
constexpr double kMaxRotation = 1e5;
constexpr int kMaxFrames = 100000;
constexpr double kMinStageSide = 16, kMaxStageSide = 8192;
constexpr double kMaxTextSide = 8192;
constexpr double kMaxTextSize = 1000;
// A text's length in characters, and characters times size (px, its length laid out on one line).
// As much as a text field ever lays out: a longer initial text would be cut on screen unseen.
constexpr std::uint64_t kMaxTextChars = kMaxShownChars;
constexpr double kMaxTextExtent = 100000;

// What one symbol can make: how deep its places nest (the symbol itself is level 1), and how many
// instances stand at once below it. The game's own pack stays far below both.
constexpr int kMaxNesting = 64;
constexpr std::uint64_t kMaxInstances = 100000;

std::string describe(int err) {
  if (err == ELOOP) return "symlink loop";
  return std::generic_category().message(err);
}
std::string describe(const std::error_code& ec) {
  return ec.value() == ELOOP ? "symlink loop" : ec.message();
}

// Reads a regular file of at most `cap` bytes into `out`; "" or what is wrong. Opening does not
// wait on a FIFO, and reading stops past the cap whatever the file's size claims.
std::string readCapped(const fs::path& p, size_t cap, std::string& out) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return "cannot read: " + describe(errno);
  struct ::stat st {};
  std::string err;
  if (::fstat(fd, &st) != 0) err = "cannot read: " + describe(errno);
  else if (S_ISDIR(st.st_mode)) err = "is a folder, not a file";
  else if (!S_ISREG(st.st_mode)) err = "is not a regular file";
  else if (static_cast<unsigned long long>(st.st_size) > cap) err = "is larger than " + std::to_string(cap >> 20) + " MiB";
  if (err.empty()) {
    out.assign(std::min(static_cast<size_t>(st.st_size), cap) + 1, '\0');
    size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = "cannot read: " + describe(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (err.empty() && got > cap) err = "is larger than " + std::to_string(cap >> 20) + " MiB";
    out.resize(got);
  }
  ::close(fd);
  if (!err.empty()) out.clear();
  return err;
}

// Whether `p` is `root` or lies below it (both canonical).
bool inside(const fs::path& root, const fs::path& p) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

std::string numText(double d) {
  std::ostringstream o;
  o << d;
  return o.str();
}

}  // namespace

// librsvg's check of every drawing (Drawing::check), on a few worker threads that start with the
// pack has been read (start), so that they run while the first frame is made. finish() waits for all of it
// (lending the calling thread) and throws the first fault in the order the drawings were added.
class DrawingChecks {
 public:
  DrawingChecks() = default;
  DrawingChecks(const DrawingChecks&) = delete;
  DrawingChecks& operator=(const DrawingChecks&) = delete;
  ~DrawingChecks() { stop(); }

  void add(std::shared_ptr<const Drawing> d, std::string file, int line) {
    {
      std::lock_guard lock(m_);
      items_.push_back({std::move(d), std::move(file), line, {}});
    }
    wake_.notify_one();
  }

  // The workers begin once the pack has been read: reading it is the loader's own work, and the
  // checks (malloc-heavy) would only slow it down beside it.
  void start() {
    if (!workers_.empty()) return;
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(false); });
  }

  void finish() {
    {
      std::lock_guard lock(m_);
      closed_ = true;
    }
    wake_.notify_all();
    work(true);
    stop();
    for (const auto& it : items_)
      if (!it.error.empty()) throw ContentError(it.file, it.line, it.error);
    items_.clear();
  }

 private:
  struct Item {
    std::shared_ptr<const Drawing> drawing;
    std::string file;
    int line;
    std::string error;
  };

  // Checks drawings until there are none left to take; a worker waits for more until closed.
  void work(bool caller) {
    std::unique_lock lock(m_);
    for (;;) {
      if (!caller) wake_.wait(lock, [&] { return stopping_ || closed_ || next_ < items_.size(); });
      if (stopping_ || next_ >= items_.size()) {
        if (caller || closed_ || stopping_) return;
        continue;
      }
      size_t i = next_++;
      auto d = items_[i].drawing;  // the deque may grow meanwhile: copied under the lock
      lock.unlock();
      std::string err = d->check();
      lock.lock();
      items_[i].error = std::move(err);
    }
  }

  void stop() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  size_t next_ = 0;
  bool closed_ = false, stopping_ = false;
  std::vector<std::thread> workers_;
};


Library::Library() = default;
Library::~Library() = default;

void Library::finishChecks() {
  if (auto c = std::move(checks_)) c->finish();
}

double applyEase(Ease e, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::In: return t * t;
    case Ease::Out: return 1 - (1 - t) * (1 - t);
    case Ease::InOut: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
  return t;
}

const KeyDef* LayerDef::keyAt(int frame) const {
  const KeyDef* found = nullptr;
  for (const auto& k : keys) {
    if (k.frame > frame) break;
    found = &k;
  }
  if (found && found->elements.empty()) return nullptr;
  return found;
}

const KeyDef* LayerDef::nextKey(const KeyDef* key) const {
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    if (&keys[i] == key) return &keys[i + 1];
  return nullptr;
}

int SymbolDef::frameOf(const std::string& label) const {
  for (const auto& [f, l] : labels)
    if (l == label) return f;
  return 0;
}

std::string SymbolDef::labelOn(int frame) const {
  auto it = labels.find(frame);
  return it == labels.end() ? std::string() : it->second;
}

std::string SymbolDef::labelAtOrBefore(int frame) const {
  std::string out;
  for (const auto& [f, l] : labels) {
    if (f > frame) break;
    out = l;
  }
  return out;
}

const std::vector<TableRow>* Library::table(const std::string& name) const {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

const std::string& TableRow::operator[](const std::string& name) const {
  static const std::string kNone;
  for (const auto& [k, v] : cells)
    if (k == name) return v;
  return kNone;
}

bool TableRow::has(const std::string& name) const {
  for (const auto& [k, v] : cells)
    if (k == name) return true;
  return false;
}

const SymbolDef* Library::symbol(const std::string& name) const {
  auto it = symbols_.find(name);
  return it == symbols_.end() ? nullptr : it->second.get();
}

class ContentLoader {
 public:
  ContentLoader(std::string contentDir, std::string soundDir)
      : dir_(std::move(contentDir)), soundDir_(std::move(soundDir)) {}

  std::unique_ptr<Library> load(bool deferChecks) {
    lib_ = std::make_unique<Library>();
    std::error_code ec;
    root_ = fs::canonical(dir_, ec);
    if (ec.value() == ENOENT) throw ContentError(dir_, 0, "content folder not found");
    if (ec) throw ContentError(dir_, 0, "cannot read: " + describe(ec));
    if (!fs::is_directory(root_, ec)) throw ContentError(dir_, 0, "content folder not found");
    std::vector<fs::path> files = listFiles();
    if (files.empty()) throw ContentError(dir_, 0, "no .xml files in the content folder");
    for (const auto& f : files) readFile(f);
    checks_->start();
    link();
    if (deferChecks) lib_->checks_ = std::move(checks_);  // they go on; Library::finishChecks() waits
    else checks_->finish();
    return std::move(lib_);
  }

 private:
  // Every *.xml under the content folder, in sorted order. Links to folders are not followed (a
  // folder reached through one is not part of the pack); a link that leads nowhere readable is a
  // fault, except a dangling one that is no .xml.
  std::vector<fs::path> listFiles() {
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
      if (sec && (xml || sec.value() != ENOENT)) throw ContentError(rel(e.path()), 0, "cannot read: " + describe(sec));
      if (!sec && xml && !fs::is_directory(st)) files.push_back(e.path());
    }
    if (ec) {
      std::error_code dec;
      fs::path where = fs::is_directory(last, dec) ? last : last.parent_path();
      throw ContentError(rel(where), 0, "cannot read the folder: " + describe(ec));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // The file a path of the pack names, resolved through links, or a fault (found as false and a
  // message): missing, unreadable, or outside the content folder.
  bool resolve(const fs::path& p, fs::path& out, std::string& why) {
    std::error_code ec;
    if (!links_) {
      // A pack without links (the usual one): where a path leads is plain from its words, and one
      // stat tells whether it is there — no call a path component to resolve links.
      fs::path rel = p.lexically_normal().lexically_relative(fs::path(dir_).lexically_normal());
      if (rel.empty() || p.is_absolute() != fs::path(dir_).is_absolute() || *rel.begin() == "..") {
        why = "outside the content folder";
        return false;
      }
      out = (root_ / rel).lexically_normal();
      if (!fs::exists(out, ec)) {
        why = ec && ec.value() != ENOENT ? describe(ec) : "not found";
        return false;
      }
      return true;
    }
    out = fs::canonical(p, ec);
    if (ec) {
      why = ec.value() == ENOENT ? "not found" : describe(ec);
      return false;
    }
    if (!inside(root_, out)) {
      why = "outside the content folder";
      return false;
    }
    return true;
  }

  struct Doc {
    std::string path;
    std::string text;
    std::vector<size_t> lineStarts;
    int lineOf(ptrdiff_t offset) const {
      if (offset < 0) return 0;
      auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), static_cast<size_t>(offset));
      return static_cast<int>(it - lineStarts.begin());
    }
  };

  [[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) {
    throw ContentError(doc_.path, doc_.lineOf(n.offset_debug()), what);
  }

  // A path as messages show it: from the content folder's parent ("content/shell/shell.xml").
  // Lexical only: the loader touches the disk just to read what it loads.
  std::string rel(const fs::path& p) const {
    fs::path base = fs::path(dir_).lexically_normal().parent_path();
    fs::path r = p.lexically_normal().lexically_relative(base);
    return r.empty() ? p.string() : r.string();
  }

  void allowAttrs(const pugi::xml_node& n, std::initializer_list<const char*> names) {
    for (auto a : n.attributes()) {
      bool ok = false;
      for (const char* nm : names) ok = ok || std::string(a.name()) == nm;
      if (!ok) fail(n, std::string("<") + n.name() + ">: unknown attribute \"" + a.name() + "\"");
    }
  }

  std::string req(const pugi::xml_node& n, const char* attr) {
    auto a = n.attribute(attr);
    if (!a || std::string(a.value()).empty())
      fail(n, std::string("<") + n.name() + ">: missing attribute \"" + attr + "\"");
    return a.value();
  }

  // A number from lo to hi (both included).
  double num(const pugi::xml_node& n, const char* attr, double def, double lo, double hi) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(v.c_str(), &end);
    bool overflow = errno == ERANGE && std::abs(d) > 1;
    if (v.empty() || *end != '\0' || std::isnan(d) || (std::isinf(d) && !overflow))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" is not a number: \"" + v + "\"");
    if (!(d >= lo && d <= hi))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be from " + numText(lo) + " to " +
                  numText(hi) + ", not \"" + v + "\"");
    return d;
  }

  int integer(const pugi::xml_node& n, const char* attr, int def, int lo, int hi) {
    double d = num(n, attr, def, lo, hi);
    if (d != std::floor(d))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" is not a whole number");
    return static_cast<int>(d);
  }

  bool boolean(const pugi::xml_node& n, const char* attr, bool def) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    if (v == "true") return true;
    if (v == "false") return false;
    fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be true or false");
  }

  // "x y w h": a corner within the range of positions, a size from 0 to that range.
  std::optional<Rect> rect(const pugi::xml_node& n, const char* attr) {
    auto a = n.attribute(attr);
    if (!a) return std::nullopt;
    std::istringstream in(a.value());
    Rect r;
    std::string rest;
    bool ok = (in >> r.x >> r.y >> r.w >> r.h) && !(in >> rest);
    auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    if (!ok || !within(r.x, -kMaxPosition, kMaxPosition) || !within(r.y, -kMaxPosition, kMaxPosition) ||
        !within(r.w, 0, kMaxPosition) || !within(r.h, 0, kMaxPosition))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be \"x y w h\" (x and y from " +
                  numText(-kMaxPosition) + " to " + numText(kMaxPosition) + ", w and h from 0 to " +
                  numText(kMaxPosition) + "), not \"" + a.value() + "\"");
    return r;
  }

  void readFile(const fs::path& path) {
    fs::path real;
    std::string why, text;
    if (!resolve(path, real, why)) throw ContentError(rel(path), 0, why == "not found" ? "cannot read: " + why : why);
    if (std::string err = readCapped(real, kMaxXmlBytes, text); !err.empty()) throw ContentError(rel(path), 0, err);
    doc_ = Doc{rel(path), std::move(text), {0}};
    for (size_t i = 0; i < doc_.text.size(); ++i)
      if (doc_.text[i] == '\n') doc_.lineStarts.push_back(i + 1);
    folder_ = path.parent_path();

    pugi::xml_document xml;
    auto res = xml.load_buffer(doc_.text.data(), doc_.text.size(),
                               pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!res) throw ContentError(doc_.path, doc_.lineOf(res.offset), std::string("bad XML: ") + res.description());
    auto top = xml.document_element();
    if (std::string(top.name()) != "content") fail(top, "the top element must be <content>");
    allowAttrs(top, {});
    for (auto n : top.children()) {
      if (n.type() != pugi::node_element) continue;
      std::string nm = n.name();
      if (nm == "stage") readStage(n);
      else if (nm == "symbol") readSymbol(n);
      else if (nm == "layers") readExtraLayers(n);
      else if (nm == "sound") readSound(n);
      else if (nm == "table") readTable(n);
      else fail(n, "unknown element <" + nm + ">");
    }
  }

  void readStage(const pugi::xml_node& n) {
    allowAttrs(n, {"root", "width", "height", "fps", "icon"});
    if (!stageFile_.empty()) fail(n, "a second <stage> (the first is in " + stageFile_ + ")");
    stageFile_ = doc_.path;
    stageLine_ = doc_.lineOf(n.offset_debug());
    lib_->stage_.root = req(n, "root");
    lib_->stage_.width = num(n, "width", 800, kMinStageSide, kMaxStageSide);
    lib_->stage_.height = num(n, "height", 480, kMinStageSide, kMaxStageSide);
    lib_->stage_.fps = num(n, "fps", 30, 1, 240);
    if (n.attribute("icon")) lib_->stage_.icon = loadDrawing(n, req(n, "icon"));
  }

  void readSound(const pugi::xml_node& n) {
    allowAttrs(n, {"id", "file"});
    SoundDef s{req(n, "id"), (fs::path(soundDir_) / req(n, "file")).string()};
    for (const auto& o : lib_->sounds_)
      if (o.id == s.id) fail(n, "duplicate sound \"" + s.id + "\"");
    // Sounds come from the sound folder only, as regular files.
    std::error_code ec;
    fs::path folder = fs::canonical(soundDir_, ec);
    fs::path real = ec ? fs::path() : fs::canonical(s.path, ec);
    if (ec || !fs::is_regular_file(real, ec)) fail(n, "sound \"" + s.id + "\": no file " + s.path);
    if (!inside(folder, real)) fail(n, "sound \"" + s.id + "\": " + s.path + " is outside the sound folder");
    lib_->sounds_.push_back(std::move(s));
  }

  // <table name>: rows of cells, each <row> one attribute a cell. A table is written in one file.
  void readTable(const pugi::xml_node& n) {
    allowAttrs(n, {"name"});
    const std::string name = req(n, "name");
    if (lib_->tables_.count(name)) fail(n, "duplicate table \"" + name + "\"");
    auto& rows = lib_->tables_[name];
    for (auto r : n.children()) {
      if (r.type() != pugi::node_element) continue;
      if (std::string(r.name()) != "row") fail(r, "table \"" + name + "\" holds only <row> elements");
      TableRow row;
      row.file = doc_.path;
      row.line = doc_.lineOf(r.offset_debug());
      for (auto a : r.attributes()) row.cells.emplace_back(a.name(), a.value());
      rows.push_back(std::move(row));
    }
  }

  // A drawing file: inside the content folder (links are followed and must stay inside), a regular
  // file of at most kMaxSvgBytes. One file is one drawing however often it is named.
  std::shared_ptr<Drawing> loadDrawing(const pugi::xml_node& n, const std::string& src) {
    fs::path p = folder_ / src;
    fs::path real;
    std::string why, data;
    if (!resolve(p, real, why)) {
      if (why == "not found") fail(n, "drawing \"" + src + "\" not found (" + rel(p) + ")");
      fail(n, "drawing \"" + src + "\": " + why + " (" + rel(p) + ")");
    }
    std::string key = real.string();
    if (auto it = drawings_.find(key); it != drawings_.end()) return it->second;
    if (std::string err = readCapped(real, kMaxSvgBytes, data); !err.empty())
      fail(n, "drawing \"" + src + "\": " + rel(p) + " " + err);
    try {
      auto d = Drawing::fromData(std::move(data), rel(p));
      drawings_[key] = d;
      checks_->add(d, doc_.path, doc_.lineOf(n.offset_debug()));
      return d;
    } catch (const std::runtime_error& e) {
      fail(n, e.what());
    }
  }

  std::shared_ptr<Drawing> inlineDrawing(const pugi::xml_node& n, const pugi::xml_node& svg) {
    std::ostringstream out;
    svg.print(out, "", pugi::format_raw);
    std::string text = out.str();
    if (text.size() > kMaxSvgBytes) fail(n, "the inline <svg> is larger than " + std::to_string(kMaxSvgBytes >> 20) + " MiB");
    if (text.find("xmlns=") == std::string::npos)
      text.insert(4, " xmlns=\"http://www.w3.org/2000/svg\"");
    try {
      auto d = Drawing::fromData(text, doc_.path + ":" + std::to_string(doc_.lineOf(svg.offset_debug())));
      checks_->add(d, doc_.path, doc_.lineOf(n.offset_debug()));
      return d;
    } catch (const std::runtime_error& e) {
      fail(n, e.what());
    }
  }

  Placement placement(const pugi::xml_node& n) {
    Placement p;
    p.x = num(n, "x", 0, -kMaxPosition, kMaxPosition);
    p.y = num(n, "y", 0, -kMaxPosition, kMaxPosition);
    p.scaleX = num(n, "scaleX", 1, -kMaxScale, kMaxScale);
    p.scaleY = num(n, "scaleY", 1, -kMaxScale, kMaxScale);
    p.rotation = num(n, "rotation", 0, -kMaxRotation, kMaxRotation);
    p.alpha = num(n, "alpha", 1, 0, 1);
    return p;
  }

  unsigned colour(const pugi::xml_node& n, const char* attr, unsigned def) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    if (v.size() != 7 || v[0] != '#' || v.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be #rrggbb");
    return static_cast<unsigned>(std::stoul(v.substr(1), nullptr, 16));
  }

  // A text is laid out whole, however little of it the field shows: its length, and its length at
  // its size (how far it reaches on one line), are bounded.
  void checkTextLength(const pugi::xml_node& n, const std::string& name, const TextDef& t) {
    std::uint64_t chars = 0;
    for (unsigned char ch : t.text) chars += (ch & 0xC0) != 0x80;
    if (chars > kMaxTextChars)
      fail(n, "<text> \"" + name + "\": a text holds at most " + std::to_string(kMaxTextChars) + " characters, not " +
                  std::to_string(chars));
    if (static_cast<double>(chars) * t.size > kMaxTextExtent)
      fail(n, "<text> \"" + name + "\": its characters times its size must be at most " + numText(kMaxTextExtent) +
                  " px, not " + std::to_string(chars) + " x " + numText(t.size));
  }

  ElementDef readElement(const pugi::xml_node& n, const std::string& symbol) {
    ElementDef e;
    e.file = doc_.path;
    e.line = doc_.lineOf(n.offset_debug());
    std::string nm = n.name();
    if (nm == "draw") {
      allowAttrs(n, {"src", "x", "y", "scaleX", "scaleY", "rotation", "alpha"});
      e.kind = ElementDef::Kind::Draw;
      e.at = placement(n);
      auto svg = n.child("svg");
      if (n.attribute("src") && svg) fail(n, "<draw> has both src and an inline <svg>");
      if (n.attribute("src")) e.drawing = loadDrawing(n, req(n, "src"));
      else if (svg) e.drawing = inlineDrawing(n, svg);
      else fail(n, "<draw> needs src or an inline <svg>");
    } else if (nm == "place") {
      allowAttrs(n, {"name", "symbol", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible", "mask"});
      e.kind = ElementDef::Kind::Place;
      e.name = n.attribute("name").value();
      e.symbolName = req(n, "symbol");
      e.at = placement(n);
      e.visible = boolean(n, "visible", true);
      e.mask = rect(n, "mask");
    } else if (nm == "text") {
      allowAttrs(n, {"name", "kind", "x", "y", "width", "height", "font", "size", "color", "align",
                     "bold", "restrict", "maxChars", "tabIndex", "visible", "alpha"});
      e.kind = ElementDef::Kind::Text;
      e.name = req(n, "name");
      e.at.x = num(n, "x", 0, -kMaxPosition, kMaxPosition);
      e.at.y = num(n, "y", 0, -kMaxPosition, kMaxPosition);
      e.at.alpha = num(n, "alpha", 1, 0, 1);
      e.visible = boolean(n, "visible", true);
      TextDef& t = e.text;
      t.text = n.text().get();
      std::string kind = n.attribute("kind") ? n.attribute("kind").value() : "dynamic";
      if (kind != "dynamic" && kind != "input") fail(n, "<text>: kind must be dynamic or input");
      t.input = kind == "input";
      t.width = num(n, "width", 100, 1, kMaxTextSide);
      t.height = num(n, "height", 30, 1, kMaxTextSide);
      t.font = n.attribute("font") ? n.attribute("font").value() : "Lato";
      t.size = num(n, "size", 20, 1, kMaxTextSize);
      checkTextLength(n, e.name, t);
      t.color = colour(n, "color", 0x000000);
      std::string align = n.attribute("align") ? n.attribute("align").value() : "center";
      if (align == "left") t.align = -1;
      else if (align == "center") t.align = 0;
      else if (align == "right") t.align = 1;
      else fail(n, "<text>: align must be left, center or right");
      t.bold = boolean(n, "bold", false);
      t.restrict = n.attribute("restrict").value();
      t.maxChars = integer(n, "maxChars", 0, 0, 100000);
      t.tabIndex = integer(n, "tabIndex", -1, -1, 100000);
    } else {
      fail(n, "symbol \"" + symbol + "\": unknown element <" + nm + "> in a <key>");
    }
    return e;
  }

  void readLayer(const pugi::xml_node& n, SymbolDef& s) {
    allowAttrs(n, {"name", "depth"});
    LayerDef layer;
    layer.name = n.attribute("name").value();
    layer.depth = integer(n, "depth", 0, -100000, 100000);
    layer.order = layerOrder_++;
    for (auto k : n.children()) {
      if (k.type() != pugi::node_element) continue;
      if (std::string(k.name()) != "key") fail(k, "a <layer> holds only <key> elements, not <" + std::string(k.name()) + ">");
      allowAttrs(k, {"frame", "tween", "ease"});
      KeyDef key;
      key.line = doc_.lineOf(k.offset_debug());
      if (!k.attribute("frame")) fail(k, "symbol \"" + s.name + "\": <key> needs a frame of 1 or more");
      key.frame = integer(k, "frame", 0, 1, kMaxFrames);
      if (!layer.keys.empty() && key.frame <= layer.keys.back().frame)
        fail(k, "symbol \"" + s.name + "\", layer \"" + layer.name + "\": key frame " +
                    std::to_string(key.frame) + " is not after the key before it");
      std::string tw = k.attribute("tween").value();
      if (!tw.empty() && tw != "motion" && tw != "none") fail(k, "<key>: tween must be motion or none");
      key.tween = tw == "motion";
      std::string ease = k.attribute("ease") ? k.attribute("ease").value() : "linear";
      if (ease == "linear") key.ease = Ease::Linear;
      else if (ease == "in") key.ease = Ease::In;
      else if (ease == "out") key.ease = Ease::Out;
      else if (ease == "inout") key.ease = Ease::InOut;
      else fail(k, "<key>: ease must be linear, in, out or inout");
      for (auto e : k.children())
        if (e.type() == pugi::node_element) key.elements.push_back(readElement(e, s.name));
      layer.keys.push_back(std::move(key));
    }
    s.layers.push_back(std::move(layer));
  }

  void readSymbol(const pugi::xml_node& n) {
    allowAttrs(n, {"name", "frames", "rest", "src", "mask"});
    auto s = std::make_unique<SymbolDef>();
    s->name = req(n, "name");
    s->file = doc_.path;
    s->line = doc_.lineOf(n.offset_debug());
    if (lib_->symbols_.count(s->name))
      fail(n, "duplicate symbol \"" + s->name + "\" (first in " + lib_->symbols_[s->name]->file + ":" +
                  std::to_string(lib_->symbols_[s->name]->line) + ")");
    explicitFrames_[s->name] = n.attribute("frames") ? integer(n, "frames", 1, 1, kMaxFrames) : 0;
    std::string rest = n.attribute("rest").value();
    if (!rest.empty() && rest != "stop" && rest != "play") fail(n, "<symbol>: rest must be stop or play");
    s->restStopped = rest == "stop";
    s->mask = rect(n, "mask");
    if (n.attribute("src")) {
      LayerDef layer;
      layer.order = layerOrder_++;
      KeyDef key;
      key.frame = 1;
      ElementDef e;
      e.kind = ElementDef::Kind::Draw;
      e.drawing = loadDrawing(n, req(n, "src"));
      e.file = doc_.path;
      e.line = s->line;
      key.elements.push_back(std::move(e));
      layer.keys.push_back(std::move(key));
      s->layers.push_back(std::move(layer));
    }
    for (auto c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      std::string nm = c.name();
      if (nm == "label") {
        allowAttrs(c, {"frame", "name"});
        std::string l = req(c, "name");
        if (!c.attribute("frame")) fail(c, "symbol \"" + s->name + "\": label \"" + l + "\" needs a frame of 1 or more");
        int f = integer(c, "frame", 0, 1, kMaxFrames);
        if (s->frameOf(l)) fail(c, "symbol \"" + s->name + "\": duplicate label \"" + l + "\"");
        if (s->labels.count(f)) fail(c, "symbol \"" + s->name + "\": frame " + std::to_string(f) + " already has a label");
        s->labels[f] = l;
      } else if (nm == "layer") {
        readLayer(c, *s);
      } else {
        fail(c, "symbol \"" + s->name + "\": unknown element <" + nm + ">");
      }
    }
    lib_->symbols_[s->name] = std::move(s);
  }

  void readExtraLayers(const pugi::xml_node& n) {
    allowAttrs(n, {"symbol"});
    pending_.push_back({req(n, "symbol"), doc_.path, doc_.lineOf(n.offset_debug()), {}});
    SymbolDef tmp;
    tmp.name = pending_.back().symbol;
    for (auto c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      if (std::string(c.name()) != "layer") fail(c, "<layers> holds only <layer> elements");
      readLayer(c, tmp);
    }
    pending_.back().layers = std::move(tmp.layers);
  }

  void link() {
    if (stageFile_.empty()) throw ContentError(dir_, 0, "no <stage> element in the content pack");
    for (auto& p : pending_) {
      auto it = lib_->symbols_.find(p.symbol);
      if (it == lib_->symbols_.end())
        throw ContentError(p.file, p.line, "<layers> for unknown symbol \"" + p.symbol + "\"");
      for (auto& l : p.layers) it->second->layers.push_back(std::move(l));
    }
    for (auto& [name, s] : lib_->symbols_) {
      std::stable_sort(s->layers.begin(), s->layers.end(), [](const LayerDef& a, const LayerDef& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
      });
      int last = 1;
      for (const auto& [f, l] : s->labels) last = std::max(last, f);
      for (const auto& layer : s->layers)
        for (const auto& k : layer.keys) last = std::max(last, k.frame);
      int given = explicitFrames_[name];
      if (given) {
        if (given < last)
          throw ContentError(s->file, s->line, "symbol \"" + name + "\" has " + std::to_string(given) +
                                                   " frames but a key or label on frame " + std::to_string(last));
        s->frames = given;
      } else {
        s->frames = last;
      }
      for (auto& layer : s->layers)
        for (auto& k : layer.keys)
          for (auto& e : k.elements) {
            if (e.kind != ElementDef::Kind::Place) continue;
            e.symbol = lib_->symbol(e.symbolName);
            if (!e.symbol)
              throw ContentError(e.file, e.line, "symbol \"" + name + "\": no symbol \"" + e.symbolName +
                                                     "\" (placed as \"" + e.name + "\")");
          }
    }
    lib_->root_ = lib_->symbol(lib_->stage_.root);
    if (!lib_->root_) throw ContentError(stageFile_, stageLine_, "<stage>: no root symbol \"" + lib_->stage_.root + "\"");
    checkNesting();
  }

  // What one symbol makes when it is placed, found by walking the symbols below it.
  struct Made {
    int state = 0;      // 0 not seen, 1 on the walk's path, 2 done
    int depth = 1;      // levels of instances: the symbol's own, then the deepest place below it
    std::uint64_t instances = 1;  // the most that stand at once: itself, its drawings, texts and places
  };

  // A symbol that contains itself (directly or deeper) would never finish constructing; one that
  // nests too deep or makes too many instances would exhaust the stack or the memory. Every
  // symbol is checked, placed or not (code can make any of them). The walk keeps its path in a
  // vector, not on the call stack: the pack decides how deep it goes.
  void checkNesting() {
    std::map<const SymbolDef*, Made> made;
    struct Step {
      const SymbolDef* s;
      std::vector<const ElementDef*> places;
      size_t next = 0;
    };
    auto placesOf = [](const SymbolDef* s) {
      std::vector<const ElementDef*> out;
      for (const auto& layer : s->layers)
        for (const auto& k : layer.keys)
          for (const auto& e : k.elements)
            if (e.kind == ElementDef::Kind::Place) out.push_back(&e);
      return out;
    };
    for (auto& [name, top] : lib_->symbols_) {
      if (made[top.get()].state) continue;
      std::vector<Step> path;
      made[top.get()].state = 1;
      path.push_back({top.get(), placesOf(top.get())});
      while (!path.empty()) {
        Step& at = path.back();
        if (at.next < at.places.size()) {
          const ElementDef& e = *at.places[at.next++];
          Made& r = made[e.symbol];
          if (r.state == 1)
            throw ContentError(e.file, e.line, "symbol \"" + at.s->name + "\" places \"" + e.symbol->name +
                                                   "\", which contains \"" + at.s->name + "\" again");
          if (r.state == 0) {
            r.state = 1;
            path.push_back({e.symbol, placesOf(e.symbol)});
          }
          continue;
        }
        finish(at.s, made);
        path.pop_back();
      }
    }
  }

  // A symbol whose places are all done: its depth and instances, within the limits.
  void finish(const SymbolDef* s, std::map<const SymbolDef*, Made>& made) {
    Made& r = made[s];
    r.state = 2;
    const ElementDef* deepest = nullptr;
    // Each layer shows one key at a time: the largest key of every layer stands at once at most.
    // Counts stop just past the limit, so they cannot overflow.
    std::uint64_t total = 1;
    for (const auto& layer : s->layers) {
      std::uint64_t most = 0;
      for (const auto& k : layer.keys) {
        std::uint64_t n = 0;
        for (const auto& e : k.elements) {
          if (e.kind != ElementDef::Kind::Place) {
            ++n;
            continue;
          }
          const Made& c = made[e.symbol];
          n = std::min(n + c.instances, kMaxInstances + 1);
          if (c.depth + 1 > r.depth) {
            r.depth = c.depth + 1;
            deepest = &e;
          }
        }
        most = std::max(most, n);
      }
      total = std::min(total + most, kMaxInstances + 1);
    }
    r.instances = total;
    if (r.depth > kMaxNesting)
      throw ContentError(deepest->file, deepest->line,
                         "symbol \"" + s->name + "\" places \"" + deepest->symbol->name + "\": symbols nest more than " +
                             std::to_string(kMaxNesting) + " levels deep");
    if (r.instances > kMaxInstances)
      throw ContentError(s->file, s->line,
                         "symbol \"" + s->name + "\" makes more than " + std::to_string(kMaxInstances) +
                             " instances (of symbols, drawings and texts) at once");
  }

  struct PendingLayers {
    std::string symbol, file;
    int line;
    std::vector<LayerDef> layers;
  };

  std::string dir_, soundDir_;
  fs::path root_;  // the content folder, resolved
  bool links_ = false;  // the pack holds a symbolic link somewhere: paths are resolved through them
  std::unique_ptr<Library> lib_;
  Doc doc_;
  fs::path folder_;
  std::string stageFile_;
  int stageLine_ = 0;
  int layerOrder_ = 0;
  std::map<std::string, int> explicitFrames_;
  std::map<std::string, std::shared_ptr<Drawing>> drawings_;  // by resolved path
  std::unique_ptr<DrawingChecks> checks_ = std::make_unique<DrawingChecks>();  // last: its workers stop first
  std::vector<PendingLayers> pending_;
};

std::unique_ptr<Library> loadContent(const std::string& contentDir, const std::string& soundDir,
                                     bool deferDrawingChecks) {
  return ContentLoader(contentDir, soundDir).load(deferDrawingChecks);
}

}  // namespace he
