// Internal: turns a cairo ARGB32 image surface (premultiplied) into a straight-alpha Raster.
#pragma once

#include <cairo.h>

#include "svg.h"

namespace he {
Raster rasterFromCairo(cairo_surface_t* surf);
// A raster holding cairo's premultiplied native-endian ARGB, turned into straight RGBA in place.
void straightenInPlace(Raster& r);

// Pictures with text are laid out once at one scale for both axes and then stretched to the
// size they are shown at, so that their text reads the same at every window shape (a layout
// made under a stretched scale wraps, runs words together and lets digits overlap).
struct UniformPicture {
  double scale;    // the scale of both axes the picture is drawn at
  int w, h;        // the pixels it is drawn into (its area is w0·scale × h0·scale of them)
  bool stretched;  // false: that is already the shown size, nothing to stretch
};
// For something w0 × h0 in its own units shown at pw × ph pixels: the larger of the two axis
// scales, so neither axis is enlarged afterwards, within kMaxPictureSide pixels a side and
// kMaxPictureArea times the shown area (a tall or narrow window would otherwise ask for several
// times the pixels it shows; past the cap one axis is enlarged a little).
constexpr int kMaxPictureSide = 4096;
constexpr double kMaxPictureArea = 2.0;
UniformPicture uniformPicture(double w0, double h0, int pw, int ph);
// The picture in `surf` (area × area pixels of it) stretched to pw × ph, straight alpha.
Raster stretchedFromCairo(cairo_surface_t* surf, double areaW, double areaH, int pw, int ph);
}  // namespace he
