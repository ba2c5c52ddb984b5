// Rasterises a text field with pango: laid out at one scale for both axes, stretched to the size
// it is shown at.
#pragma once

#include "content.h"
#include "svg.h"

namespace he {

// Text laid out in a box of def.width × def.height, aligned as the field says and centred
// vertically, in a picture of that box scaled by (sx, sy); `caret` draws the input caret after
// the text. With `crop`, only that part of the picture (in its pixels): a field much larger than
// the stage costs what the stage shows of it.
Raster rasteriseText(const TextDef& def, const std::string& text, double sx, double sy, bool caret,
                     PixelRect crop = {});

}  // namespace he
