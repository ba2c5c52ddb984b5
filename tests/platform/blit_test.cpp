// The software target's own copies, blends and fills: each pixel as the blend's definition has
// it, the four-at-a-time path the same as a pixel at a time, only the part asked for changed,
// and the same picture as SDL's own blitters give (within 3: they divide by 256, rounding down
// each share).
#include "platform/blit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace he::blit {
namespace {

// Channels count up from the low byte, so 0 to 2 are the colours and 3 is the alpha in the top
// byte. The loops that stop at 3 therefore leave alpha out.
std::uint32_t channel(std::uint32_t p, int i) { return (p >> (8 * i)) & 0xffu; }

TEST(Blit, APixelOverAnotherIsRoundedFromTheExactBlend) {
  for (int mod : {255, 128, 37, 1}) {
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      // The modulation is folded into the source alpha and rounded before any blending, so there
      // are two roundings, not one. With sa 200 and mod 128, 200 * 128 / 255 is 100.39 and a is
      // 100; at mod 1, sa 127 gives 0 and sa 128 gives 1.
      const double a = std::round(sa * mod / 255.0);
      // Steps of 3 and 5 both divide 255, so the sweep still reaches the two ends, 0 and 255,
      // where a blend must be exact.
      for (std::uint32_t s = 0; s < 256; s += 3) {
        for (std::uint32_t d = 0; d < 256; d += 5) {
          // Each colour channel varies differently with s, so swapped or leaking channels show up.
          // For s 100 they are 100, 155 and 188, the last being 700 wrapped to a byte.
          const std::uint32_t src = sa << 24 | s << 16 | (255 - s) << 8 | (s * 7 & 0xffu);
          const std::uint32_t dst = d << 24 | (255 - d) << 16 | d << 8 | (d * 3 & 0xffu);
          const std::uint32_t out = over(src, dst, static_cast<std::uint8_t>(mod));
          for (int i = 0; i < 3; ++i) {
            // The sum is a whole number and 255 is odd, so the quotient never falls exactly
            // halfway and the rule for rounding halves cannot matter.
            const double want =
                std::round((channel(src, i) * a + channel(dst, i) * (255 - a)) / 255.0);
            ASSERT_EQ(channel(out, i), want)
                << "channel " << i << " s " << src << " d " << dst << " mod " << mod;
          }
          // Alpha blends as a colour would if the source's value were 255: a 100 over d 200 gives
          // 100 + round(121.57) = 222. It cannot pass 255, since the second term is at most 255 -
          // a.
          ASSERT_EQ(channel(out, 3), a + std::round(channel(dst, 3) * (255 - a) / 255.0))
              << "alpha, s " << src << " d " << dst << " mod " << mod;
        }
      }
    }
  }
}

// Rows of every length up to 40, runs of opaque, see-through and mixed pixels, as pictures have.
std::vector<std::uint32_t> pixelsOf(std::mt19937& rng, int n) {
  std::vector<std::uint32_t> v(static_cast<std::size_t>(n));
  const int kind = static_cast<int>(rng() % 4);
  for (auto& p : v) {
    // The colour stays random even where alpha is 0, so a see-through pixel that lets its colour
    // leak is caught.
    const std::uint32_t colour = rng() & 0xffffffu;
    const std::uint32_t a = kind == 0   ? 255
                            : kind == 1 ? 0
                            : kind == 2 ? rng() % 256
                                        : (rng() % 2) * 255;
    p = a << 24 | colour;
  }
  return v;
}

TEST(Blit, FourPixelsAtATimeBlendAsOneAtATime) {
  std::mt19937 rng(7);
  // Lengths from 0 to 40 leave every remainder after groups of four, such as 7 = 4 + 3, and
  // include the empty row.
  for (int n = 0; n <= 40; ++n) {
    for (int mod : {255, 200, 0}) {
      for (int round = 0; round < 20; ++round) {
        const auto src = pixelsOf(rng, n);
        auto dst = pixelsOf(rng, n);
        auto want = dst;
        for (int i = 0; i < n; ++i)
          want[static_cast<std::size_t>(i)] =
              mod == 0 ? dst[static_cast<std::size_t>(i)]
                       : over(src[static_cast<std::size_t>(i)], dst[static_cast<std::size_t>(i)],
                              static_cast<std::uint8_t>(mod));
        blendRow(dst.data(), src.data(), n, static_cast<std::uint8_t>(mod));
        ASSERT_EQ(dst, want) << n << " pixels at " << mod;
      }
      // A fill is a blend of one colour.
      const std::uint32_t colour = static_cast<std::uint32_t>(mod) << 24 | 0x3366ccu;
      auto dst = pixelsOf(rng, n), want = dst;
      for (auto& p : want)
        p = mod == 0 ? p : over(colour | 0xff000000u, p, static_cast<std::uint8_t>(mod));
      fillRow(dst.data(), n, colour);
      ASSERT_EQ(dst, want) << n << " pixels filled at " << mod;
    }
  }
}

