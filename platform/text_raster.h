// Rasterises a text field with pango at the scale it is shown.
#pragma once

#include "content.h"
#include "svg.h"

namespace he {

// Text laid out in a box of def.width × def.height (scaled by sx, sy), aligned as the field says
// and centred vertically; `caret` draws the input caret after the text.
Raster rasteriseText(const TextDef& def, const std::string& text, double sx, double sy, bool caret);

}  // namespace he
