#include "svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "cairo_raster.h"
#include "content_hash.h"
#include "icon_image.h"
#include "resample.h"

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
  RsvgHandle* h =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &err);
  if (!h) {
    std::string msg = err ? err->message : "unreadable SVG";
    if (err) g_error_free(err);
    // libxml2's messages end in a newline: a broken pack is told in one line.
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' '))
      msg.pop_back();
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
    throw std::runtime_error(source + ": the SVG's " + what + " must be a length in px, not \"" +
                             v + "\"");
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
      throw std::runtime_error(
          source + ": not valid SVG: a DOCTYPE with declarations (entities are not allowed)");
}

// An element's name without its prefix: librsvg takes any prefix bound to SVG's namespace for
// SVG's own elements (<s:use> is a <use>), so every check here reads names so. (No element of
// the other namespaces drawings carry, an editor's or metadata's, has the name of one checked.)
std::string_view localName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  if (std::size_t colon = name.rfind(':'); colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  return name;
}

// What the pictures a drawing embeds (data: addresses) may hold between them, in pixels: librsvg
// decodes each whole, at about 7 bytes a pixel, however small the drawing shows it, and a few
// bytes of PNG can announce billions of pixels. An embedded SVG document is a drawing of its own
// that escapes every check here: only PNG and JPEG pictures are embedded.
constexpr long long kMaxEmbeddedPixels = 4096LL * 4096LL;

bool schemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

int hexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

bool asciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The bytes of a data: address ("data:[type][;base64],data"), as librsvg reads them: the data
// percent-decoded, then base64-decoded (blanks left out) when the type ends in ";base64". False
// when it is not one.
bool dataBytes(std::string_view url, std::string& out) {
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return false;
  std::string type(url.substr(5, comma - 5));
  while (!type.empty() && asciiSpace(type.back())) type.pop_back();
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool base64 = type.size() >= 7 && type.compare(type.size() - 7, 7, ";base64") == 0;
  std::string data;
  const std::string_view body = url.substr(comma + 1);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '%' && i + 2 < body.size() && hexDigit(body[i + 1]) >= 0 &&
        hexDigit(body[i + 2]) >= 0) {
      data += static_cast<char>(hexDigit(body[i + 1]) * 16 + hexDigit(body[i + 2]));
      i += 2;
    } else {
      data += body[i];
    }
  }
  if (!base64) {
    out = std::move(data);
    return true;
  }
  out.clear();
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : data) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    if (v < 0) {
      if (asciiSpace(c) || c == '=') continue;
      return false;
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>(bits >> 8);
      out += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count == 2) out += static_cast<char>(bits >> 4);
  if (count == 3) {
    out += static_cast<char>(bits >> 10);
    out += static_cast<char>(bits >> 2);
  }
  return count != 1;
}

// Text as the readers of addresses see it: a style (`css`) with its comments left out and its
// escapes (\64 or \d for "d") resolved, then without tabs and line breaks, which an address
// may hold anywhere and which its reader drops.
std::string addressText(std::string_view text, bool css) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (css && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    if (css && c == '\\' && i + 1 < text.size()) {
      std::uint32_t code = 0;
      std::size_t j = i + 1;
      while (j < text.size() && j < i + 7 && hexDigit(text[j]) >= 0)
        code = code * 16 + hexDigit(text[j++]);
      if (j == i + 1) {  // an escaped character stands for itself
        out += text[++i];
        continue;
      }
      if (j < text.size() && asciiSpace(text[j])) ++j;  // one blank ends the escape
      i = j - 1;
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else {
        out += '?';  // not a letter of an address's scheme
      }
      continue;
    }
    out += c;
  }
  return out;
}

// Whether a data: address starting at `start` of a style or a style sheet is one that librsvg
// reads: written as url(data:...), after an "=" (an href in a style sheet's instruction) or after
// @import, each maybe quoted. (Other text that says "data:" is only text.)
bool addressAt(std::string_view text, std::size_t start) {
  std::size_t i = start;
  while (i > 0 && asciiSpace(text[i - 1])) --i;
  if (i > 0 && (text[i - 1] == '"' || text[i - 1] == '\'')) --i;
  while (i > 0 && asciiSpace(text[i - 1])) --i;
  if (i > 0 && (text[i - 1] == '(' || text[i - 1] == '=')) return true;
  return i >= 7 && text.substr(i - 7, 7) == "@import";
}

