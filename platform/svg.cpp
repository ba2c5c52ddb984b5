#include "svg.h"

#include "cairo_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace he {
namespace {

std::atomic<std::uint64_t> nextId{1};

// The largest image surface cairo makes, per side.
constexpr int kCairoMaxSide = 32767;

// Forces every painted shape opaque so that the hit mask sees transparent tap areas too.
constexpr const char* kOpaqueCss =
    "* { opacity: 1 !important; fill-opacity: 1 !important; stroke-opacity: 1 !important; }";

RsvgHandle* parseRsvg(const std::string& data, const std::string& source) {
  GError* err = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()),
                                            data.size(), &err);
  if (!h) {
    std::string msg = err ? err->message : "unreadable SVG";
    if (err) g_error_free(err);
    throw std::runtime_error(source + ": not valid SVG: " + msg);
  }
  return h;
}

// A length in px ("120", "120px"), above 0 and at most Drawing::kMaxSide; -1 when absent, throws
// on other units and other sizes.
double pxLength(const pugi::xml_attribute& a, const std::string& source, const char* what) {
  if (!a) return -1;
  std::string v = a.value();
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  std::string unit = end ? std::string(end) : std::string();
  if (v.empty() || !(unit.empty() || unit == "px") || !(d > 0))
    throw std::runtime_error(source + ": the SVG's " + what + " must be a length in px, not \"" + v + "\"");
  if (!(d <= Drawing::kMaxSide))
    throw std::runtime_error(source + ": the SVG's " + what + " must be at most " +
                             std::to_string(Drawing::kMaxSide) + " px, not \"" + v + "\"");
  return d;
}

// librsvg (through libxml2) expands entities declared in a DOCTYPE's internal subset, and loses
// memory when their definitions loop; drawings have no use for them.
void refuseEntities(const pugi::xml_document& doc, const std::string& source) {
  for (auto n : doc.children())
    if (n.type() == pugi::node_doctype && std::string(n.value()).find('[') != std::string::npos)
      throw std::runtime_error(source + ": not valid SVG: a DOCTYPE with declarations (entities are not allowed)");
}

// The area the document covers in its own px: the viewBox scaled to width × height. `hasText`:
// whether it holds a <text> element.
Rect sizeOf(const std::string& data, const std::string& source, bool& hasText) {
  pugi::xml_document doc;
  auto res = doc.load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_doctype);
  if (!res) throw std::runtime_error(source + ": not valid SVG: " + res.description());
  refuseEntities(doc, source);
  auto svg = doc.document_element();
  hasText = static_cast<bool>(svg.find_node([](const pugi::xml_node& n) {
    std::string_view name = n.name();
    return name == "text" || name == "svg:text";
  }));
  std::string root = svg.name();
  if (root != "svg" && root != "svg:svg") throw std::runtime_error(source + ": not valid SVG: the top element is <" + root + ">");
  double w = pxLength(svg.attribute("width"), source, "width");
  double h = pxLength(svg.attribute("height"), source, "height");
  Rect vb;
  bool hasVb = false;
  if (auto a = svg.attribute("viewBox")) {
    std::string v = a.value();
    for (auto& ch : v)
      if (ch == ',') ch = ' ';
    std::istringstream in(v);
    hasVb = static_cast<bool>(in >> vb.x >> vb.y >> vb.w >> vb.h) && vb.w > 0 && vb.h > 0;
    if (!hasVb) throw std::runtime_error(source + ": the SVG's viewBox must be four numbers with a positive size");
  }
  if (hasVb) {
    if (w < 0) w = vb.w;
    if (h < 0) h = vb.h;
    Rect r{vb.x * w / vb.w, vb.y * h / vb.h, w, h};
    // The drawing's origin is where the viewBox puts it; far away is a mistake, and past a float's
    // range it would break every transform that places the drawing.
    if (!(std::abs(r.x) <= Drawing::kMaxOffset && std::abs(r.y) <= Drawing::kMaxOffset && r.w <= Drawing::kMaxSide &&
          r.h <= Drawing::kMaxSide))
      throw std::runtime_error(source + ": the SVG's viewBox makes it more than " + std::to_string(Drawing::kMaxSide) +
                               " px wide or high, or puts its corner more than " +
                               std::to_string(Drawing::kMaxOffset) + " px from its origin");
    return r;
  }
  if (w < 0 || h < 0) throw std::runtime_error(source + ": SVG has no size (give it width, height and viewBox)");
  return {0, 0, w, h};
}

}  // namespace

Raster rasterFromCairo(cairo_surface_t* surf) {
  Raster r;
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data(surf)) return r;
  r.width = cairo_image_surface_get_width(surf);
  r.height = cairo_image_surface_get_height(surf);
  const unsigned char* px = cairo_image_surface_get_data(surf);
  int stride = cairo_image_surface_get_stride(surf);
  r.rgba.resize(static_cast<size_t>(r.width) * r.height * 4);
  for (int yy = 0; yy < r.height; ++yy) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(px + yy * stride);
    std::uint8_t* out = &r.rgba[static_cast<size_t>(yy) * r.width * 4];
    for (int xx = 0; xx < r.width; ++xx) {
      std::uint32_t p = row[xx];  // premultiplied ARGB in native order
      unsigned a = p >> 24, rr = (p >> 16) & 255, g = (p >> 8) & 255, bb = p & 255;
      if (a != 0 && a != 255) {
        rr = std::min(255u, (rr * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        bb = std::min(255u, (bb * 255 + a / 2) / a);
      }
      out[xx * 4 + 0] = static_cast<std::uint8_t>(rr);
      out[xx * 4 + 1] = static_cast<std::uint8_t>(g);
      out[xx * 4 + 2] = static_cast<std::uint8_t>(bb);
      out[xx * 4 + 3] = static_cast<std::uint8_t>(a);
    }
  }
  return r;
}

