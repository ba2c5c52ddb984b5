// Icons from outside the content pack (the catalogue's game icons): PNG or JPEG bytes decoded with
// SDL_image, scaled to fit a slot and handed back as a drawing the renderer shows like any other.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace he {

class Drawing;

struct ImageHeader {
  enum class Type { Unknown, Png, Jpeg } type = Type::Unknown;
  int width = 0, height = 0;
};
// The type and size a PNG or JPEG announces in its header, read without decoding anything;
// Unknown for anything else (or a header cut short).
ImageHeader readImageHeader(const std::string& bytes);

// The largest picture decoded: each side and the pixel count (16 MiB of RGBA).
constexpr int kMaxIconSide = 4096;
constexpr long kMaxIconPixels = 2048L * 2048L;
// The most scans a JPEG may have (a progressive one has about ten): each scan is decoded over the
// whole picture, so a few bytes a scan make a small file of endless work.
constexpr int kMaxJpegScans = 64;
// The scans (start-of-scan markers) of a JPEG, counted over its segments and entropy-coded data
// without decoding anything; the count stops once it passes `stopAfter`.
int jpegScans(const std::string& bytes, int stopAfter = kMaxJpegScans);

struct IconPicture {
  std::string svg;    // a drawing of slotW × slotH px holding the scaled picture, "" on failure
  std::string error;  // why not, for logs and tests
};
// Decodes `bytes` (PNG or JPEG, within the caps above) and scales the picture to fit inside
// slotW × slotH design px, centred, at `pixelsPerUnit` pixels a design px. Pure and safe on any
// thread: the catalogue runs it on the stage's worker so that a frame never waits on a decode.
IconPicture decodeIcon(const std::string& bytes, int slotW, int slotH, int pixelsPerUnit);

// The drawing of a decoded icon (call on the game's thread).
std::shared_ptr<Drawing> iconDrawing(const IconPicture& picture, const std::string& sourceName);

}  // namespace he
