// What start-up keeps between runs in the user's cache folder, so that a second start (a
// read-only install too) does not draw again what the first one drew:
//   - the pictures of the first frame, by the pack's hash and the frame's size in pixels
//     (StartPictures), and
//   - the packs whose drawings all passed librsvg's checks (packMemoIn).
// A cache file is outside input. One that is missing, unreadable, truncated, of another size,
// another pack, another build, other fonts or another configuration of them, or in any way not
// what it should be, is passed over; a folder that cannot be written is too. Nothing here is
// ever fatal to the game. Files are written whole under another name and then renamed into
// place. What a file says is told, not trusted: anyone may write the folder, and no check a
// drawing needs is left out for it (content.h, PackMemo).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content.h"
#include "svg.h"

namespace he {

// The folder for the cache: HE_CACHE_DIR when it is set (set and empty: no cache); otherwise,
// for a window, $XDG_CACHE_HOME/house-escape or else $HOME/.cache/house-escape. The headless host
// (scripts, tests) keeps a cache only where HE_CACHE_DIR names one. "" for none.
std::string cacheFolder(bool headless);

// One picture of a first frame: the drawing (by Drawing::contentHash), the pixel size it was
// drawn at, the part of it drawn (crop.w = 0: all), and its pixels.
struct StartPicture {
  std::uint64_t drawing = 0;
  int pw = 0, ph = 0;
  PixelRect crop;
  Raster raster;
};

class StartPictures {
 public:
  // `folder` as cacheFolder() gives it; `packHash` is Library::packHash().
  StartPictures(std::string folder, std::uint64_t packHash);

  // The pictures kept for a first frame of w × h pixels: all of them, or none when the file is
  // missing or not one this build wrote for this pack, this size and these fonts.
  std::vector<StartPicture> read(int w, int h) const;
  // Keeps `pictures` for the next start at w × h; false (and no file changed) when that fails.
  bool write(int w, int h, const std::vector<StartPicture>& pictures) const;
  // The file for w × h.
  std::string path(int w, int h) const;

  // The most pictures, and the most pixels, a file may hold.
  static constexpr std::uint32_t kMostPictures = 512;
  static constexpr std::uint64_t kMostBytes = 256ull << 20;

 private:
  std::string folder_;
  std::uint64_t pack_;
  std::uint64_t drawnBy_;  // this program, the libraries that draw, the fonts they find
};

// The packs that passed librsvg's checks, remembered in `folder` (a few, newest first) for this
// build and this librsvg and libxml2 (their files too); nullptr when `folder` is "".
std::shared_ptr<PackMemo> packMemoIn(std::string folder);

}  // namespace he
