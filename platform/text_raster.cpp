#include "text_raster.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "cairo_raster.h"
#include "resample.h"
#include "text_field.h"

namespace he {

namespace {

// The narrowest advance of a glyph that shows anything, in em (a space is about 0.2 em in the
// game's fonts, the thinnest letters 0.22 em), and the least height of a line (1.2 em in them).
constexpr double kNarrowestGlyphEm = 0.1;
constexpr double kLeastLineEm = 1.0;

// A count from a length, at least 1 and at most kMaxShownChars (NaN counts 1).
std::size_t countOf(double v) {
  return v >= 1 ? static_cast<std::size_t>(std::min(v, static_cast<double>(kMaxShownChars))) : 1;
}

// What a field can show at most: lines, characters on a line, characters in all.
struct Capacity {
  std::size_t lines, perLine, chars;
};
Capacity capacityOf(const TextDef& def) {
  const double size = def.size >= 1 ? def.size : 1;
  const std::size_t lines =
      std::min(kMaxShownLines, countOf(std::floor(def.height / (size * kLeastLineEm)) + 1));
  const std::size_t perLine = countOf(std::floor(def.width / (size * kNarrowestGlyphEm)) + 1);
  return {lines, perLine, std::min(kMaxShownChars, lines * perLine)};
}

bool breakable(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A run of more than `perLine` characters without a space never fits on a line: pango breaks it
// between characters, and its search for each break goes over the rest of the run, so the work
// grows with the square of the run. A zero-width space after every `perLine` characters of such
// a run (which only a run that cannot fit a line has) lets each search stop there.
std::string withRunBreaks(std::string_view text, std::size_t perLine) {
  static constexpr char kZeroWidthSpace[] = "\xe2\x80\x8b";
  std::string out;
  out.reserve(text.size() + text.size() / perLine * 3);
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xc0) != 0x80) {  // a character starts
      if (breakable(c)) {
        run = 0;
      } else if (run++ == perLine) {
        out += kZeroWidthSpace;
        run = 1;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string displayable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\0') {  // a control character too (which glib takes for a string's end)
      ++i;
      continue;
    }
    const gunichar c =
        g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    const std::size_t len = static_cast<std::size_t>(g_utf8_skip[static_cast<guchar>(text[i])]);
    const bool control =
        (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7f && c <= 0x9f);
    if (!control) out.append(text.data() + i, len);
    i += len;
  }
  return out;
}

std::string_view shownPart(const TextDef& def, std::string_view text) {
  const Capacity cap = capacityOf(def);
  std::size_t chars = 0, breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xc0) == 0x80) continue;  // inside a character
    if (chars == cap.chars) return text.substr(0, i);
    ++chars;
    const bool crlf = c == '\n' && i > 0 && text[i - 1] == '\r';  // one break
    if ((c == '\n' && !crlf) || c == '\r') {
      // The break that would start a line below the field: the text stops before it.
      if (++breaks == cap.lines) return text.substr(0, i);
    }
  }
  return text;
}

namespace {

// Lays the text out and draws it on `cr`, whose units are the field's own.
void drawText(cairo_t* cr, const TextDef& def, const std::string& text, bool caret) {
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
  pango_layout_set_alignment(layout, def.align < 0   ? PANGO_ALIGN_LEFT
                                     : def.align > 0 ? PANGO_ALIGN_RIGHT
                                                     : PANGO_ALIGN_CENTER);
  // Only what the field can show is laid out: a text of any length costs what a full field does.
  const std::string shown =
      withRunBreaks(displayable(shownPart(def, text)), capacityOf(def).perLine);
  pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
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
    pango_layout_get_cursor_pos(layout, static_cast<int>(shown.size()), &strong, nullptr);
    double cx = strong.x / double(PANGO_SCALE) + 1;
    double ch = std::max(def.size, strong.height / double(PANGO_SCALE));
    cairo_rectangle(cr, cx, top + (lh - ch) / 2.0, std::max(2.0, def.size / 12), ch);
    cairo_fill(cr);
  }

  pango_font_description_free(fd);
  g_object_unref(layout);
}

}  // namespace

Raster rasteriseText(const TextDef& def, const std::string& text, double sx, double sy, bool caret,
                     PixelRect crop) {
  int pw = std::max(1, static_cast<int>(std::ceil(def.width * sx)));
  int ph = std::max(1, static_cast<int>(std::ceil(def.height * sy)));
  // Laid out at one scale for both axes, then stretched to the field's shown size.
  UniformPicture pic = uniformPicture(def.width, def.height, pw, ph);
  if (crop.w <= 0 || crop.h <= 0) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.w, pic.h);
    cairo_t* cr = cairo_create(surf);
    cairo_scale(cr, pic.scale, pic.scale);
    drawText(cr, def, text, caret);
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    Raster out = pic.stretched ? stretchedFromCairo(surf, def.width * pic.scale,
                                                    def.height * pic.scale, pw, ph)
                               : rasterFromCairo(surf);
    cairo_surface_destroy(surf);
    return out;
  }
  // Only `crop` of the shown picture (a field much larger than the stage): only the part of the
  // laid-out picture under it is drawn, with a margin when it is stretched, so that its edge
  // pixels have their true neighbours.
  crop.x = std::clamp(crop.x, 0, pw - 1);
  crop.y = std::clamp(crop.y, 0, ph - 1);
  crop.w = std::clamp(crop.w, 1, pw - crop.x);
  crop.h = std::clamp(crop.h, 1, ph - crop.y);
  const double fx = def.width * pic.scale / pw,
               fy = def.height * pic.scale / ph;  // source px a shown px
  const int margin = pic.stretched ? 2 : 0;
  const double sx0 = crop.x * fx, sy0 = crop.y * fy;
  SourceBox box = sourceBox(crop.x, crop.y, crop.x + crop.w, crop.y + crop.h, fx, fy, margin);
  if (!pic.stretched) box.w = crop.w, box.h = crop.h;  // copied as drawn: the crop's own size
  const auto [ox, oy, bw, bh] = box;
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surf);
    return Raster{};
  }
  cairo_t* cr = cairo_create(surf);
  cairo_translate(cr, -ox, -oy);
  cairo_scale(cr, pic.scale, pic.scale);
  drawText(cr, def, text, caret);
  cairo_destroy(cr);
  cairo_surface_flush(surf);
  Raster out;
  if (!pic.stretched) {
    out = rasterFromCairo(surf);
  } else {
    out.width = crop.w;
    out.height = crop.h;
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    resamplePixels(cairo_image_surface_get_data(surf), bw, bh, cairo_image_surface_get_stride(surf),
                   sx0 - ox, sy0 - oy, crop.w * fx, crop.h * fy, out.rgba.data(), out.width,
                   out.height, out.width * 4);
    straightenInPlace(out);
  }
  cairo_surface_destroy(surf);
  return out;
}

}  // namespace he
