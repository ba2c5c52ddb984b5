// Internal to the renderer: resizes a picture of 4 bytes a pixel, each channel on its own, so
// premultiplied pixels (cairo's, or opaque ones) come out right in any channel order. Shrinking
// averages the source area each pixel covers; enlarging interpolates linearly.
#pragma once

#include <cmath>
#include <cstdint>

namespace he {

// Resamples the area [0, areaW) × [0, areaH) of `src` (sw × sh pixels, `srcStride` bytes a row;
// the area may end inside a pixel and may be smaller than the image) into `dst`, dw × dh pixels
// with `dstStride` bytes a row.
void resamplePixels(const std::uint8_t* src, int sw, int sh, int srcStride, double areaW,
                    double areaH, std::uint8_t* dst, int dw, int dh, int dstStride);
// The same for the area [x0, x0 + areaW) × [y0, y0 + areaH): a band of a larger picture, drawn
// with a margin so that its edge pixels have their true neighbours.
void resamplePixels(const std::uint8_t* src, int sw, int sh, int srcStride, double x0, double y0,
                    double areaW, double areaH, std::uint8_t* dst, int dw, int dh, int dstStride);

// The whole source pixels a resample of shown pixels [x0, x1) × [y0, y1) reads, at fx × fy
// source px a shown px and with `margin` px round them: from (x, y), w × h of them.
struct SourceBox {
  int x, y, w, h;
};
inline SourceBox sourceBox(int x0, int y0, int x1, int y1, double fx, double fy, int margin) {
  const int x = static_cast<int>(std::floor(x0 * fx)) - margin,
            y = static_cast<int>(std::floor(y0 * fy)) - margin;
  return {x, y, static_cast<int>(std::ceil(x1 * fx)) + margin - x,
          static_cast<int>(std::ceil(y1 * fy)) + margin - y};
}

}  // namespace he
