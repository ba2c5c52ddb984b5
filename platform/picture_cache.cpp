#include "picture_cache.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <link.h>
#include <pango/pango.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "content_hash.h"
#include "files.h"

namespace he {
namespace {

namespace fs = std::filesystem;

// Which file `path` is, and which version of it: its device, inode, size and time of change
// (a file replaced or rewritten is another); nothing when it is not there.
void addFile(ContentHash& h, const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return;
  h.add(static_cast<std::uint64_t>(st.st_dev))
      .add(static_cast<std::uint64_t>(st.st_ino))
      .add(static_cast<std::uint64_t>(st.st_size))
      .add(static_cast<std::uint64_t>(st.st_mtim.tv_sec))
      .add(static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
}

// The files of librsvg and of libxml2 (which parses for it) as this process has them loaded: a
// distribution's fix to either keeps its version numbers, and may accept or draw otherwise.
void addLibraryFiles(ContentHash& h) {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* into) {
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        const std::string_view name = path.substr(path.rfind('/') + 1);  // no '/': all of it
        if (name.rfind("librsvg-2.so", 0) != 0 && name.rfind("libxml2.so", 0) != 0) return 0;
        auto& hash = *static_cast<ContentHash*>(into);
        hash.add(name);
        addFile(hash, info->dlpi_name);
        return 0;
      },
      &h);
}

// This very program: a new build of it may draw differently, and checks differently; and the
// librsvg it draws and checks with, by its version and its files.
void addProgram(ContentHash& h) {
  addFile(h, "/proc/self/exe");
  h.add(static_cast<std::uint64_t>(rsvg_major_version * 1000000 + rsvg_minor_version * 1000 +
                                   rsvg_micro_version));
  addLibraryFiles(h);
}

// What the pictures are drawn with: the program and librsvg, cairo, pango and fontconfig; the
// fonts fontconfig finds (a drawing's text is set in them): each font's file, face and
// revision; and fontconfig's configuration (its aliases, hinting and antialiasing): every file of
// it fontconfig read, a user's own among them.
std::uint64_t drawnBy() {
  ContentHash h;
  addProgram(h);
  h.add(static_cast<std::uint64_t>(cairo_version()))
      .add(static_cast<std::uint64_t>(pango_version()));
  h.add(static_cast<std::uint64_t>(FcGetVersion()));
  if (FcStrList* files = FcConfigGetConfigFiles(nullptr)) {
    while (FcChar8* file = FcStrListNext(files)) {
      h.add(reinterpret_cast<const char*>(file));
      addFile(h, reinterpret_cast<const char*>(file));
    }
    FcStrListDone(files);
  }
  if (FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetSystem)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      int index = 0, revision = 0;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
        h.add(reinterpret_cast<const char*>(file));
      if (FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) == FcResultMatch)
        h.add(static_cast<std::uint64_t>(index));
      if (FcPatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &revision) == FcResultMatch)
        h.add(static_cast<std::uint64_t>(revision));
    }
  }
  return h.value();
}

std::string_view bytesOf(const void* data, std::size_t n) {
  return {static_cast<const char*>(data), n};
}

// The cache's folder, made when missing: false when it cannot be. Its files are the user's alone.
bool madeFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return !ec;
}
constexpr mode_t kFileMode = 0600;

// The file: a header, then each picture's header and its straight RGBA rows. Numbers are in this
// machine's own order (the file never leaves it; another order fails the magic). `body` is the
// hash of all that follows the header: a file damaged anywhere is passed over.
constexpr char kMagic[8] = {'H', 'E', 'P', 'I', 'C', 'S', '0', '1'};
struct FileHeader {
  char magic[8];
  std::uint64_t pack, drawnBy, body;
  std::uint32_t width, height, count, zero;
};
struct PictureHeader {
  std::uint64_t drawing;
  std::int32_t pw, ph, cx, cy, cw, ch;
  std::uint32_t width, height;
};
static_assert(sizeof(FileHeader) == 48 && sizeof(PictureHeader) == 40);

constexpr int kMostSide = 16384;

}  // namespace

std::string cacheFolder(bool headless) {
  if (const char* dir = std::getenv("HE_CACHE_DIR")) return dir;
  if (headless) return "";
  // As the XDG base directories have it, a relative XDG_CACHE_HOME is ignored.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/house-escape";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.cache/house-escape";
  return "";
}

StartPictures::StartPictures(std::string folder, std::uint64_t packHash)
    : folder_(std::move(folder)), pack_(packHash), drawnBy_(drawnBy()) {}

std::string StartPictures::path(int w, int h) const {
  return folder_ + "/start-" + std::to_string(w) + "x" + std::to_string(h) + ".pictures";
}

