// Internal: turns a cairo ARGB32 image surface (premultiplied) into a straight-alpha Raster.
#pragma once

#include <cairo.h>

#include "svg.h"

namespace he {
Raster rasterFromCairo(cairo_surface_t* surf);
}
