/*
 * Clips pictures and colour fills to a target and copies, blends or stretches them row by row. The
 * picture-level functions first narrow their area with meet, then hand each row to memcpy,
 * blendRow or fillRow. The row functions work on pixel pairs in 16-bit lanes and leave leftover
 * pixels to over, whose rounding matches the lanes, so a run's end shows no seam. Nothing is kept
 * between calls.
 */
#include "blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace he::blit {
namespace {

// Two pixels, one 16-bit lane a channel (compiled to SSE2 on x86-64, NEON on arm64).
using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));

// x / 255 rounded to the nearest, exact for x ≤ 255 · 255.
inline std::uint32_t div255(std::uint32_t x) {
  // For x = 32640 (128 · 255): 32768 after the addition, plus its own high byte 128 is 32896, and
  // the shift gives 128.
  x += 128;
  return (x + (x >> 8)) >> 8;
}
inline U16x8 div255(U16x8 x) {
  // At the largest x, 65025, the sum peaks at 65153 + 254 = 65407, so a 16-bit lane does not wrap.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

constexpr U16x8 kAlphaLanes = {0, 0, 0, 0xffff, 0, 0, 0, 0xffff};

inline U16x8 load2(const std::uint32_t* p) {
  U8x8 b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, U16x8);
}
inline void store2(std::uint32_t* p, U16x8 v) {
  // The narrowing keeps only the low byte of each lane, so values must already be at most 255.
  U8x8 b = __builtin_convertvector(v, U8x8);
  std::memcpy(p, &b, sizeof b);
}

// Two pixels of `src` over two of `dst`.
inline void over2(std::uint32_t* dst, const std::uint32_t* src, std::uint8_t alpha) {
  U16x8 s = load2(src), d = load2(dst);
  // Lanes 3 and 7 hold the two alphas; each is spread over its own pixel's four lanes.
  U16x8 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
  if (alpha != 255) a = div255(a * alpha);
  s = (s & ~kAlphaLanes) | (a & kAlphaLanes);
  const U16x8 by = a | (kAlphaLanes & 255);  // colours by a, alpha by 255
  // The two weights add up to 255 in every lane, so the sum stays within 65025, the limit of
  // div255.
  store2(dst, div255(s * by + d * (255 - a)));
}

}  // namespace

Box meet(const Box& a, const Box& b) {
  const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  const int r = std::min(a.x + a.w, b.x + b.w), btm = std::min(a.y + a.h, b.y + b.h);
  // Boxes that merely touch count as apart: x 0 to 10 and x 10 to 20 give width 0.
  if (r <= l || btm <= t) return {l, t, 0, 0};
  return {l, t, r - l, btm - t};
}

std::uint32_t over(std::uint32_t s, std::uint32_t d, std::uint8_t alpha) {
  const std::uint32_t a = div255((s >> 24) * alpha), na = 255 - a;
  std::uint32_t out = (a + div255(((d >> 24) & 0xffu) * na)) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    out |= div255(((s >> shift) & 0xffu) * a + ((d >> shift) & 0xffu) * na) << shift;
  return out;
}

void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint8_t alpha) {
  if (alpha == 0) return;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // The top byte of the AND is 255 only if all four alphas are; that of the OR is 0 only if all
    // four are.
    const std::uint32_t all = src[i] & src[i + 1] & src[i + 2] & src[i + 3];
    const std::uint32_t any = src[i] | src[i + 1] | src[i + 2] | src[i + 3];
    if (any >> 24 == 0) continue;  // all four see-through
    if (all >> 24 == 255 && alpha == 255) {
      std::memcpy(dst + i, src + i, 16);
      continue;
    }
    over2(dst + i, src + i, alpha);
    over2(dst + i + 2, src + i + 2, alpha);
  }
  for (; i < n; ++i) dst[i] = over(src[i], dst[i], alpha);
}

