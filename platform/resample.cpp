/*
 * Resizes 4-byte pixels along each axis in turn and fits cairo drawings to a wanted pixel size. A
 * table of source pixels and weights is made for each axis; source rows are then resized across as
 * floats and summed down into destination rows, so values are rounded to bytes just once. The
 * second half picks a size at one scale for both axes and turns a cairo surface into a
 * straight-alpha raster through the same resampling.
 */
#include "resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace he {
namespace {

// For each destination pixel along one axis, the source pixels it takes and their weights
// (summing to 1).
struct Taps {
  // Destination pixel i owns count[i] entries of index and weight, starting at first[i].
  std::vector<int> first, count;
  std::vector<int> index;
  std::vector<float> weight;
};

Taps tapsFor(int n, double origin, double area, int dn) {
  Taps t;
  t.first.resize(dn);
  t.count.resize(dn);
  double step = area / dn;  // source pixels per destination pixel
  for (int i = 0; i < dn; ++i) {
    t.first[i] = static_cast<int>(t.index.size());
    if (step >= 1.0) {
      // Shrinking: the source span [a, b) the pixel covers, each source pixel by its overlap.
      double a = origin + i * step, b = origin + (i + 1) * step;
      // Three pixels into two: step is 1.5, the first pixel spans [0, 1.5) and takes weights 1 /
      // 1.5 and 0.5 / 1.5.
      for (int j = static_cast<int>(std::floor(a)); j < b && j < n; ++j) {
        double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
        if (w <= 1e-9) continue;
        t.index.push_back(std::clamp(j, 0, n - 1));
        t.weight.push_back(static_cast<float>(w / step));
      }
    } else {
      // Enlarging: between the two nearest source pixel centres.
      double c = origin + (i + 0.5) * step - 0.5;
      // Two pixels into four: i = 0 gives c = -0.25 and j = -1, so both taps clamp to pixel 0,
      // weighted 0.25 and 0.75. The clamp is to the image, not the area, so a band can read its
      // margin.
      int j = static_cast<int>(std::floor(c));
      double f = c - j;
      t.index.push_back(std::clamp(j, 0, n - 1));
      t.weight.push_back(static_cast<float>(1 - f));
      t.index.push_back(std::clamp(j + 1, 0, n - 1));
      t.weight.push_back(static_cast<float>(f));
    }
    t.count[i] = static_cast<int>(t.index.size()) - t.first[i];
  }
  return t;
}

}  // namespace

void resamplePixels(const std::uint8_t* src, int sw, int sh, int srcStride, double areaW,
                    double areaH, std::uint8_t* dst, int dw, int dh, int dstStride) {
  resamplePixels(src, sw, sh, srcStride, 0, 0, areaW, areaH, dst, dw, dh, dstStride);
}

// dst must not overlap src: source rows are still read after the first destination rows are
// written.
void resamplePixels(const std::uint8_t* src, int sw, int sh, int srcStride, double x0, double y0,
                    double areaW, double areaH, std::uint8_t* dst, int dw, int dh, int dstStride) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  x0 = std::clamp(x0, 0.0, static_cast<double>(sw));
  y0 = std::clamp(y0, 0.0, static_cast<double>(sh));
  areaW = std::clamp(areaW, 1e-6, sw - x0);
  areaH = std::clamp(areaH, 1e-6, sh - y0);
  Taps tx = tapsFor(sw, x0, areaW, dw), ty = tapsFor(sh, y0, areaH, dh);

  // Source rows are resized across once each and kept while the destination rows need them.
  struct Row {
    int y = -1;
    std::vector<float> px;
  };
  std::vector<Row> rows, next;
  auto across = [&](int y) {
    Row r{y, std::vector<float>(static_cast<size_t>(dw) * 4)};
    const std::uint8_t* s = src + static_cast<size_t>(y) * srcStride;
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = tx.first[x], e = k + tx.count[x]; k < e; ++k) {
        const std::uint8_t* p = s + static_cast<size_t>(tx.index[k]) * 4;
        float w = tx.weight[k];
        for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
      }
      for (int c = 0; c < 4; ++c) r.px[x * 4 + c] = acc[c];
    }
    return r;
  };

  std::vector<float> acc(static_cast<size_t>(dw) * 4);
  for (int y = 0; y < dh; ++y) {
    next.clear();
    std::fill(acc.begin(), acc.end(), 0.f);
    for (int k = ty.first[y], e = k + ty.count[y]; k < e; ++k) {
      int sy = ty.index[k];
      auto have = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.y == sy; });
      auto inNext = std::find_if(next.begin(), next.end(), [&](const Row& r) { return r.y == sy; });
      // next is looked at first because a row moved out of rows keeps its y but not its pixels;
      // this also serves two taps clamped to the same edge row.
      if (inNext == next.end()) {
        next.push_back(have != rows.end() ? std::move(*have) : across(sy));
        inNext = next.end() - 1;
      }
      float w = ty.weight[k];
      const float* p = inNext->px.data();
      for (size_t i = 0; i < acc.size(); ++i) acc[i] += w * p[i];
    }
    std::swap(rows, next);
    std::uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
    for (size_t i = 0; i < acc.size(); ++i)
      d[i] = static_cast<std::uint8_t>(std::clamp(acc[i] + 0.5f, 0.f, 255.f));
  }
}

}  // namespace he

#include "cairo_raster.h"

namespace he {

// The larger ratio wins, so the picture covers the asked size unless a limit lowers it: 100 × 50
// asked at 200 × 150 gives scale 3 and 300 × 150, marked stretched. w0 and h0 are divisors and
// must be above zero.
UniformPicture uniformPicture(double w0, double h0, int pw, int ph) {
  pw = std::max(1, pw);
  ph = std::max(1, ph);
  double u = std::max(pw / w0, ph / h0);
  u = std::min({u, kMaxPictureSide / w0, kMaxPictureSide / h0,
                std::sqrt(kMaxPictureArea * pw * ph / (w0 * h0))});
  UniformPicture p;
  p.scale = u;
  // Taking off 0.01 keeps a rounding error such as 200.000001 from adding a pixel.
  p.w = std::max(1, static_cast<int>(std::ceil(w0 * u - 0.01)));
  p.h = std::max(1, static_cast<int>(std::ceil(h0 * u - 0.01)));
  p.stretched = p.w != pw || p.h != ph;
  return p;
}

Raster stretchedFromCairo(cairo_surface_t* surf, double areaW, double areaH, int pw, int ph) {
  cairo_surface_flush(surf);
  Raster r;
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data(surf))
    return r;
  r.width = std::max(1, pw);
  r.height = std::max(1, ph);
  // Resampled straight into the raster's bytes (cairo's layout), then made straight alpha there.
  r.rgba.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
  resamplePixels(cairo_image_surface_get_data(surf), cairo_image_surface_get_width(surf),
                 cairo_image_surface_get_height(surf), cairo_image_surface_get_stride(surf), areaW,
                 areaH, r.rgba.data(), r.width, r.height, r.width * 4);
  // Straightening comes last: averaging straight colours would let see-through pixels tint their
  // neighbours.
  straightenInPlace(r);
  return r;
}

}  // namespace he