// Adds to `pixels` what the data: address `url` embeds; throws when it is no PNG or JPEG, or
// when the pictures hold too much in all.
void countEmbedded(std::string_view url, const std::string& source, long long& pixels) {
  std::string bytes;
  ImageHeader head;
  if (dataBytes(url, bytes)) head = readImageHeader(bytes);
  if (head.type == ImageHeader::Type::Unknown)
    throw std::runtime_error(source +
                             ": a picture the SVG embeds (a data: address) must be a PNG or JPEG "
                             "image");
  // Each scan of a JPEG is decoded over the whole picture: a few bytes a scan are endless work.
  if (head.type == ImageHeader::Type::Jpeg && jpegScans(bytes) > kMaxJpegScans)
    throw std::runtime_error(source + ": a JPEG the SVG embeds must have at most " +
                             std::to_string(kMaxJpegScans) + " scans");
  pixels += static_cast<long long>(head.width) * head.height;
  if (pixels > kMaxEmbeddedPixels)
    throw std::runtime_error(source + ": the pictures the SVG embeds must hold at most " +
                             std::to_string(kMaxEmbeddedPixels) + " px in all (one is " +
                             std::to_string(head.width) + "x" + std::to_string(head.height) +
                             " px)");
}

bool startsWithData(std::string_view text, std::size_t at) {
  if (at + 5 > text.size()) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != "data:"[i]) return false;
  return at == 0 || !schemeChar(text[at - 1]);
}

// The data: addresses of a style, a style sheet or an attribute other than an href, each to a
// quote, a bracket or the end.
void countEmbeddedIn(std::string_view text, const std::string& source, long long& pixels) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!startsWithData(text, at) || !addressAt(text, at)) continue;
    std::size_t end = text.find_first_of("\"')", at);
    if (end == std::string_view::npos) end = text.size();
    countEmbedded(text.substr(at, end - at), source, pixels);
    at = end;
  }
}

// A turbulence filter computes its noise once an octave for every pixel of its region, and
// numOctaves="1000000" drew for hours; each octave adds half the one before, so the octaves past
// the tenth change no pixel by as much as a quarter of a level.
constexpr double kMaxNoiseOctaves = 10;

void refuseEndlessNoise(const pugi::xml_node& turbulence, const std::string& source) {
  const pugi::xml_attribute a = turbulence.attribute("numOctaves");
  const double octaves = a ? std::strtod(a.value(), nullptr) : 1;
  if (!(octaves <= kMaxNoiseOctaves))
    throw std::runtime_error(source + ": a <feTurbulence> has at most " +
                             std::to_string(static_cast<int>(kMaxNoiseOctaves)) +
                             " octaves, not \"" + a.value() + "\"");
}

// The pictures embedded in the document's attributes, styles and style sheets. A walk with a
// stack of its own: an SVG may nest elements deeply. Its filters' noise is bounded on the way.
// (Addresses of files or of the web are never
// read: librsvg reads nothing a document names unless it knows the document's own place, and a
// drawing is handed to it as bytes.)
void refuseCostlyContent(const pugi::xml_document& doc, const std::string& source) {
  long long pixels = 0;
  std::vector<pugi::xml_node> todo{doc};
  while (!todo.empty()) {
    pugi::xml_node n = todo.back();
    todo.pop_back();
    switch (n.type()) {
      case pugi::node_pcdata:
      case pugi::node_cdata:
        continue;  // a style's, read with the rest of it below
      case pugi::node_pi:
        countEmbeddedIn(addressText(n.value(), true), source, pixels);
        continue;
      default:
        break;
    }
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view name = a.name();
      if (name == "href" || (name.size() > 5 && name.substr(name.size() - 5) == ":href")) {
        // An href is one address, blanks around it left out.
        const std::string text = addressText(a.value(), false);
        std::string_view value = text;
        while (!value.empty() && asciiSpace(value.front())) value.remove_prefix(1);
        while (!value.empty() && asciiSpace(value.back())) value.remove_suffix(1);
        if (startsWithData(value, 0)) countEmbedded(value, source, pixels);
      } else {
        // Presentation attributes (fill="url(...)") are read as styles are.
        countEmbeddedIn(addressText(a.value(), true), source, pixels);
      }
    }
    const std::string_view name = localName(n);
    if (n.type() == pugi::node_element && name == "feTurbulence") refuseEndlessNoise(n, source);
    if (n.type() == pugi::node_element && name == "style") {
      // A style sheet is the text of the element's own, joined as librsvg joins it: across the
      // comments and CDATA sections between (which split an address), past the elements in it.
      std::string sheet;
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) sheet += c.value();
      countEmbeddedIn(addressText(sheet, true), source, pixels);
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) todo.push_back(c);
  }
}