// A target of w × h pixels of one pattern, and a picture to lay on it.
struct Image {
  // v is declared before w and h and so is built first; its size has to come from the parameters,
  // as the members are not set yet.
  Image(int width, int height, std::uint32_t seed)
      : v(static_cast<std::size_t>(width) * height), w(width), h(height) {
    std::mt19937 rng(seed);
    for (auto& p : v) p = (rng() % 3 == 0 ? 255u : rng() % 256) << 24 | (rng() & 0xffffffu);
  }
  // The view points into v, with a row length in bytes, and holds only while this Image lives and
  // v is not resized. Copying an Image copies its pixels, so a copy taken earlier keeps the old
  // picture.
  Pixels pixels() { return {reinterpret_cast<std::uint8_t*>(v.data()), w * 4, w, h}; }
  std::uint32_t at(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
  std::vector<std::uint32_t> v;
  int w, h;
};

TEST(Blit, OnlyThePartAskedForChanges) {
  struct Row {
    const char* what;
    int x, y;  // where the picture's top-left lands
    Box within;
  };
  // The last clip but one misses the picture at its own size, which ends at x 18. Stretched, the
  // picture reaches x 35, so three pixels in that column, at y 2 to 4, do change.
  const Row rows[] = {
      {"inside", 5, 4, {0, 0, 40, 30}},
      {"past the top-left corner", -7, -3, {0, 0, 40, 30}},
      {"past the bottom-right corner", 30, 25, {0, 0, 40, 30}},
      {"cut by a clip rectangle", 2, 2, {10, 6, 9, 5}},
      {"a clip rectangle past the target", 2, 2, {-5, 20, 100, 100}},
      {"a clip rectangle it misses", 2, 2, {35, 0, 5, 5}},
      {"off the target", 50, 0, {0, 0, 40, 30}},
  };
  for (const Row& row : rows) {
    for (int op = 0; op < 3; ++op) {  // copy, blend, stretch to twice its size
      Image target(40, 30, 1), picture(17, 13, 2);
      const Image before = target;
      const Box to{row.x, row.y, op == 2 ? 34 : 17, op == 2 ? 26 : 13};
      if (op == 0) copy(target.pixels(), row.x, row.y, picture.pixels(), row.within);
      if (op == 1) blend(target.pixels(), row.x, row.y, picture.pixels(), row.within, 180);
      if (op == 2) stretch(target.pixels(), to, picture.pixels(), row.within, 255, false);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
          // Every target pixel is tested against both boxes, right and bottom edges excluded. The
          // loops visit only real pixels, so boxes reaching past the target need no trimming here.
          const bool inside = x >= to.x && x < to.x + to.w && y >= to.y && y < to.y + to.h &&
                              x >= row.within.x && x < row.within.x + row.within.w &&
                              y >= row.within.y && y < row.within.y + row.within.h;
          std::uint32_t want = before.at(x, y);
          if (inside) {
            // Parts cut off at the left or top are skipped, not shifted: with to.x at -7, target x
            // 0 shows picture column 7, or column 3 when stretched. Each picture pixel fills a 2
            // by 2 block, with no mixing between neighbours.
            const int px = op == 2 ? (x - to.x) / 2 : x - to.x,
                      py = op == 2 ? (y - to.y) / 2 : y - to.y;
            const std::uint32_t s = picture.at(px, py);
            want = op == 0 ? s : over(s, want, op == 1 ? 180 : 255);
          }
          ASSERT_EQ(target.at(x, y), want) << row.what << ", op " << op << " at " << x << "," << y;
        }
    }
  }
  Image target(40, 30, 3);
  const Image before = target;
  // The box runs past the left, right and bottom edges, so just rows 28 and 29 change, across the
  // full width. The colour's alpha 0x80 is the 128 given to over below.
  fill(target.pixels(), {-4, 28, 100, 9}, 0x80102030u);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(target.at(x, y),
                y >= 28 ? over(0xff102030u, before.at(x, y), 128) : before.at(x, y))
          << "fill at " << x << "," << y;
}

TEST(Blit, ShowsWhatSdlsOwnBlittersShow) {
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    for (int mod : {255, 150}) {
      for (bool opaque : {false, true}) {
        SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + " at " + std::to_string(mod) +
                     (opaque ? ", opaque" : ", see-through"));
        Image picture(64, 16, 4), base(64, 16, 5);
        if (opaque)
          for (auto& p : picture.v) p |= 0xff000000u;
        // SDL uses picture's memory in place and neither copies nor frees it, so picture has to
        // outlive src. The 256 is the row length in bytes, 64 pixels of 4.
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(picture.v.data(), 64, 16, 32, 256,
                                                              SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, 64, 16, 32, format);
        ASSERT_TRUE(src && theirs);
        // Rows are copied one by one because SDL chooses the pitch of its own surface, which may
        // be longer than 256 bytes.
        for (int y = 0; y < 16; ++y)
          std::memcpy(static_cast<std::uint8_t*>(theirs->pixels) + y * theirs->pitch,
                      base.v.data() + y * 64, 256);
        Image mine = base;
        // A plain copy matches a blend only when the alpha is 255 after modulation; opaque pixels
        // at 150 still have to be blended.
        const bool copies = opaque && mod == 255;
        // The mode is set in both cases because SDL turns blending on by default for a surface
        // whose format has alpha.
        SDL_SetSurfaceBlendMode(src, copies ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(src, static_cast<Uint8>(mod));
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, theirs, nullptr), 0);
        if (copies)
          copy(mine.pixels(), 0, 0, picture.pixels(), {0, 0, 64, 16});
        else
          blend(mine.pixels(), 0, 0, picture.pixels(), {0, 0, 64, 16},
                static_cast<std::uint8_t>(mod));
        int worst = 0;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 64; ++x) {
            // The pitch counts bytes, so the row offset is added to a byte pointer before the cast
            // to pixels.
            const std::uint32_t t = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(theirs->pixels) + y * theirs->pitch)[x];
            // Alpha is not compared, since RGB888 has no alpha channel to hold it.
            for (int i = 0; i < 3; ++i)
              worst = std::max(worst, std::abs(static_cast<int>(channel(t, i)) -
                                               static_cast<int>(channel(mine.at(x, y), i))));
          }
        // This check lets the test go on after a failure, so the surfaces are still freed and the
        // remaining combinations still run.
        EXPECT_LE(worst, 3);
        SDL_FreeSurface(src);
        SDL_FreeSurface(theirs);
      }
    }
  }
}

}  // namespace
}  // namespace he::blit
