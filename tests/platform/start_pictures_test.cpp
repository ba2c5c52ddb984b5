// The start screen's pictures kept between runs (platform/picture_cache.h). A first frame drawn
// from the cache is the frame drawn without it; a cache file is outside input, and one that is
// damaged, cut short, hostile, of another size or another pack, or that cannot be read or
// written, is passed over: the frame is drawn as if there were none, and nothing crashes.
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture_cache.h"
#include "platform/renderer.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_files.h"

namespace he {
namespace {

namespace fs = std::filesystem;
using runtime_test::Runtime;

using test_files::slurp;
using test_files::spit;

// A folder of the test's own, gone after.
struct Folder : test_files::TempFolder {
  explicit Folder(const std::string& name) : TempFolder("he_start_pictures", name) {}
};

// The first frame of the "events" fixture as a host draws it: prepared (with the cache, when
// given one), drawn, and then kept for the next start. Its pixels.
std::vector<std::uint8_t> firstFrame(const std::string& cache) {
  Runtime rt("events");
  rt.start();
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surf);
  std::vector<std::uint8_t> px;
  {
    Renderer r(sdl);
    if (!cache.empty())
      r.useStartPictures(std::make_unique<StartPictures>(cache, rt.stage().library().packHash()));
    r.prepare(rt.stage());
    r.draw(rt.stage());
    r.keepStartPictures();
    const auto* p = static_cast<const std::uint8_t*>(surf->pixels);
    px.assign(p, p + static_cast<std::size_t>(surf->pitch) * surf->h);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surf);
  return px;
}

std::uint64_t eventsPackHash() {
  Runtime rt("events");
  return rt.stage().library().packHash();
}

TEST(StartPictures, AFrameFromTheCacheIsTheFrameDrawnWithoutIt) {
  Folder dir("same");
  const auto drawn = firstFrame("");
  const auto missed = firstFrame(dir.path.string());
  StartPictures cache(dir.path.string(), eventsPackHash());
  ASSERT_TRUE(fs::exists(cache.path(800, 480)))
      << "a first frame drawn without the cache keeps its pictures";
  EXPECT_EQ(missed, drawn);
  const auto kept = cache.read(800, 480);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(firstFrame(dir.path.string()), drawn) << "the frame from the cache";

  // The frame drawn from the cache is the cache's: pictures changed in it (a file this build
  // wrote, whole) show changed.
  auto changed = kept;
  for (auto& p : changed)
    for (std::size_t i = 0; i < p.raster.rgba.size(); i += 4) p.raster.rgba[i] ^= 0x80;
  ASSERT_TRUE(cache.write(800, 480, changed));
  EXPECT_NE(firstFrame(dir.path.string()), drawn) << "the frame did not come from the cache";
}

// Each way a file can be wrong, applied to a good one: read() gives nothing, and the first frame
// is drawn as without a cache (and the file is then written anew, good).
TEST(StartPictures, ADamagedOrHostileFileIsPassedOver) {
  Folder dir("damaged");
  const auto drawn = firstFrame("");
  firstFrame(dir.path.string());
  StartPictures cache(dir.path.string(), eventsPackHash());
  const fs::path file = cache.path(800, 480);
  const std::string good = slurp(file);
  ASSERT_GT(good.size(), 48u + 40u);
  auto set32 = [](std::string s, std::size_t at, std::uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  auto flip = [](std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x01);
    return s;
  };
  struct Damage {
    const char* what;
    std::string bytes;
  };
  // The file's header is 48 bytes (magic, pack, build, body hash, width, height, count, 0), each
  // picture's 40 (drawing, pw, ph, crop x y w h, width, height) before its pixels.
  const std::vector<Damage> damages = {
      {"empty", ""},
      {"cut inside the header", good.substr(0, 20)},
      {"only the header", good.substr(0, 48)},
      {"cut inside a picture's header", good.substr(0, 60)},
      {"cut inside the pixels", good.substr(0, good.size() / 2)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + "x"},
      {"another magic", flip(good, 0)},
      {"another pack", flip(good, 8)},
      {"another build or fonts", flip(good, 16)},
      {"a pixel changed", flip(good, good.size() - 3)},
      {"a picture's size changed", flip(good, 48 + 8)},
      {"no pictures", set32(good, 40, 0)},
      {"four billion pictures", set32(good, 40, 0xffffffffu)},
      {"a picture two billion pixels wide", set32(good, 48 + 32, 0x7fffffffu)},
      {"a picture as wide as it may be", set32(good, 48 + 32, 16384)},
      {"a picture cropped outside itself", set32(set32(good, 48 + 16, 0x7fffffffu), 48 + 24, 5)},
      {"a picture of negative size", set32(good, 48 + 8, 0x80000000u)},
      {"the last field not 0", set32(good, 44, 1)},
      {"another file altogether", std::string(4096, '\xff')},
  };
  for (const auto& d : damages) {
    spit(file, d.bytes);
    EXPECT_TRUE(cache.read(800, 480).empty()) << d.what;
  }
  for (const auto& d : {damages[4], damages[10], damages[13]}) {
    spit(file, d.bytes);
    EXPECT_EQ(firstFrame(dir.path.string()), drawn) << d.what;
    EXPECT_EQ(slurp(file), good) << d.what << ": the frame's pictures are kept again";
  }
}

TEST(StartPictures, AnotherSizeOrAnotherPackMisses) {
  Folder dir("others");
  firstFrame(dir.path.string());
  const std::uint64_t pack = eventsPackHash();
  EXPECT_FALSE(StartPictures(dir.path.string(), pack).read(800, 480).empty());
  EXPECT_TRUE(StartPictures(dir.path.string(), pack).read(801, 480).empty());
  EXPECT_TRUE(StartPictures(dir.path.string(), pack).read(480, 800).empty());
  EXPECT_TRUE(StartPictures(dir.path.string(), pack + 1).read(800, 480).empty());
  // The file of one size is not another's, even renamed to be.
  fs::rename(StartPictures(dir.path.string(), pack).path(800, 480),
             StartPictures(dir.path.string(), pack).path(801, 480));
  EXPECT_TRUE(StartPictures(dir.path.string(), pack).read(801, 480).empty());
}

// Pictures drawn under one configuration of fontconfig are not another's, whose fonts are the
// same: one with a file more (a user's own turning antialiasing off) misses, and so does that one
// with the file changed (hinting turned off too).
TEST(StartPictures, AnotherFontConfigurationMisses) {
  Folder dir("fonts");
  const std::string folder = dir.path.string();
  const fs::path extra = dir.path / "mine.conf";
  FcConfig* before = FcConfigReference(nullptr);  // the test's own, put back after
  auto configure = [&](bool withMine) {           // the system's configuration, then mine.conf
    FcConfig* c = FcConfigCreate();
    EXPECT_TRUE(FcConfigParseAndLoad(c, nullptr, FcTrue));
    if (withMine) {
      EXPECT_TRUE(FcConfigParseAndLoad(c, reinterpret_cast<const FcChar8*>(extra.c_str()), FcTrue));
    }
    EXPECT_TRUE(FcConfigBuildFonts(c));
    EXPECT_TRUE(FcConfigSetCurrent(c));
    FcConfigDestroy(c);  // the current configuration holds it
  };
  auto mine = [&](const std::string& edits) {
    spit(extra,
         "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         "<fontconfig><match target=\"font\">" +
             edits + "</match></fontconfig>\n");
  };
  const std::uint64_t pack = eventsPackHash();
  auto kept = [&] { return !StartPictures(folder, pack).read(800, 480).empty(); };

  configure(false);
  firstFrame(folder);
  EXPECT_TRUE(kept());
  fs::create_directories(dir.path);
  mine("<edit name=\"antialias\" mode=\"assign\"><bool>false</bool></edit>");
  configure(true);
  EXPECT_FALSE(kept()) << "drawn before mine.conf";
  firstFrame(folder);
  EXPECT_TRUE(kept());
  mine(
      "<edit name=\"antialias\" mode=\"assign\"><bool>false</bool></edit>"
      "<edit name=\"hinting\" mode=\"assign\"><bool>false</bool></edit>");
  configure(true);
  EXPECT_FALSE(kept()) << "drawn before mine.conf changed";

  EXPECT_TRUE(FcConfigSetCurrent(before));
  FcConfigDestroy(before);
}

// A changed pack has another hash, whichever of its files changed; the same files have the same.
TEST(StartPictures, APackChangedAnywhereHasAnotherHash) {
  Folder dir("pack");
  fs::create_directories(dir.path);
  fs::copy(runtime_test::dataDir("events"), dir.path / "events", fs::copy_options::recursive);
  const std::string pack = (dir.path / "events").string();
  auto hash = [&] { return loadContent(pack, pack)->packHash(); };
  const std::uint64_t first = hash();
  EXPECT_EQ(hash(), first);
  const std::string xml = slurp(dir.path / "events/events.xml"),
                    box = slurp(dir.path / "events/box.svg");
  std::string changedXml = xml;
  changedXml.insert(changedXml.rfind("</content>"), " ");
  spit(dir.path / "events/events.xml", changedXml);
  EXPECT_NE(hash(), first) << "a space added to the XML";
  spit(dir.path / "events/events.xml", xml);
  std::string changedBox = box;
  changedBox.insert(changedBox.rfind("</svg>"), "<!-- -->");
  spit(dir.path / "events/box.svg", changedBox);
  EXPECT_NE(hash(), first) << "a comment added to a drawing";
  spit(dir.path / "events/box.svg", box);
  EXPECT_EQ(hash(), first) << "put back as it was";
}

// The drawings' sizes kept between runs: a drawing of the same bytes takes its size from the
// memo (a size the memo makes up shows it was taken) unless it says otherwise of the drawing's
// text, a load that read sizes tells them all, and a damaged or hostile file is passed over: the
// sizes are read again.
TEST(StartPictures, DrawingSizesComeFromTheMemoOnlyWhenItsFileIsWhole) {
  Folder dir("sizes");
  const std::string pack = runtime_test::dataDir("events");
  auto boundsOf = [&](std::shared_ptr<PackMemo> memo) {
    std::vector<std::string> out;
    auto lib = loadContent(pack, pack, false, memo);
    for (const auto& [name, sym] : lib->symbols())
      for (const auto& layer : sym->layers)
        for (const auto& key : layer.keys)
          for (const auto& e : key.elements)
            if (e.drawing)
              out.push_back(e.drawing->source() + " " + std::to_string(e.drawing->bounds().w) +
                            "x" + std::to_string(e.drawing->bounds().h) +
                            (e.drawing->hasText() ? " text" : ""));
    return out;
  };
  const auto read = boundsOf(nullptr);
  ASSERT_FALSE(read.empty());

  struct Told final : PackMemo {
    bool seen(std::uint64_t) override { return false; }
    void passed(std::uint64_t) override {}
    bool sizeOf(std::uint64_t, Rect& b, bool& t) override {
      b = {0, 0, 7, 9};
      t = text;
      return knows;
    }
    void sized(const std::vector<std::shared_ptr<const Drawing>>& d) override { told += d.size(); }
    bool knows = false, text = false;
    std::size_t told = 0;
  };
  auto told = std::make_shared<Told>();
  EXPECT_EQ(boundsOf(told), read);
  EXPECT_GT(told->told, 0u) << "a load that read sizes tells them";
  told->knows = true;
  told->told = 0;
  for (const auto& b : boundsOf(told))  // drawings of their own files (an inline one is its XML's)
    if (b.find(".xml:") == std::string::npos) {
      EXPECT_EQ(b.substr(b.find(' ')), " 7.000000x9.000000") << b;
    }
  EXPECT_EQ(told->told, 0u) << "nothing to tell when every size was known";
  told->text = true;  // these drawings hold none: a size told with text is no size of theirs
  EXPECT_EQ(boundsOf(told), read);

  // The file: written by the first load, taken whole by the next, passed over when damaged.
  const std::string folder = dir.path.string();
  EXPECT_EQ(boundsOf(packMemoIn(folder)), read);
  const fs::path file = dir.path / "drawing-sizes";
  ASSERT_TRUE(fs::exists(file));
  const std::string good = slurp(file);
  EXPECT_EQ(boundsOf(packMemoIn(folder)), read);
  ASSERT_GE(good.size(), 24u + 48u);
  auto withDouble = [&](std::size_t at, double v) {
    std::string s = good;
    std::memcpy(s.data() + at, &v, sizeof v);
    return s;
  };
  // Header: magic, build, count, 0 (24 bytes); an entry: hash, x, y, w, h, text, 0 (48 bytes).
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"cut short", good.substr(0, good.size() - 5)},
      {"one byte more", good + "x"},
      {"another build", std::string(good).replace(8, 1, 1, static_cast<char>(good[8] ^ 1))},
      {"a width of NaN", withDouble(24 + 32, std::nan(""))},
      {"a width past any drawing's", withDouble(24 + 32, 1e9)},
      {"a height of 0", withDouble(24 + 40, 0)},
      {"an origin past any drawing's", withDouble(24 + 8, -1e300)},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : damaged) {
    spit(file, bytes);
    EXPECT_EQ(boundsOf(packMemoIn(folder)), read) << what;
  }
}