void fillRow(std::uint32_t* dst, int n, std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 0) return;
  if (a == 255) {
    std::fill(dst, dst + n, argb);
    return;
  }
  // The colour's share is the same for every pixel: only the target's is worked out.
  U16x8 c = {static_cast<std::uint16_t>(argb & 0xffu),
             static_cast<std::uint16_t>((argb >> 8) & 0xffu),
             static_cast<std::uint16_t>((argb >> 16) & 0xffu), static_cast<std::uint16_t>(a)};
  c = __builtin_shufflevector(c, c, 0, 1, 2, 3, 0, 1, 2, 3);
  const U16x8 by = (U16x8{} + static_cast<std::uint16_t>(a)) | (kAlphaLanes & 255);
  const U16x8 mine = c * by;
  const std::uint16_t na = static_cast<std::uint16_t>(255 - a);
  int i = 0;
  for (; i + 2 <= n; i += 2) store2(dst + i, div255(mine + load2(dst + i) * na));
  // With the source alpha forced to 255, over works out 255 · a / 255 = a, the same weight as in
  // the pairs.
  for (; i < n; ++i) dst[i] = over(argb | 0xff000000u, dst[i], static_cast<std::uint8_t>(a));
}

void copy(const Pixels& dst, int x, int y, const Pixels& src, const Box& within) {
  // With x = -5 the box starts at target column 0 and reading starts at source column 5.
  const Box b = meet(meet({x, y, src.w, src.h}, within), {0, 0, dst.w, dst.h});
  if (b.empty()) return;
  for (int r = 0; r < b.h; ++r)
    std::memcpy(dst.row(b.y + r) + b.x, src.row(b.y + r - y) + (b.x - x),
                static_cast<std::size_t>(b.w) * 4);
}

void blend(const Pixels& dst, int x, int y, const Pixels& src, const Box& within,
           std::uint8_t alpha) {
  const Box b = meet(meet({x, y, src.w, src.h}, within), {0, 0, dst.w, dst.h});
  if (b.empty()) return;
  for (int r = 0; r < b.h; ++r)
    blendRow(dst.row(b.y + r) + b.x, src.row(b.y + r - y) + (b.x - x), b.w, alpha);
}

void stretch(const Pixels& dst, const Box& to, const Pixels& src, const Box& within,
             std::uint8_t alpha, bool opaque) {
  const Box b = meet(meet(to, within), {0, 0, dst.w, dst.h});
  // A non-empty b also means to.w and to.h are positive, so the divisions below are sound.
  if (b.empty() || src.w <= 0 || src.h <= 0) return;
  std::vector<int> cols(static_cast<std::size_t>(b.w));
  // Columns are measured from to.x, not from the clipped edge, so clipping does not shift the
  // picture. Two source pixels over four give 0.25, 0.75, 1.25, 1.75, hence columns 0, 0, 1, 1.
  for (int c = 0; c < b.w; ++c)
    cols[static_cast<std::size_t>(c)] = std::min(
        src.w - 1, static_cast<int>((static_cast<double>(b.x + c - to.x) + 0.5) * src.w / to.w));
  std::vector<std::uint32_t> line(static_cast<std::size_t>(b.w));
  const bool copies = opaque && alpha == 255;
  for (int r = 0; r < b.h; ++r) {
    const int sy = std::min(
        src.h - 1, static_cast<int>((static_cast<double>(b.y + r - to.y) + 0.5) * src.h / to.h));
    const std::uint32_t* from = src.row(sy);
    // Blending needs the stretched row gathered in line first; a copy writes straight to the
    // target.
    std::uint32_t* out = copies ? dst.row(b.y + r) + b.x : line.data();
    for (int c = 0; c < b.w; ++c) out[c] = from[cols[static_cast<std::size_t>(c)]];
    if (!copies) blendRow(dst.row(b.y + r) + b.x, line.data(), b.w, alpha);
  }
}

void fill(const Pixels& dst, const Box& box, std::uint32_t argb) {
  const Box b = meet(box, {0, 0, dst.w, dst.h});
  if (b.empty()) return;
  for (int r = 0; r < b.h; ++r) fillRow(dst.row(b.y + r) + b.x, b.w, argb);
}

}  // namespace he::blit
