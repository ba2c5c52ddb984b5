// Internal to the renderer: the pixel work of SDL's software target, done here. SDL's own
// blitters blend a pixel at a time (about half a tap's frame at 2400×1080 went there); these
// take four pixels at a time, and a run of four pixels that are all opaque or all see-through
// is copied or skipped whole.
//
// Pixels are 32 bits with alpha in the top byte (SDL's ARGB8888: blue, green, red, alpha in
// memory), colours not premultiplied, as SDL's textures hold them. A target may be ARGB8888 or
// RGB888 (a window's surface, whose top byte nobody reads).
#pragma once

#include <cstddef>
#include <cstdint>

namespace he::blit {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};
Box meet(const Box& a, const Box& b);

struct Pixels {
  std::uint8_t* data = nullptr;
  int pitch = 0;  // bytes a row
  int w = 0, h = 0;
  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * pitch);
  }
};

// One pixel `s` over `d` at `alpha` times its own alpha: each colour (s·a + d·(255 − a)) / 255
// and alpha a + dA·(255 − a) / 255, rounded to the nearest, where a = sA·alpha / 255 rounded.
std::uint32_t over(std::uint32_t s, std::uint32_t d, std::uint8_t alpha);

// Rows: `src` over `dst`, n pixels, at `alpha` (255: each pixel at its own alpha).
void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint8_t alpha);
// n pixels of one colour (ARGB, its alpha taken as given) over `dst`.
void fillRow(std::uint32_t* dst, int n, std::uint32_t argb);

// `src`'s pixel (0, 0) lands on `dst`'s (x, y); only the part within `within` changes. Opaque
// pictures at alpha 255 are copied (`copy`), anything else blended.
void copy(const Pixels& dst, int x, int y, const Pixels& src, const Box& within);
void blend(const Pixels& dst, int x, int y, const Pixels& src, const Box& within,
           std::uint8_t alpha);
// `src` stretched to `to`: each target pixel takes the source pixel its centre falls in. Copied
// when `opaque` and alpha is 255, else blended.
void stretch(const Pixels& dst, const Box& to, const Pixels& src, const Box& within,
             std::uint8_t alpha, bool opaque);
// `box` of one colour (ARGB, its alpha taken as given) blended over what is there.
void fill(const Pixels& dst, const Box& box, std::uint32_t argb);

}  // namespace he::blit
