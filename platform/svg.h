// An SVG drawing of the content pack, rasterised with librsvg/cairo at the size it is shown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "geometry.h"

namespace he {

// A straight (not premultiplied) RGBA image, row-major, 4 bytes a pixel.
struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// A part of a picture, in its pixels: a picture much larger than the stage is drawn only for
// the part of it the stage shows.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;  // w = 0: the whole picture
  bool operator==(const PixelRect&) const = default;
};

class Drawing {
 public:
  // The largest width or height of a drawing, in its own px (cairo stops at 32767 per side, and a
  // drawing is shown up to a few times its own size), and how far its viewBox may move its origin.
  static constexpr int kMaxSide = 8192;
  static constexpr int kMaxOffset = 100000;

  // Reads the SVG's size; throws std::runtime_error when it is not an SVG document with a size
  // (at most kMaxSide per side). Every picture of it parses the document for itself and lets it
  // go after; the content loader has librsvg check every drawing (check()) on worker threads
  // while it loads.
  static std::shared_ptr<Drawing> fromData(std::string svg, std::string sourceName);
  // The same for bytes whose hash (ContentHash::of) the caller has taken already.
  static std::shared_ptr<Drawing> fromData(std::string svg, std::string sourceName,
                                           std::uint64_t contentHash);
  // The same with its size known already (read from these very bytes before: see PackMemo): the
  // document is checked as fromData checks it, and only not measured. A known size whose text
  // the document does not bear out is not taken.
  static std::shared_ptr<Drawing> fromKnownSize(std::string svg, std::string sourceName,
                                                std::uint64_t contentHash, Rect bounds,
                                                bool hasText);
  // Whether librsvg accepts the document: "" or its complaint. Nothing is kept (the first use
  // parses again); safe on any thread, for the content loader's check of every drawing.
  std::string check() const;
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  // The area the drawing covers in its own coordinates (its viewBox, in px).
  const Rect& bounds() const { return bounds_; }
  const std::string& source() const { return source_; }
  std::uint64_t id() const { return id_; }
  // A hash of the SVG text: the same for the same drawing in any run (a cached picture's key).
  std::uint64_t contentHash() const { return contentHash_; }

  // Whether it holds text. Such a drawing is laid out at one scale for both axes and its picture
  // stretched to the size asked for; any other is drawn at that size directly.
  bool hasText() const { return hasText_; }

  // Renders the drawing scaled by (sx, sy) into an image of the scaled bounds' size.
  Raster rasterise(double sx, double sy) const;
  // Renders it into an image of pw × ph pixels (the size the renderer shows it at), or only the
  // part `crop` of such an image.
  Raster rasterisePixels(int pw, int ph, PixelRect crop = {}) const;

  // For other threads: a librsvg handle of their own (nullptr when the SVG does not parse), the
  // same rendering with it, and its release. A handle is used by one thread at a time.
  void* newHandle() const;
  Raster rasteriseWith(void* handle, int pw, int ph, PixelRect crop = {}) const;
  static void freeHandle(void* handle);

  // Whether the drawn shape covers the local point, whatever its opacity: fill="none" and
  // unpainted areas do not hit, a transparent fill does. The first call builds the hit mask
  // unless a worker already did (or is doing it: then it waits for that one).
  bool hits(Point local) const;
  // The hit mask: one bit a cell, at most one cell a px of bounds() and at most kHitCells cells
  // (a backdrop's mask is ~16 KB, not the 384 KB of a byte a px).
  static constexpr int kHitCells = 1 << 17;
  bool hitMaskReady() const { return hitReady_.load(std::memory_order_acquire); }
  int hitMaskWidth() const { return hitW_; }
  int hitMaskHeight() const { return hitH_; }
  // For a worker that has just drawn the picture with `handle`: builds the mask with the same
  // parse, unless it is built. The handle's style changes: draw no picture with it afterwards.
  void buildHitMaskWith(void* handle) const;

 private:
  Drawing() = default;
  // A drawing of these bytes, checked and measured already.
  static std::shared_ptr<Drawing> made(std::string svg, std::string sourceName,
                                       std::uint64_t contentHash, Rect bounds, bool hasText);
  void buildHitMaskLocked(void* handle) const;

  std::string data_;
  std::string source_;
  Rect bounds_;
  std::uint64_t id_ = 0;
  std::uint64_t contentHash_ = 0;
  bool hasText_ = false;
  mutable std::mutex hitBuild_;  // held while a mask is built; readers of a ready mask skip it
  mutable std::atomic<bool> hitReady_{false};
  mutable std::vector<std::uint64_t> hitBits_;  // row-major, hitW_ × hitH_ cells over bounds_
  mutable int hitW_ = 0, hitH_ = 0;
};

}  // namespace he