// A text size past this is a mistake, and librsvg aborts the whole program on some of them.
constexpr double kMaxFontSize = 2048;
// The most characters the <text> elements of one drawing hold between them: librsvg lays all of
// it out at every size the drawing is shown at (the game's own drawings hold at most a few
// hundred).
constexpr std::size_t kMaxTextChars = 4096;

// The font-size of an element, from its attribute or its style ("font-size:40px"), in px; -1 when
// it names none, NaN when it is not a plain number of px or pt.
double fontSizeOf(const pugi::xml_node& n) {
  std::string v = n.attribute("font-size").value();
  std::string style = n.attribute("style").value();
  if (auto at = style.find("font-size"); at != std::string::npos) {
    auto colon = style.find(':', at);
    auto end = style.find(';', at);
    if (colon != std::string::npos)
      v = style.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
  }
  auto first = v.find_first_not_of(" \t");
  if (first == std::string::npos) return -1;
  v = v.substr(first);
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  if (end == v.c_str()) return -1;  // a keyword ("larger") or a percentage of the parent
  std::string unit(end);
  while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t')) unit.pop_back();
  if (unit == "pt")
    d *= 4.0 / 3.0;
  else if (!(unit.empty() || unit == "px" || unit == "%" || unit == "em"))
    return -1;
  return unit == "em" ? d * 16 : (unit == "%" ? d * 0.16 : d);
}

// The characters (not bytes) of the text inside the <text> elements below `svg`, counted up to
// just past `most`. A walk with a stack of its own: an SVG may nest elements deeply.
std::size_t textChars(const pugi::xml_node& svg, std::size_t most) {
  std::size_t chars = 0;
  std::vector<std::pair<pugi::xml_node, bool>> todo{
      {svg, false}};  // a node, and whether inside <text>
  while (!todo.empty() && chars <= most) {
    auto [n, inText] = todo.back();
    todo.pop_back();
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      if (inText)
        for (const char* p = n.value(); *p; ++p)
          chars += (static_cast<unsigned char>(*p) & 0xc0) != 0x80;
      continue;
    }
    const bool text = inText || (n.type() == pugi::node_element && localName(n) == "text");
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) todo.emplace_back(c, text);
  }
  return chars;
}

// Elements that have librsvg draw what they hold, or what they point at, wherever they are
// used: as often as a drawing of a few bytes likes (a <use> two thousand times, a <marker> at
// every vertex of a path). With text among what they draw, the bound on its characters would
// mean nothing (a 74 KB drawing laid out for minutes).
constexpr const char* kDrawnByReference[] = {"use",  "marker",   "pattern",
                                             "mask", "clipPath", "symbol"};

// The first element below `svg` that draws by reference, or "" (a walk of its own, as above).
std::string drawnByReference(const pugi::xml_node& svg) {
  std::vector<pugi::xml_node> todo{svg};
  while (!todo.empty()) {
    pugi::xml_node n = todo.back();
    todo.pop_back();
    if (n.type() != pugi::node_element) continue;
    const std::string_view name = localName(n);
    for (const char* r : kDrawnByReference)
      if (name == r) return r;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) todo.push_back(c);
  }
  return "";
}

void refuseHugeText(const pugi::xml_node& svg, const std::string& source) {
  if (textChars(svg, kMaxTextChars) > kMaxTextChars)
    throw std::runtime_error(source + ": the SVG's text must be at most " +
                             std::to_string(kMaxTextChars) + " characters in all");
  if (std::string e = drawnByReference(svg); !e.empty())
    throw std::runtime_error(source + ": an SVG with text has no <" + e +
                             "> (its text would be laid out as often as it is used)");
  for (auto n : svg.select_nodes("//*[@font-size or contains(@style, 'font-size')]")) {
    double d = fontSizeOf(n.node());
    if (d >= 0 && !(d <= kMaxFontSize))
      throw std::runtime_error(source + ": a font-size must be at most " +
                               std::to_string(static_cast<int>(kMaxFontSize)) + " px, not \"" +
                               (n.node().attribute("font-size")
                                    ? n.node().attribute("font-size").value()
                                    : n.node().attribute("style").value()) +
                               "\"");
  }
}