TEST(StartPictures, AFileThatCannotBeReadOrWrittenIsPassedOver) {
  Folder dir("unusable");
  const auto drawn = firstFrame("");
  const std::uint64_t pack = eventsPackHash();
  fs::create_directories(dir.path);

  // The cache "folder" is a file: nothing is read, nothing written, the frame is drawn.
  spit(dir.path / "plain", "not a folder");
  EXPECT_EQ(firstFrame((dir.path / "plain").string()), drawn);
  EXPECT_EQ(slurp(dir.path / "plain"), "not a folder");
  EXPECT_FALSE(StartPictures((dir.path / "plain/sub").string(), pack).write(800, 480, {}));

  // The picture file is a folder, or a FIFO (not waited on).
  const std::string inHere = (dir.path / "odd").string();
  fs::create_directories(StartPictures(inHere, pack).path(800, 480));
  EXPECT_TRUE(StartPictures(inHere, pack).read(800, 480).empty());
  EXPECT_EQ(firstFrame(inHere), drawn);
  fs::remove(StartPictures(inHere, pack).path(800, 480));
  ASSERT_EQ(::mkfifo(StartPictures(inHere, pack).path(800, 480).c_str(), 0600), 0);
  EXPECT_TRUE(StartPictures(inHere, pack).read(800, 480).empty());
  EXPECT_EQ(firstFrame(inHere), drawn);

  // A folder that may not be written: the frame is drawn, and no file (nor a half of one) is left.
  // (Root writes anywhere: there the folder's mode means nothing.)
  if (::geteuid() != 0) {
    const fs::path locked = dir.path / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(firstFrame(locked.string()), drawn);
    EXPECT_TRUE(fs::is_empty(locked));
    fs::permissions(locked, fs::perms::owner_all);
  }
}

