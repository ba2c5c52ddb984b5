// Downloaded icons: the header is read first (type and size, so that a small file announcing a
// huge picture is refused before anything is decoded), then SDL_image decodes, the picture is
// resampled to the slot and wrapped as an SVG image, which the renderer scales like any drawing.
#include "icon_image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "resample.h"
#include "svg.h"

namespace he {
namespace {

std::uint32_t be32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) |
         (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
int be16(const std::string& b, std::size_t at) {
  return (int(std::uint8_t(b[at])) << 8) | int(std::uint8_t(b[at + 1]));
}

ImageHeader pngHeader(const std::string& b) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0) return {};
  std::uint32_t w = be32(b, 16), h = be32(b, 20);
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return {};
  return {ImageHeader::Type::Png, int(w), int(h)};
}

// A marker with no length after it: TEM and the restarts.
bool standalone(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

ImageHeader jpegHeader(const std::string& b) {
  // Segments after SOI until a start-of-frame, which holds the size.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (std::uint8_t(b[at]) != 0xff) {  // not a marker where one must be: skipped to the next,
      ++at;                             // as the decoder and jpegScans do
      continue;
    }
    std::uint8_t marker = std::uint8_t(b[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (standalone(marker)) {
      at += 2;
      continue;
    }
    int length = be16(b, at + 2);
    if (length < 2) return {};
    bool sof =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (sof) {
      if (at + 9 > b.size()) return {};
      int h = be16(b, at + 5), w = be16(b, at + 7);
      if (w == 0 || h == 0) return {};
      return {ImageHeader::Type::Jpeg, w, h};
    }
    if (marker == 0xd9 || marker == 0xda) return {};  // no frame before the scan or the end
    at += 2 + std::size_t(length);
  }
  return {};
}

}  // namespace

int jpegScans(const std::string& b, int stopAfter) {
  int scans = 0;
  std::size_t at = 2;  // after SOI
  while (at + 1 < b.size() && scans <= stopAfter) {
    if (std::uint8_t(b[at]) != 0xff) {  // not a marker where one must be: skipped to the next,
      ++at;                             // as the decoder does
      continue;
    }
    const std::uint8_t marker = std::uint8_t(b[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd9) break;  // end of image
    if (standalone(marker)) {
      at += 2;
      continue;
    }
    if (at + 4 > b.size()) break;
    at += 2 + std::size_t(be16(b, at + 2));
    if (marker != 0xda) continue;
    ++scans;
    // The entropy-coded data runs to the next marker: 0xff followed by neither 0x00 (a stuffed
    // 0xff) nor a restart marker.
    while (at + 1 < b.size()) {
      if (std::uint8_t(b[at]) == 0xff) {
        const std::uint8_t next = std::uint8_t(b[at + 1]);
        if (next != 0x00 && !(next >= 0xd0 && next <= 0xd7)) break;
        at += 2;
      } else {
        ++at;
      }
    }
  }
  return scans;
}

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    std::uint32_t v = (std::uint32_t(std::uint8_t(in[i])) << 16) |
                      (std::uint32_t(std::uint8_t(in[i + 1])) << 8) | std::uint8_t(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kBase64[(v >> s) & 63];
  }
  if (i < in.size()) {
    std::uint32_t v = std::uint32_t(std::uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= std::uint32_t(std::uint8_t(in[i + 1])) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

IconPicture failed(std::string why) { return {"", std::move(why)}; }

}  // namespace

ImageHeader readImageHeader(const std::string& bytes) {
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() >= 8 && bytes.compare(0, 8, kPng, 8) == 0) return pngHeader(bytes);
  if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xff && std::uint8_t(bytes[1]) == 0xd8 &&
      std::uint8_t(bytes[2]) == 0xff)
    return jpegHeader(bytes);
  return {};
}