// What an earlier load measured of a drawing of the same bytes (PackMemo): kept between runs in
// the user's cache folder, so told, never trusted.
struct KnownSize {
  Rect bounds;
  bool hasText = false;
};

// The area the document covers in its own px: the viewBox scaled to width × height. `hasText`:
// whether it holds a <text> element. Everything the document holds is checked whether or not its
// size is `known`: only measuring it is left out, when the document agrees that it holds text or
// that it holds none.
Rect sizeOf(const std::string& data, const std::string& source, bool& hasText,
            const KnownSize* known = nullptr) {
  pugi::xml_document doc;
  auto res = doc.load_buffer(data.data(), data.size(),
                             pugi::parse_default | pugi::parse_doctype | pugi::parse_pi);
  if (!res) throw std::runtime_error(source + ": not valid SVG: " + res.description());
  refuseEntities(doc, source);
  refuseCostlyContent(doc, source);
  auto svg = doc.document_element();
  hasText = static_cast<bool>(svg.find_node([](const pugi::xml_node& n) {
    return n.type() == pugi::node_element && localName(n) == "text";
  }));
  std::string root = svg.name();
  if (root != "svg" && root != "svg:svg")
    throw std::runtime_error(source + ": not valid SVG: the top element is <" + root + ">");
  if (hasText) refuseHugeText(svg, source);
  if (known && known->hasText == hasText) return known->bounds;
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
    if (!hasVb)
      throw std::runtime_error(source +
                               ": the SVG's viewBox must be four numbers with a positive size");
  }
  if (hasVb) {
    if (w < 0) w = vb.w;
    if (h < 0) h = vb.h;
    Rect r{vb.x * w / vb.w, vb.y * h / vb.h, w, h};
    // The drawing's origin is where the viewBox puts it; far away is a mistake, and past a float's
    // range it would break every transform that places the drawing.
    if (!(std::abs(r.x) <= Drawing::kMaxOffset && std::abs(r.y) <= Drawing::kMaxOffset &&
          r.w <= Drawing::kMaxSide && r.h <= Drawing::kMaxSide))
      throw std::runtime_error(source + ": the SVG's viewBox makes it more than " +
                               std::to_string(Drawing::kMaxSide) +
                               " px wide or high, or puts its corner more than " +
                               std::to_string(Drawing::kMaxOffset) + " px from its origin");
    return r;
  }
  if (w < 0 || h < 0)
    throw std::runtime_error(source + ": SVG has no size (give it width, height and viewBox)");
  return {0, 0, w, h};
}

}  // namespace

void straightenInPlace(Raster& r) {
  auto* px = reinterpret_cast<std::uint32_t*>(r.rgba.data());
  for (size_t i = 0, n = static_cast<size_t>(r.width) * r.height; i < n; ++i) {
    std::uint32_t p = px[i];
    unsigned a = p >> 24, rr = (p >> 16) & 255, g = (p >> 8) & 255, bb = p & 255;
    if (a == 0) continue;
    if (a != 255) {
      rr = std::min(255u, (rr * 255 + a / 2) / a);
      g = std::min(255u, (g * 255 + a / 2) / a);
      bb = std::min(255u, (bb * 255 + a / 2) / a);
    }
    auto* out = reinterpret_cast<std::uint8_t*>(&px[i]);
    out[0] = static_cast<std::uint8_t>(rr);
    out[1] = static_cast<std::uint8_t>(g);
    out[2] = static_cast<std::uint8_t>(bb);
    out[3] = static_cast<std::uint8_t>(a);
  }
}

Raster rasterFromCairo(cairo_surface_t* surf) {
  Raster r;
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data(surf))
    return r;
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
  std::uint64_t hash = ContentHash::of(svg);
  return fromData(std::move(svg), std::move(sourceName), hash);
}

std::shared_ptr<Drawing> Drawing::fromData(std::string svg, std::string sourceName,
                                           std::uint64_t contentHash) {
  bool hasText = false;
  Rect bounds = sizeOf(svg, sourceName, hasText);
  return made(std::move(svg), std::move(sourceName), contentHash, bounds, hasText);
}