// Anyone may write the cache folder: a file of it that is a link to another file of the user's
// is replaced by the cache's own, and the file it named is left as it was.
TEST(StartPictures, ACacheFileThatIsALinkIsReplacedNotWrittenThrough) {
  Folder dir("links");
  const std::string pack = runtime_test::dataDir("events");
  auto run = [&](const fs::path& folder) {
    loadContent(pack, pack, false, packMemoIn(folder.string()));
    firstFrame(folder.string());
  };
  // Which files the cache writes.
  run(dir.path / "first");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path / "first"))
    names.push_back(e.path().filename().string());
  ASSERT_GE(names.size(), 3u) << "the packs, the drawings' sizes and the start pictures";
  // Each a link to a file of its own outside.
  const fs::path folder = dir.path / "linked";
  fs::create_directories(folder);
  for (const std::string& n : names) {
    spit(dir.path / ("precious-" + n), "keep me");
    fs::create_symlink(dir.path / ("precious-" + n), folder / n);
  }
  run(folder);
  for (const std::string& n : names) {
    EXPECT_EQ(slurp(dir.path / ("precious-" + n)), "keep me") << n << " was written through";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / n))) << n;
  }
}

// Where the cache is: HE_CACHE_DIR when set (empty: none); a window's otherwise in the user's
// cache folder; headless runs (scripts, tests) keep none unless asked.
TEST(StartPictures, TheCacheFolder) {
  struct Env {
    const char* name;
    std::optional<std::string> was;
    explicit Env(const char* n) : name(n) {
      if (const char* v = std::getenv(n)) was = v;
    }
    ~Env() {
      if (was)
        ::setenv(name, was->c_str(), 1);
      else
        ::unsetenv(name);
    }
  } keepDir("HE_CACHE_DIR"), keepXdg("XDG_CACHE_HOME"), keepHome("HOME");
  struct Row {
    std::optional<std::string> dir, xdg, home;
    bool headless;
    std::string folder;
  };
  using S = std::optional<std::string>;
  const Row rows[] = {
      {S("/tmp/c"), S("/x"), S("/h"), false, "/tmp/c"},
      {S("/tmp/c"), S("/x"), S("/h"), true, "/tmp/c"},
      {S(""), S("/x"), S("/h"), false, ""},
      {{}, S("/x"), S("/h"), false, "/x/house-escape"},
      {{}, S("/x"), S("/h"), true, ""},
      {{}, S("relative"), S("/h"), false, "/h/.cache/house-escape"},
      {{}, {}, S("/h"), false, "/h/.cache/house-escape"},
      {{}, {}, {}, false, ""},
  };
  for (const auto& r : rows) {
    auto set = [](const char* name, const S& v) {
      if (v)
        ::setenv(name, v->c_str(), 1);
      else
        ::unsetenv(name);
    };
    set("HE_CACHE_DIR", r.dir);
    set("XDG_CACHE_HOME", r.xdg);
    set("HOME", r.home);
    EXPECT_EQ(cacheFolder(r.headless), r.folder)
        << r.dir.value_or("-") << " " << r.xdg.value_or("-") << " " << r.home.value_or("-")
        << (r.headless ? " headless" : "");
  }
}

}  // namespace
}  // namespace he
