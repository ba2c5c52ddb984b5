#include "text_raster.h"

#include "cairo_raster.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace he {

Raster rasteriseText(const TextDef& def, const std::string& text, double sx, double sy, bool caret) {
  int pw = std::max(1, static_cast<int>(std::ceil(def.width * sx)));
  int ph = std::max(1, static_cast<int>(std::ceil(def.height * sy)));
  // Laid out at one scale for both axes, then stretched to the field's shown size.
  UniformPicture pic = uniformPicture(def.width, def.height, pw, ph);
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.w, pic.h);
  cairo_t* cr = cairo_create(surf);
  cairo_scale(cr, pic.scale, pic.scale);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Unhinted metrics and outlines, unrounded glyph positions: the layout, in the field's own
  // units, is then the same at every scale, and so are its line breaks.
  PangoContext* pc = pango_layout_get_context(layout);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pc, fo);
  cairo_font_options_destroy(fo);
  pango_context_set_round_glyph_positions(pc, FALSE);
  pango_layout_context_changed(layout);
  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, def.font.c_str());
  pango_font_description_set_weight(fd, def.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(fd, def.size * PANGO_SCALE);
  pango_layout_set_font_description(layout, fd);
  pango_layout_set_width(layout, static_cast<int>(def.width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, def.align < 0 ? PANGO_ALIGN_LEFT : def.align > 0 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, text.c_str(), -1);
  int lw = 0, lh = 0;
  pango_layout_get_pixel_size(layout, &lw, &lh);
  double top = std::max(0.0, (def.height - lh) / 2.0);

  double red = ((def.color >> 16) & 255) / 255.0, green = ((def.color >> 8) & 255) / 255.0,
         blue = (def.color & 255) / 255.0;
  cairo_set_source_rgb(cr, red, green, blue);
  cairo_move_to(cr, 0, top);
  pango_cairo_show_layout(cr, layout);

  if (caret) {
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, static_cast<int>(text.size()), &strong, nullptr);
    double cx = strong.x / double(PANGO_SCALE) + 1;
    double ch = std::max(def.size, strong.height / double(PANGO_SCALE));
    cairo_rectangle(cr, cx, top + (lh - ch) / 2.0, std::max(2.0, def.size / 12), ch);
    cairo_fill(cr);
  }

  pango_font_description_free(fd);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(surf);

  Raster out = pic.stretched
                   ? stretchedFromCairo(surf, def.width * pic.scale, def.height * pic.scale, pw, ph)
                   : rasterFromCairo(surf);
  cairo_surface_destroy(surf);
  return out;
}

}  // namespace he