std::string Drawing::check() const {
  try {
    g_object_unref(parseRsvg(data_, source_));
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

std::shared_ptr<Drawing> Drawing::fromKnownSize(std::string svg, std::string sourceName,
                                                std::uint64_t contentHash, Rect bounds,
                                                bool hasText) {
  const KnownSize known{bounds, hasText};
  bool text = false;
  Rect measured = sizeOf(svg, sourceName, text, &known);
  return made(std::move(svg), std::move(sourceName), contentHash, measured, text);
}

std::shared_ptr<Drawing> Drawing::made(std::string svg, std::string sourceName,
                                       std::uint64_t contentHash, Rect bounds, bool hasText) {
  auto d = std::shared_ptr<Drawing>(new Drawing());
  d->bounds_ = bounds;
  d->hasText_ = hasText;
  d->contentHash_ = contentHash;
  d->data_ = std::move(svg);
  d->source_ = std::move(sourceName);
  d->id_ = nextId++;
  return d;
}

Drawing::~Drawing() = default;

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
  auto side = [](double px) {
    return static_cast<int>(std::clamp(std::ceil(px - 0.01), 1.0, 1e6));
  };
  return rasterisePixels(side(bounds_.w * std::abs(sx)), side(bounds_.h * std::abs(sy)));
}

Raster Drawing::rasterisePixels(int pw, int ph, PixelRect crop) const {
  // A parse of its own, let go after: parsed documents are large, and a drawing is drawn again
  // only at a new size. (The pack was checked when it loaded, so the parse succeeds.)
  void* h = newHandle();
  Raster r = rasteriseWith(h, pw, ph, crop);
  freeHandle(h);
  return r;
}

Raster Drawing::rasteriseWith(void* handle, int pw, int ph, PixelRect crop) const {
  pw = std::max(1, pw);
  ph = std::max(1, ph);
  if (crop.w <= 0 || crop.h <= 0) crop = {0, 0, pw, ph};
  Raster r;
  if (crop.w > kCairoMaxSide || crop.h > kCairoMaxSide)
    return Raster{};  // nothing cairo could draw
  UniformPicture pic{};
  if (hasText_ && handle) pic = uniformPicture(bounds_.w, bounds_.h, pw, ph);
  if (hasText_ && handle && pic.stretched) {
    // Text is laid out at one scale for both axes and the picture stretched to its shown size.
    // The picture at that scale is drawn a band at a time and each band resampled into place,
    // so that only a band of it exists at once, never the whole (up to twice the shown area).
    const double fx = bounds_.w * pic.scale / pw,
                 fy = bounds_.h * pic.scale / ph;  // source px a shown px
    constexpr int kBandRows = 256, kMargin = 2;
    r.width = crop.w;
    r.height = crop.h;
    r.rgba.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
    for (int y0 = crop.y; y0 < crop.y + crop.h; y0 += kBandRows) {
      int y1 = std::min(y0 + kBandRows, crop.y + crop.h);
      double sx0 = crop.x * fx, sy0 = y0 * fy;
      auto [ox, oy, bw, bh] = sourceBox(crop.x, y0, crop.x + crop.w, y1, fx, fy, kMargin);
      cairo_surface_t* band = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh);
      if (cairo_surface_status(band) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(band);
        return Raster{};
      }
      cairo_t* cr = cairo_create(band);
      cairo_translate(cr, -ox, -oy);
      cairo_scale(cr, pic.scale, pic.scale);
      cairo_translate(cr, -bounds_.x, -bounds_.y);
      RsvgRectangle viewport{bounds_.x, bounds_.y, bounds_.w, bounds_.h};
      rsvg_handle_render_document(static_cast<RsvgHandle*>(handle), cr, &viewport, nullptr);
      cairo_destroy(cr);
      cairo_surface_flush(band);
      resamplePixels(cairo_image_surface_get_data(band), bw, bh,
                     cairo_image_surface_get_stride(band), sx0 - ox, sy0 - oy, crop.w * fx,
                     (y1 - y0) * fy, r.rgba.data() + static_cast<size_t>(y0 - crop.y) * r.width * 4,
                     r.width, y1 - y0, r.width * 4);
      cairo_surface_destroy(band);
    }
    straightenInPlace(r);
    return r;
  }
  r.width = crop.w;
  r.height = crop.h;
  // cairo draws straight into the raster's bytes, which are then turned from premultiplied
  // native-endian ARGB into straight RGBA in place: one buffer a picture, not two.
  r.rgba.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
  if (!handle) return r;
  cairo_surface_t* surf = cairo_image_surface_create_for_data(r.rgba.data(), CAIRO_FORMAT_ARGB32,
                                                              r.width, r.height, r.width * 4);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {  // too large for cairo: nothing to show
    cairo_surface_destroy(surf);
    return Raster{};
  }
  cairo_t* cr = cairo_create(surf);
  cairo_translate(cr, -crop.x, -crop.y);
  cairo_scale(cr, pw / bounds_.w, ph / bounds_.h);
  cairo_translate(cr, -bounds_.x, -bounds_.y);
  RsvgRectangle viewport{bounds_.x, bounds_.y, bounds_.w, bounds_.h};
  rsvg_handle_render_document(static_cast<RsvgHandle*>(handle), cr, &viewport, nullptr);
  cairo_destroy(cr);
  cairo_surface_flush(surf);
  cairo_surface_destroy(surf);
  straightenInPlace(r);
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

void Drawing::buildHitMaskLocked(void* handle) const {
  // A cell is hit when the drawing, every shape made opaque, covers it: the cell's coverage
  // (cairo's A8 at the mask's resolution) is over 8%.
  auto* h = static_cast<RsvgHandle*>(handle);
  double k = std::min(1.0, std::sqrt(kHitCells / std::max(1.0, bounds_.w * bounds_.h)));
  // Full resolution rounds up (every px gets its cell); a reduced one rounds down (within budget).
  auto cells = [k](double len) {
    return std::max(1, static_cast<int>(k < 1 ? std::floor(len * k) : std::ceil(len - 0.01)));
  };
  int w = cells(bounds_.w), hh = cells(bounds_.h);
  std::vector<std::uint64_t> bits((static_cast<size_t>(w) * hh + 63) / 64, 0);
  if (h) {
    GError* err = nullptr;
    rsvg_handle_set_stylesheet(h, reinterpret_cast<const guint8*>(kOpaqueCss),
                               std::char_traits<char>::length(kOpaqueCss), &err);
    if (err) g_error_free(err);
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, w, hh);
    if (cairo_surface_status(surf) == CAIRO_STATUS_SUCCESS) {  // else no mask: never hit
      renderInto(h, surf, bounds_, w / bounds_.w, hh / bounds_.h);
      const unsigned char* px = cairo_image_surface_get_data(surf);
      int stride = cairo_image_surface_get_stride(surf);
      for (int yy = 0; yy < hh; ++yy)
        for (int xx = 0; xx < w; ++xx)
          if (px[yy * stride + xx] > 20) {
            size_t i = static_cast<size_t>(yy) * w + xx;
            bits[i / 64] |= std::uint64_t{1} << (i % 64);
          }
    }
    cairo_surface_destroy(surf);
  }
  hitBits_ = std::move(bits);
  hitW_ = w;
  hitH_ = hh;
  hitReady_.store(true, std::memory_order_release);
}

void Drawing::buildHitMaskWith(void* handle) const {
  std::lock_guard lock(hitBuild_);
  if (!hitMaskReady()) buildHitMaskLocked(handle);
}

bool Drawing::hits(Point p) const {
  if (!bounds_.contains(p)) return false;
  if (!hitMaskReady()) {
    std::lock_guard lock(hitBuild_);  // a worker building it: wait for it rather than build twice
    if (!hitMaskReady()) {
      void* h = newHandle();  // an unreadable drawing gets an empty mask: it is never hit
      buildHitMaskLocked(h);
      freeHandle(h);
    }
  }
  int xx = static_cast<int>((p.x - bounds_.x) * hitW_ / bounds_.w);
  int yy = static_cast<int>((p.y - bounds_.y) * hitH_ / bounds_.h);
  if (xx < 0 || yy < 0 || xx >= hitW_ || yy >= hitH_) return false;
  size_t i = static_cast<size_t>(yy) * hitW_ + xx;
  return (hitBits_[i / 64] >> (i % 64)) & 1;
}

}  // namespace he