std::vector<StartPicture> StartPictures::read(int w, int h) const {
  if (folder_.empty()) return {};
  // Read straight into the pictures: a frame's pictures are a few MiB.
  CappedFile file(path(w, h),
                  kMostBytes + sizeof(FileHeader) + kMostPictures * sizeof(PictureHeader));
  if (!file.error().empty()) return {};
  std::uint64_t left = file.size();
  auto take = [&](void* into, std::size_t n) {
    if (left < n) return false;
    left -= n;
    return file.read(into, n) == n;
  };
  FileHeader fh;
  if (!take(&fh, sizeof fh)) return {};
  if (std::memcmp(fh.magic, kMagic, sizeof kMagic) != 0 || fh.pack != pack_ ||
      fh.drawnBy != drawnBy_ || fh.width != static_cast<std::uint32_t>(w) ||
      fh.height != static_cast<std::uint32_t>(h) || fh.count == 0 || fh.count > kMostPictures ||
      fh.zero != 0)
    return {};
  std::vector<StartPicture> out;
  out.reserve(fh.count);
  ContentHash body;
  for (std::uint32_t i = 0; i < fh.count; ++i) {
    PictureHeader ph;
    if (!take(&ph, sizeof ph)) return {};
    body.add(&ph, sizeof ph);
    bool cropped = ph.cw > 0;
    auto side = [](std::int64_t v) { return v >= 1 && v <= kMostSide; };
    if (!side(ph.pw) || !side(ph.ph) || !side(ph.width) || !side(ph.height)) return {};
    if (cropped) {
      if (ph.cx < 0 || ph.cy < 0 || ph.ch <= 0 ||
          ph.cx + static_cast<std::int64_t>(ph.cw) > ph.pw ||
          ph.cy + static_cast<std::int64_t>(ph.ch) > ph.ph ||
          ph.width != static_cast<std::uint32_t>(ph.cw) ||
          ph.height != static_cast<std::uint32_t>(ph.ch))
        return {};
    } else if (ph.cx != 0 || ph.cy != 0 || ph.cw != 0 || ph.ch != 0 ||
               ph.width != static_cast<std::uint32_t>(ph.pw) ||
               ph.height != static_cast<std::uint32_t>(ph.ph)) {
      return {};
    }
    std::size_t bytes = static_cast<std::size_t>(ph.width) * ph.height * 4;
    if (left < bytes) return {};  // before making room for them
    StartPicture p;
    p.drawing = ph.drawing;
    p.pw = ph.pw;
    p.ph = ph.ph;
    if (cropped) p.crop = {ph.cx, ph.cy, ph.cw, ph.ch};
    p.raster.width = static_cast<int>(ph.width);
    p.raster.height = static_cast<int>(ph.height);
    p.raster.rgba.resize(bytes);
    if (!take(p.raster.rgba.data(), bytes)) return {};
    body.add(p.raster.rgba.data(), bytes);
    out.push_back(std::move(p));
  }
  if (left != 0 || body.value() != fh.body) return {};  // longer than it says, or damaged
  return out;
}

bool StartPictures::write(int w, int h, const std::vector<StartPicture>& pictures) const {
  if (folder_.empty() || pictures.empty() || pictures.size() > kMostPictures) return false;
  FileHeader fh{};
  std::memcpy(fh.magic, kMagic, sizeof kMagic);
  fh.pack = pack_;
  fh.drawnBy = drawnBy_;
  fh.width = static_cast<std::uint32_t>(w);
  fh.height = static_cast<std::uint32_t>(h);
  fh.count = static_cast<std::uint32_t>(pictures.size());
  std::vector<PictureHeader> heads(pictures.size());
  std::vector<std::string_view> parts{bytesOf(&fh, sizeof fh)};
  std::uint64_t total = 0;
  ContentHash body;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const StartPicture& p = pictures[i];
    const Raster& r = p.raster;
    if (r.width <= 0 || r.height <= 0 ||
        r.rgba.size() != static_cast<std::size_t>(r.width) * r.height * 4)
      return false;
    heads[i] = {p.drawing,
                p.pw,
                p.ph,
                p.crop.x,
                p.crop.y,
                p.crop.w,
                p.crop.h,
                static_cast<std::uint32_t>(r.width),
                static_cast<std::uint32_t>(r.height)};
    if (p.crop.w <= 0) heads[i].cx = heads[i].cy = heads[i].cw = heads[i].ch = 0;
    total += r.rgba.size();
    body.add(&heads[i], sizeof heads[i]).add(r.rgba.data(), r.rgba.size());
    parts.push_back(bytesOf(&heads[i], sizeof heads[i]));
    parts.push_back(bytesOf(r.rgba.data(), r.rgba.size()));
  }
  if (total > kMostBytes) return false;
  fh.body = body.value();
  return madeFolder(folder_) && replaceWhole(path(w, h), parts, kFileMode).empty();
}

namespace {

// The file holds one line a pack: the hash of the pack and of what checked it, in hex.
class PackMemoFile final : public PackMemo {
 public:
  explicit PackMemoFile(std::string folder) : folder_(std::move(folder)) {
    ContentHash h;
    addProgram(h);
    checker_ = h.value();
  }