std::shared_ptr<Drawing> Drawing::fromData(std::string svg, std::string sourceName) {
  auto d = std::shared_ptr<Drawing>(new Drawing());
  d->bounds_ = sizeOf(svg, sourceName, d->hasText_);
  d->data_ = std::move(svg);
  d->source_ = std::move(sourceName);
  d->id_ = nextId++;
  return d;
}

std::string Drawing::parse() const {
  if (parsed_) return handle_ ? "" : source_ + ": not valid SVG";
  parsed_ = true;
  try {
    handle_ = parseRsvg(data_, source_);
    return "";
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "house-escape: %s\n", e.what());
    return e.what();
  }
}

std::string Drawing::check() const {
  try {
    g_object_unref(parseRsvg(data_, source_));
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

Drawing::~Drawing() {
  if (handle_) g_object_unref(static_cast<RsvgHandle*>(handle_));
}

static void renderInto(RsvgHandle* h, cairo_surface_t* surf, const Rect& b, double sx, double sy) {
  cairo_t* cr = cairo_create(surf);
  cairo_scale(cr, sx, sy);
  cairo_translate(cr, -b.x, -b.y);
  RsvgRectangle viewport{b.x, b.y, b.w, b.h};
  rsvg_handle_render_document(h, cr, &viewport, nullptr);
  cairo_destroy(cr);
  cairo_surface_flush(surf);
}

Raster Drawing::rasterise(double sx, double sy) const {
  // Clamped before the cast (a NaN scale too); a size past cairo's limit renders nothing.
  auto side = [](double px) { return static_cast<int>(std::clamp(std::ceil(px - 0.01), 1.0, 1e6)); };
  return rasterisePixels(side(bounds_.w * std::abs(sx)), side(bounds_.h * std::abs(sy)));
}

Raster Drawing::rasterisePixels(int pw, int ph) const {
  parse();  // reported once by whoever parsed it first; an unreadable drawing shows nothing
  return rasteriseWith(handle_, pw, ph);
}

Raster Drawing::rasteriseWith(void* handle, int pw, int ph) const {
  Raster r;
  r.width = std::max(1, pw);
  r.height = std::max(1, ph);
  if (r.width > kCairoMaxSide || r.height > kCairoMaxSide) return Raster{};  // nothing cairo could draw
  if (!handle) {
    r.rgba.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
    return r;
  }
  if (hasText_) {
    // Text is laid out at one scale for both axes, and the picture stretched to its shown size.
    UniformPicture pic = uniformPicture(bounds_.w, bounds_.h, r.width, r.height);
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.w, pic.h);
    renderInto(static_cast<RsvgHandle*>(handle), surf, bounds_, pic.scale, pic.scale);
    Raster out = pic.stretched ? stretchedFromCairo(surf, bounds_.w * pic.scale, bounds_.h * pic.scale,
                                                    r.width, r.height)
                               : rasterFromCairo(surf);
    cairo_surface_destroy(surf);
    return out;
  }
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width, r.height);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {  // too large for cairo: nothing to show
    cairo_surface_destroy(surf);
    return Raster{};
  }
  renderInto(static_cast<RsvgHandle*>(handle), surf, bounds_, r.width / bounds_.w, r.height / bounds_.h);
  r = rasterFromCairo(surf);
  cairo_surface_destroy(surf);
  return r;
}

void* Drawing::newHandle() const {
  try {
    return parseRsvg(data_, source_);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

void Drawing::freeHandle(void* handle) {
  if (handle) g_object_unref(static_cast<RsvgHandle*>(handle));
}

void Drawing::buildHitMask() const {
  hitBuilt_ = true;
  RsvgHandle* h = nullptr;
  try {
    h = parseRsvg(data_, source_);
  } catch (const std::runtime_error&) {
    return;  // an unreadable drawing is never hit
  }
  GError* err = nullptr;
  rsvg_handle_set_stylesheet(h, reinterpret_cast<const guint8*>(kOpaqueCss),
                             std::char_traits<char>::length(kOpaqueCss), &err);
  if (err) g_error_free(err);
  hitW_ = std::max(1, static_cast<int>(std::ceil(bounds_.w)));
  hitH_ = std::max(1, static_cast<int>(std::ceil(bounds_.h)));
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, hitW_, hitH_);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {  // no mask: never hit
    cairo_surface_destroy(surf);
    g_object_unref(h);
    hitW_ = hitH_ = 0;
    return;
  }
  renderInto(h, surf, bounds_, hitW_ / bounds_.w, hitH_ / bounds_.h);
  const unsigned char* px = cairo_image_surface_get_data(surf);
  int stride = cairo_image_surface_get_stride(surf);
  hitMask_.assign(static_cast<size_t>(hitW_) * hitH_, 0);
  for (int yy = 0; yy < hitH_; ++yy)
    for (int xx = 0; xx < hitW_; ++xx) hitMask_[yy * hitW_ + xx] = px[yy * stride + xx] > 20 ? 1 : 0;
  cairo_surface_destroy(surf);
  g_object_unref(h);
}

bool Drawing::hits(Point p) const {
  if (!bounds_.contains(p)) return false;
  if (!hitBuilt_) buildHitMask();
  int xx = static_cast<int>((p.x - bounds_.x) * hitW_ / bounds_.w);
  int yy = static_cast<int>((p.y - bounds_.y) * hitH_ / bounds_.h);
  if (xx < 0 || yy < 0 || xx >= hitW_ || yy >= hitH_) return false;
  return hitMask_[yy * hitW_ + xx] != 0;
}

}  // namespace he