namespace {

// Why these bytes are not decoded at all ("" when they may be): the slot, the type and the size
// the header announces, and a JPEG's end marker and scans, all read without decoding anything.
std::string refusal(const std::string& bytes, const ImageHeader& head, int slotW, int slotH,
                    int pixelsPerUnit) {
  if (slotW <= 0 || slotH <= 0 || pixelsPerUnit <= 0 || slotW * pixelsPerUnit > 4096 ||
      slotH * pixelsPerUnit > 4096)
    return "bad slot size";
  if (head.type == ImageHeader::Type::Unknown) return "not a PNG or JPEG image";
  if (head.width > kMaxIconSide || head.height > kMaxIconSide ||
      long(head.width) * long(head.height) > kMaxIconPixels)
    return "picture of " + std::to_string(head.width) + "x" + std::to_string(head.height) +
           " px is larger than an icon may be";
  if (bytes.size() > std::size_t(INT32_MAX)) return "too many bytes";
  if (head.type != ImageHeader::Type::Jpeg) return "";
  // A JPEG cut short still decodes, grey where its data stopped: it must reach its end marker.
  if (std::uint8_t(bytes[bytes.size() - 2]) != 0xff ||
      std::uint8_t(bytes[bytes.size() - 1]) != 0xd9)
    return "JPEG cut short";
  if (jpegScans(bytes) > kMaxJpegScans)
    return "JPEG of more than " + std::to_string(kMaxJpegScans) + " scans";
  return "";
}

// A decoded picture in cairo's ARGB32: premultiplied, native-endian 32-bit words.
struct Pixels {
  int w = 0, h = 0;
  std::vector<std::uint8_t> data;  // w * 4 bytes a row
};

// SDL's ARGB8888 surface, its colours multiplied by their alpha.
Pixels premultiplied(const SDL_Surface& argb) {
  Pixels px{argb.w, argb.h,
            std::vector<std::uint8_t>(std::size_t(argb.w) * std::size_t(argb.h) * 4)};
  for (int y = 0; y < px.h; ++y) {
    const auto* row =
        static_cast<const std::uint8_t*>(argb.pixels) + std::size_t(y) * std::size_t(argb.pitch);
    auto* out = px.data.data() + std::size_t(y) * std::size_t(px.w) * 4;
    for (int x = 0; x < px.w; ++x) {
      std::uint32_t p;
      std::memcpy(&p, row + x * 4, 4);
      std::uint32_t a = p >> 24;
      auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      p = (a << 24) | (pm((p >> 16) & 0xff) << 16) | (pm((p >> 8) & 0xff) << 8) | pm(p & 0xff);
      std::memcpy(out + x * 4, &p, 4);
    }
  }
  return px;
}

// Decodes the bytes with SDL_image into `px`; returns "" or why it could not.
std::string decode(const std::string& bytes, const ImageHeader& head, Pixels& px) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return SDL_GetError();
  SDL_Surface* decoded =
      IMG_LoadTyped_RW(rw, 1, head.type == ImageHeader::Type::Png ? "PNG" : "JPG");
  if (!decoded) return std::string("cannot decode: ") + SDL_GetError();
  // The decoder must give what the header announced: the caps were checked on those numbers.
  if (decoded->w != head.width || decoded->h != head.height) {
    SDL_FreeSurface(decoded);
    return "decoded size differs from the header";
  }
  // Cairo's ARGB32 is SDL's ARGB8888, once premultiplied.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) return SDL_GetError();
  px = premultiplied(*argb);
  SDL_FreeSurface(argb);
  return "";
}

// The picture resampled to pw × ph pixels, as PNG bytes into `png`; returns "" or why not.
std::string scaledPng(const Pixels& px, int pw, int ph, std::string& png) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surf);
    return "cannot make the picture";
  }
  cairo_surface_flush(surf);
  resamplePixels(px.data.data(), px.w, px.h, px.w * 4, px.w, px.h,
                 cairo_image_surface_get_data(surf), pw, ph, cairo_image_surface_get_stride(surf));
  cairo_surface_mark_dirty(surf);
  const cairo_status_t written = cairo_surface_write_to_png_stream(surf, &appendPng, &png);
  cairo_surface_destroy(surf);
  return written == CAIRO_STATUS_SUCCESS ? "" : "cannot encode the picture";
}

// A drawing of the slot, clear, with the PNG placed at (x, y) in w × h design px.
std::string slotSvg(int slotW, int slotH, double x, double y, double w, double h,
                    const std::string& png) {
  char frame[512];
  std::snprintf(
      frame, sizeof frame,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">"
      "<rect width=\"%d\" height=\"%d\" fill=\"#000\" fill-opacity=\"0\"/>"
      "<image x=\"%.3f\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\" preserveAspectRatio=\"none\" "
      "xlink:href=\"data:image/png;base64,",
      slotW, slotH, slotW, slotH, slotW, slotH, x, y, w, h);
  return frame + base64(png) + "\"/></svg>";
}

}  // namespace

IconPicture decodeIcon(const std::string& bytes, int slotW, int slotH, int pixelsPerUnit) {
  const ImageHeader head = readImageHeader(bytes);
  if (std::string why = refusal(bytes, head, slotW, slotH, pixelsPerUnit); !why.empty())
    return failed(why);
  Pixels px;
  if (std::string why = decode(bytes, head, px); !why.empty()) return failed(why);
  // Fit inside the slot, keeping the picture's proportions, centred.
  const double fit = std::min(double(slotW) / px.w, double(slotH) / px.h);
  const double shownW = px.w * fit, shownH = px.h * fit;
  const int pw = std::max(1, int(std::lround(shownW * pixelsPerUnit)));
  const int ph = std::max(1, int(std::lround(shownH * pixelsPerUnit)));
  std::string png;
  if (std::string why = scaledPng(px, pw, ph, png); !why.empty()) return failed(why);
  return {slotSvg(slotW, slotH, (slotW - shownW) / 2, (slotH - shownH) / 2, shownW, shownH, png),
          ""};
}

std::shared_ptr<Drawing> iconDrawing(const IconPicture& picture, const std::string& sourceName) {
  if (picture.svg.empty()) return nullptr;
  try {
    return Drawing::fromData(picture.svg, sourceName);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace he