  bool seen(std::uint64_t packHash) override {
    std::lock_guard lock(m_);
    std::string want = line(packHash);
    for (const auto& l : lines())
      if (l == want) return true;
    return false;
  }

  void passed(std::uint64_t packHash) override {
    std::lock_guard lock(m_);
    std::string want = line(packHash);
    std::vector<std::string> keep{want};
    for (const auto& l : lines())
      if (l != want && keep.size() < kKept) keep.push_back(l);
    std::string text;
    for (const auto& l : keep) text += l + "\n";
    if (madeFolder(folder_)) replaceWhole(file(), {text}, kFileMode);
  }

  bool sizeOf(std::uint64_t drawing, Rect& bounds, bool& hasText) override {
    std::lock_guard lock(m_);
    if (!sizesRead_) readSizes();
    auto it = sizes_.find(drawing);
    if (it == sizes_.end()) return false;
    bounds = {it->second.x, it->second.y, it->second.w, it->second.h};
    hasText = it->second.text != 0;
    return true;
  }

  void sized(const std::vector<std::shared_ptr<const Drawing>>& drawings) override {
    std::lock_guard lock(m_);
    if (drawings.size() > kMostSizes) return;
    SizesHeader h{};
    std::memcpy(h.magic, kSizesMagic, sizeof kSizesMagic);
    h.checker = checker_;
    h.count = static_cast<std::uint32_t>(drawings.size());
    std::vector<SizeEntry> entries;
    for (const auto& d : drawings) {
      const Rect& b = d->bounds();
      entries.push_back({d->contentHash(), b.x, b.y, b.w, b.h, d->hasText() ? 1u : 0u, 0u});
    }
    if (madeFolder(folder_))
      replaceWhole(
          folder_ + "/drawing-sizes",
          {bytesOf(&h, sizeof h), bytesOf(entries.data(), entries.size() * sizeof(SizeEntry))},
          kFileMode);
  }

 private:
  // The sizes' file: a header, then one entry a drawing.
  static constexpr char kSizesMagic[8] = {'H', 'E', 'S', 'I', 'Z', 'E', '0', '1'};
  static constexpr std::size_t kMostSizes = 1 << 16;
  struct SizesHeader {
    char magic[8];
    std::uint64_t checker;
    std::uint32_t count, zero;
  };
  struct SizeEntry {
    std::uint64_t hash;
    double x, y, w, h;
    std::uint32_t text, zero;
  };
  static_assert(sizeof(SizesHeader) == 24 && sizeof(SizeEntry) == 48);

  // Every entry must be a size the loader could have read, or none is taken.
  void readSizes() {
    sizesRead_ = true;
    std::string data;
    if (!readCapped(folder_ + "/drawing-sizes",
                    sizeof(SizesHeader) + kMostSizes * sizeof(SizeEntry), data)
             .empty())
      return;
    SizesHeader h;
    if (data.size() < sizeof h) return;
    std::memcpy(&h, data.data(), sizeof h);
    if (std::memcmp(h.magic, kSizesMagic, sizeof kSizesMagic) != 0 || h.checker != checker_ ||
        h.zero != 0 || h.count > kMostSizes ||
        data.size() != sizeof h + h.count * sizeof(SizeEntry))
      return;
    std::unordered_map<std::uint64_t, SizeEntry> sizes;
    for (std::uint32_t i = 0; i < h.count; ++i) {
      SizeEntry e;
      std::memcpy(&e, data.data() + sizeof h + i * sizeof e, sizeof e);
      auto within = [](double v, double most) { return std::isfinite(v) && std::abs(v) <= most; };
      if (!within(e.x, Drawing::kMaxOffset) || !within(e.y, Drawing::kMaxOffset) ||
          !within(e.w, Drawing::kMaxSide) || !within(e.h, Drawing::kMaxSide) || !(e.w > 0) ||
          !(e.h > 0) || e.text > 1 || e.zero != 0)
        return;
      sizes[e.hash] = e;
    }
    sizes_.swap(sizes);
  }

  static constexpr std::size_t kKept = 8;
  std::string file() const { return folder_ + "/checked-packs"; }
  std::string line(std::uint64_t packHash) const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(packHash),
                  static_cast<unsigned long long>(checker_));
    return buf;
  }
  std::vector<std::string> lines() const {
    std::string text;
    std::vector<std::string> out;
    if (!readCapped(file(), 4096, text).empty()) return out;
    std::size_t at = 0;
    while (at < text.size() && out.size() < kKept) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) break;  // a line without its end was cut short
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }

  std::mutex m_;
  std::string folder_;
  std::uint64_t checker_ = 0;
  bool sizesRead_ = false;
  std::unordered_map<std::uint64_t, SizeEntry> sizes_;
};

}  // namespace

std::shared_ptr<PackMemo> packMemoIn(std::string folder) {
  if (folder.empty()) return nullptr;
  return std::make_shared<PackMemoFile>(std::move(folder));
}

}  // namespace he
