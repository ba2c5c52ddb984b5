#include "tools/promo_server.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace he::promo {

namespace {

// Element names of the feed, in output order. kCounts and kKinds are read with the same index, so
// the three must stay in step.
const char* const kCategories[] = {"Escape_Game", "Dress_up_Game", "Kissing_Game",
                                   "Hidden_Objects"};
// 38 entries in all: numbers 1 to 25, 26 to 35 and 36 to 38. The fourth category has none, but its
// element is still written, empty.
const int kCounts[] = {25, 10, 3, 0};
// The spaces at both ends join the word before and the number after, as in "Tower Escape 1".
const char* const kKinds[] = {" Escape ", " Dress Up ", " Kiss ", " Hidden "};
// Exactly 25 words, the modulus used in sample(). The step of 7 shares no factor with 25, so the
// 25 entries of the first category each get a different word.
const char* const kWords[] = {
    "Lost",   "Castle", "Moon",   "Garden", "Secret",  "Winter", "Cabin", "Tower",   "Ruby",
    "Island", "Forest", "Mirror", "Clock",  "Harbor",  "Velvet", "Amber", "Lantern", "Marble",
    "Jungle", "Cellar", "Orchid", "Comet",  "Cottage", "Attic",  "Meadow"};

struct Names {
  const char* shape;
  Shape value;
};
// Read in both directions, by shapeName() and shapeOf(). A shape without a row here has the name
// "?" and cannot be chosen by name.
const Names kShapes[] = {
    {"sample", Shape::Sample},          {"missing-fields", Shape::MissingFields},
    {"malformed", Shape::Malformed},    {"empty", Shape::Empty},
    {"error500", Shape::Error500},      {"silent", Shape::Silent},
    {"oversized", Shape::Oversized},    {"redirect-loop", Shape::RedirectLoop},
    {"big-icons", Shape::BigIcons},     {"text-icons", Shape::TextIcons},
    {"vast-icons", Shape::VastIcons},   {"bad-links", Shape::BadLinks},
    {"long-titles", Shape::LongTitles}, {"huge-title", Shape::HugeTitle},
    {"title-lines", Shape::TitleLines}, {"many-scans", Shape::ManyScans},
    {"not-utf8", Shape::NotUtf8},       {"many-entries", Shape::ManyEntries},
    {"deep-feed", Shape::DeepFeed},
};

// A square icon: a coloured tile, a ring and the number, drawn with cairo.
// A JPEG has no transparency: its corners are painted the catalogue's dark brown.
cairo_surface_t* drawIcon(int n, int side, bool opaque) {
  // 32-bit pixels with alpha on top, in native byte order: the layout that jpegIcon() names to SDL
  // as ARGB8888.
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surf);
  if (opaque) {
    cairo_set_source_rgb(cr, 0x1c / 255.0, 0x12 / 255.0, 0x0a / 255.0);
    cairo_paint(cr);
  }
  // Neighbouring numbers get hues 47 degrees apart, and none repeats within 360. For n = 1 the hue
  // is 47/360, about 0.13, and the three channels come to about 0.85, 0.25 and 0.72.
  const double hue = (n * 47 % 360) / 360.0;
  auto channel = [hue](double shift) {
    double h = hue + shift;
    // Drops the whole part, so that a shifted hue wraps round into 0..1.
    h -= static_cast<int>(h);
    double v = std::abs(h * 6 - 3) - 1;
    return 0.25 + 0.6 * std::min(1.0, std::max(0.0, v));
  };
  const double r = side * 0.18;
  // Starts the outline without a line from an earlier point. Cairo joins each corner arc to the
  // next with a straight line, which gives the sides of the tile.
  cairo_new_sub_path(cr);
  cairo_arc(cr, side - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, side - r, side - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, side - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, channel(0), channel(1.0 / 3), channel(2.0 / 3));
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, side * 0.05);
  cairo_arc(cr, side / 2.0, side / 2.0, side * 0.34, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, side * 0.32);
  const std::string text = std::to_string(n);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  // Centres the ink of the number and not its origin: the bearings are the offset from the origin
  // to the ink box, so they are taken off too.
  cairo_move_to(cr, side / 2.0 - ext.width / 2 - ext.x_bearing,
                side / 2.0 - ext.height / 2 - ext.y_bearing);
  cairo_show_text(cr, text.c_str());
  cairo_destroy(cr);
  // Finishes pending drawing before the pixels are read directly, as jpegIcon() does.
  cairo_surface_flush(surf);
  return surf;
}

// Cairo hands over the PNG in pieces; each is appended to the string passed as the closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string pngIcon(int n) {
  cairo_surface_t* surf = drawIcon(n, 192, false);
  std::string out;
  cairo_surface_write_to_png_stream(surf, &appendBytes, &out);
  cairo_surface_destroy(surf);
  return out;
}

// Returns an empty string if SDL cannot wrap or encode the picture.
std::string jpegIcon(int n) {
  const int side = 192;
  cairo_surface_t* surf = drawIcon(n, side, true);
  // The SDL surface borrows cairo's pixels without copying them, so it must be freed before the
  // cairo surface is destroyed.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(surf), side, side, 32, cairo_image_surface_get_stride(surf),
      SDL_PIXELFORMAT_ARGB8888);
  std::string out;
  if (s) {
    // Room for the raw pixels and 64 KiB more: 147456 + 65536 = 212992 bytes.
    std::vector<char> buf(std::size_t(side) * side * 4 + 65536);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    // The 0 keeps the stream open after saving, so its position can still be read: that is the
    // length of the JPEG within the larger buffer.
    if (rw && IMG_SaveJPG_RW(s, rw, 0, 85) == 0)
      out.assign(buf.data(), static_cast<std::size_t>(SDL_RWtell(rw)));
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
  }
  cairo_surface_destroy(surf);
  return out;
}

// A valid PNG header announcing a huge picture, followed by a few bytes of nothing.
std::string vastPng() {
  // Lengths are given explicitly here and for the five bytes below, where a plain literal would
  // end at its first zero byte.
  std::string b("\x89PNG\r\n\x1a\n", 8);
  auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
  };
  // The header's data is 13 bytes: two 4-byte sides and five single bytes. At 30000 x 30000 with
  // four bytes a pixel, decoding would take 3.6 GB.
  be32(13);
  b += "IHDR";
  be32(30000);
  be32(30000);
  b += std::string("\x08\x06\x00\x00\x00", 5);
  be32(0);  // not a real CRC: the header alone must be enough to refuse it
  b += std::string(64, '\0');
  return b;
}

// A grey progressive JPEG of side × side px (side a multiple of 8) with one DC scan and then
// `scans` AC scans of the same band, each a few bytes: every scan is decoded over the whole
// picture, so the bytes are few and the work is huge.
std::string manyScanJpeg(int side, int scans) {
  // Segment lengths in a JPEG count their own two bytes but not the marker: 67 for the
  // quantisation table is 2 + 1 + 64.
  std::string b;
  auto u8 = [&](int v) { b += static_cast<char>(v & 0xff); };
  auto u16 = [&](int v) {
    u8(v >> 8);
    u8(v);
  };
  u16(0xffd8);
  u16(0xffdb);  // one quantisation table of ones
  u16(67);
  u8(0);
  for (int i = 0; i < 64; ++i) u8(1);
  u16(0xffc2);  // progressive frame, one component
  u16(11);
  u8(8);
  u16(side);
  u16(side);
  u8(1);
  u8(1);
  u8(0x11);
  u8(0);
  // Huffman tables of one code each ("0"): DC difference 0, and AC "end of bands" with 14 bits
  // of run length.
  for (int cls : {0x00, 0x10}) {
    u16(0xffc4);
    u16(2 + 1 + 16 + 1);
    u8(cls);
    u8(1);
    for (int i = 1; i < 16; ++i) u8(0);
    // 0xe0 is run class 14 with no coefficient: the run is 2^14 blocks plus the value of the 14
    // bits that follow the code.
    u8(cls == 0 ? 0x00 : 0xe0);
  }
  auto scanHeader = [&](int ss, int se) {
    u16(0xffda);
    u16(8);
    u8(1);
    u8(1);
    u8(0x00);
    u8(ss);
    u8(se);
    u8(0x00);
  };
  // For 2048 px this is 256 x 256 = 65536 blocks, so the DC scan below takes 8192 bytes at one bit
  // a block.
  const long blocks = long(side / 8) * (side / 8);
  scanHeader(0, 0);
  b.append(static_cast<std::size_t>((blocks + 7) / 8), '\0');  // a zero difference a block
  // "0" then 14 bits 10101010101010: a run of 16384 + 10922 blocks; three cover 2048x2048 px.
  // No byte is 0xff, so nothing needs stuffing.
  std::string bits;
  // For 65536 blocks the loop runs three times and gives 45 bits, padded with ones to 48: six
  // bytes. With its 10-byte header a scan takes 16 bytes, so 27000 of them take 432000.
  for (long covered = 0; covered < blocks; covered += 16384 + 10922) bits += "010101010101010";
  while (bits.size() % 8) bits += '1';
  std::string data;
  for (std::size_t i = 0; i < bits.size(); i += 8)
    data += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  for (int k = 0; k < scans; ++k) {
    scanHeader(1, 63);
    b += data;
  }
  u16(0xffd9);
  return b;
}

// A title of `chars` characters: the sample's, then words to the length.
std::string longTitle(const std::string& start, std::size_t chars, const std::string& filler) {
  // Lengths are in bytes. A start longer than the target is cut, and the filler must not be empty
  // or the loop would not end.
  std::string t = start;
  while (t.size() < chars) t += filler;
  t.resize(chars);
  return t;
}

// Works in one pass, so the ampersands it adds are not escaped again. Quotes stay as they are,
// since the results go into element text and not attributes. Other bytes pass unchanged, which the
// NotUtf8 shape relies on.
std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// A cleared flag leaves the element out altogether, unlike an empty string, which gives an element
// with no text.
struct Entry {
  std::string title, icon, link, id;
  bool hasTitle = true, hasIcon = true, hasLink = true, hasId = true;
};

// The limit of 4 keeps the index inside kCategories. The feed() cases find their insertion points
// by the exact closing tags written here, so a change to these must be made there too.
std::string feedOf(const std::vector<std::vector<Entry>>& categories) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>\n";
  for (std::size_t c = 0; c < categories.size() && c < 4; ++c) {
    x += std::string("  <") + kCategories[c] + ">\n";
    for (const Entry& e : categories[c]) {
      x += "    <data>";
      if (e.hasTitle) x += "<game_name>" + xmlEscape(e.title) + "</game_name>";
      if (e.hasIcon) x += "<icon>" + xmlEscape(e.icon) + "</icon>";
      if (e.hasLink) x += "<goole_play_link>" + xmlEscape(e.link) + "</goole_play_link>";
      if (e.hasId) x += "<id>" + xmlEscape(e.id) + "</id>";
      x += "</data>\n";
    }
    x += std::string("  </") + kCategories[c] + ">\n";
  }
  return x + "</games>\n";
}

}  // namespace

const char* shapeName(Shape s) {
  for (const Names& n : kShapes)
    if (n.value == s) return n.shape;
  return "?";
}

// Leaves `out` untouched when the name is unknown.
bool shapeOf(const std::string& name, Shape& out) {
  for (const Names& n : kShapes)
    if (name == n.shape) {
      out = n.value;
      return true;
    }
  return false;
}

// Categories count from 1 here: 2 gives 10, while 4 and anything out of range give 0.
int sampleCount(int category) { return category >= 1 && category <= 4 ? kCounts[category - 1] : 0; }

// `m` guards the fields below it. `port` is read without the lock, because it is set before the
// listening thread starts and not changed after.
struct Server::Impl {
  httplib::Server http;
  std::thread thread;
  int port = -1;
  mutable std::mutex m;
  // Wakes both kinds of held answer, the silent ones and the delayed icons, when `stopping` is
  // set.
  std::condition_variable stopped;
  bool stopping = false;
  Shape shape = Shape::Sample;
  int iconDelayMs = 0;
  std::map<std::string, int> clicks;
  std::map<std::string, int> requests;
  std::map<std::string, std::string> icons;  // generated once, by path

  // Links are built on the address the client itself used, taken from its Host header, with the
  // loopback address and port as the fallback.
  std::string base(const httplib::Request& req) const {
    std::string host = req.get_header_value("Host");
    return "http://" + (host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
  }

  // `n` runs on across categories while `i` starts again in each. Entry 1 is "Tower Escape 1" with
  // /icons/1.png and id 101; entry 26 is "Ruby Dress Up 1" with /icons/26.jpg and id 126.
  std::vector<std::vector<Entry>> sample(const std::string& b) const {
    std::vector<std::vector<Entry>> cats(4);
    int n = 0;
    for (int c = 0; c < 4; ++c)
      for (int i = 1; i <= kCounts[c]; ++i) {
        ++n;
        Entry e;
        e.title = std::string(kWords[(n * 7 + c) % 25]) + kKinds[c] + std::to_string(i);
        e.icon = b + "/icons/" + std::to_string(n) + (n % 2 ? ".png" : ".jpg");
        e.link =
            "https://play.example.com/store/apps/details?id=com.example.game" + std::to_string(n);
        e.id = std::to_string(100 + n);
        cats[c].push_back(e);
      }
    return cats;
  }

  // Cuts the first category from 25 entries to 10 and gives them all the same icon; the other
  // categories stay as in the sample.
  std::vector<std::vector<Entry>> tenWithIcons(const std::string& b,
                                               const std::string& icon) const {
    auto cats = sample(b);
    cats[0].resize(10);
    for (Entry& e : cats[0]) e.icon = b + icon;
    return cats;
  }

  void feed(const httplib::Request& req, httplib::Response& res) {
    Shape s;
    {
      // Held just for the copy: silent() locks the same mutex, so calling it with the lock held
      // would deadlock.
      std::lock_guard lock(m);
      s = shape;
    }
    const std::string b = base(req);
    const char* xml = "text/xml";
    switch (s) {
      case Shape::Sample:
        res.set_content(feedOf(sample(b)), xml);
        break;
      case Shape::MissingFields: {
        auto cats = sample(b);
        cats[0].resize(10);
        // Of the ten, entries 0, 4 and 8 lose the title, 1, 5 and 9 the link, 2 and 6 the id; 3
        // and 7 stay whole.
        for (std::size_t i = 0; i < 10; ++i) {
          cats[0][i].hasTitle = i % 4 != 0;
          cats[0][i].hasLink = i % 4 != 1;
          cats[0][i].hasId = i % 4 != 2;
        }
        res.set_content(feedOf(cats), xml);
        break;
      }
      case Shape::Malformed:
        res.set_content("<games><Escape_Game><data><game_name>Lost</game_name>", xml);
        break;
      case Shape::Empty:
        res.set_content("", xml);
        break;
      // The body is the good sample, so the status alone marks the failure.
      case Shape::Error500:
        res.status = 500;
        res.set_content(feedOf(sample(b)), xml);
        break;
      case Shape::Silent:
        silent();
        break;
      case Shape::Oversized: {
        std::string x = feedOf(sample(b));
        // 9 is the length of the final "</games>" with its newline. The comment goes in just
        // before it, so the feed stays well formed while passing 1 MiB.
        x.insert(x.size() - 9, "<!--" + std::string((1u << 20) + 1024, 'x') + "-->");
        res.set_content(x, xml);
        break;
      }
      case Shape::RedirectLoop:
        // Points back at the feed's own route, so it goes on for as long as this shape is set.
        res.set_redirect("/admin/new_xmlview.php");
        break;
      case Shape::BigIcons:
        res.set_content(feedOf(tenWithIcons(b, "/bad/big.png")), xml);
        break;
      case Shape::TextIcons:
        res.set_content(feedOf(tenWithIcons(b, "/bad/text.png")), xml);
        break;
      case Shape::VastIcons:
        res.set_content(feedOf(tenWithIcons(b, "/bad/vast.png")), xml);
        break;
      case Shape::LongTitles:
      case Shape::HugeTitle:
      case Shape::TitleLines: {
        auto cats = sample(b);
        cats[0].resize(10);
        // LongTitles stretches all ten titles, 1000000 bytes together. The other two shapes change
        // the first entry alone; for TitleLines that is 480000 lines of one letter.
        for (std::size_t i = 0; i < 10; ++i) {
          Entry& e = cats[0][i];
          if (s == Shape::LongTitles)
            e.title = longTitle(e.title, 100000, " Lost Castle Moon");
          else if (i == 0 && s == Shape::HugeTitle)
            e.title = longTitle(e.title, 1000000, "W");
          else if (i == 0)
            e.title = longTitle("", 960000, "a\n");
        }
        res.set_content(feedOf(cats), xml);
        break;
      }
      case Shape::ManyScans:
        res.set_content(feedOf(tenWithIcons(b, "/bad/scans.jpg")), xml);
        break;
      case Shape::NotUtf8: {
        // A stray continuation byte, bytes UTF-8 never uses, an overlong form, a surrogate, and
        // a character cut short at the end.
        auto cats = sample(b);
        cats[0].resize(10);
        for (Entry& e : cats[0]) e.title += " \x80\xff\xfe \xc0\xaf \xed\xa0\x80 \xe2\x82";
        res.set_content(feedOf(cats), xml);
        break;
      }
      case Shape::ManyEntries:
      case Shape::DeepFeed: {
        std::string x = feedOf(sample(b));
        // Either way 7 bytes are added each time, 980000 in all, which with the sample stays below
        // 1 MiB.
        const std::size_t n = 140000;
        if (s == Shape::ManyEntries) {
          std::string empty;
          for (std::size_t i = 0; i < n; ++i) empty += "<data/>";
          // The empty entries follow the 25 real ones inside the first category; the nested
          // elements of the other shape go after all the categories.
          x.insert(x.find("</Escape_Game>"), empty);
        } else {
          std::string deep;
          for (std::size_t i = 0; i < n; ++i) deep += "<a>";
          for (std::size_t i = 0; i < n; ++i) deep += "</a>";
          x.insert(x.find("</games>"), deep);
        }
        res.set_content(x, xml);
        break;
      }
      case Shape::BadLinks: {
        auto cats = sample(b);
        cats[0].resize(10);
        // Link and icon schemes alternate in opposite order, so from entry 5 on each entry has one
        // of each. The first five keep their working icons.
        for (std::size_t i = 0; i < 10; ++i) {
          cats[0][i].link = i % 2 ? "javascript:alert(1)" : "file:///etc/passwd";
          if (i >= 5) cats[0][i].icon = i % 2 ? "file:///etc/passwd" : "javascript:alert(1)";
        }
        res.set_content(feedOf(cats), xml);
        break;
      }
    }
  }

  // Holds the answer back until the server stops.
  void silent() {
    // The wait gives up the mutex while it sleeps, so other requests go on. Once the server is
    // stopping it returns at once.
    std::unique_lock lock(m);
    stopped.wait(lock, [this] { return stopping; });
  }

  void icon(const httplib::Request& req, httplib::Response& res) {
    int delay;
    {
      std::lock_guard lock(m);
      delay = iconDelayMs;
    }
    if (delay > 0) {
      std::unique_lock lock(m);
      // A stop cuts the delay short, so a long one does not hold up shutdown.
      stopped.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stopping; });
    }
    const std::string path = req.path;
    // The route requires at least one character after "/icons/", so this offset is always within
    // the path.
    const std::string name = path.substr(7);  // after "/icons/"
    const std::size_t dot = name.find('.');
    int n = 0;
    try {
      // Throws when the name does not start with a number or the number does not fit an int; both
      // become a 404.
      n = std::stoi(name.substr(0, dot));
    } catch (...) {
      res.status = 404;
      return;
    }
    // Taken from the first dot, so "1.2.png" has the extension ".2.png" and is refused, as is a
    // name with no dot.
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (ext != ".png" && ext != ".jpg") {
      res.status = 404;
      return;
    }
    std::string bytes;
    {
      std::lock_guard lock(m);
      auto it = icons.find(path);
      if (it != icons.end()) bytes = it->second;
    }
    // Drawn without the lock, so other requests need not wait. Two first requests for one path may
    // both draw it, and the later store replaces the earlier. An empty result is not taken as
    // cached and is tried again next time.
    if (bytes.empty()) {
      bytes = ext == ".png" ? pngIcon(n) : jpegIcon(n);
      std::lock_guard lock(m);
      icons[path] = bytes;
    }
    res.set_content(bytes, ext == ".png" ? "image/png" : "image/jpeg");
  }
};

Server::Server(int port) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  // The library calls this after it has written an answer, so a request still being held back is
  // not counted yet. The path excludes the query string.
  s.http.set_logger([this](const httplib::Request& req, const httplib::Response&) {
    std::lock_guard lock(impl_->m);
    ++impl_->requests[req.path];
  });
  s.http.Get("/admin/new_xmlview.php",
             [&s](const httplib::Request& q, httplib::Response& r) { s.feed(q, r); });
  s.http.Get("/admin/", [&s](const httplib::Request& q, httplib::Response& r) {
    if (q.get_param_value("page") != "counter") {
      r.status = 404;
      return;
    }
    // Clicks are counted by id as sent, without checking that the sample has such an entry.
    std::lock_guard lock(s.m);
    ++s.clicks[q.get_param_value("id")];
    r.set_content("ok\n", "text/plain");
  });
  s.http.Get("/clicks", [&s](const httplib::Request&, httplib::Response& r) {
    std::string out;
    std::lock_guard lock(s.m);
    // One "id count" line each, such as "101 2", sorted by id as text.
    for (const auto& [id, n] : s.clicks) out += id + " " + std::to_string(n) + "\n";
    r.set_content(out, "text/plain");
  });
  s.http.Get(R"(/icons/[^/]+)",
             [&s](const httplib::Request& q, httplib::Response& r) { s.icon(q, r); });
  s.http.Get("/bad/big.png", [](const httplib::Request&, httplib::Response& r) {
    std::string b = pngIcon(1);           // then padding
    b.resize((512u << 10) + 4096, '\0');  // a PNG's bytes followed by more than the cap allows
    r.set_content(b, "image/png");
  });
  s.http.Get("/bad/text.png", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("<html><body>not an image</body></html>", "image/png");
  });
  s.http.Get("/bad/vast.png", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(vastPng(), "image/png");
  });
  s.http.Get("/bad/scans.jpg", [](const httplib::Request&, httplib::Response& r) {
    // Built on the first request and kept, as the language runs a local static's initialiser once
    // even when several threads arrive together.
    static const std::string bytes = manyScanJpeg(2048, 27000);
    r.set_content(bytes, "image/jpeg");
  });
  s.http.Get("/bad/scans-stray.jpg", [](const httplib::Request&, httplib::Response& r) {
    // The same, with a stray byte before its first scan, which a decoder passes over.
    static const std::string bytes = [] {
      std::string b = manyScanJpeg(2048, 27000);
      // No earlier segment contains these two bytes, so the search stops at the first scan header.
      b.insert(b.find("\xff\xda"), 1, '\0');
      return b;
    }();
    r.set_content(bytes, "image/jpeg");
  });
  s.http.Get("/bad/loop",
             [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/bad/loop"); });
  s.http.Get("/bad/silent", [&s](const httplib::Request&, httplib::Response&) { s.silent(); });
  // Port 0 lets the system choose a free one. A failed bind leaves -1, which listening() reports
  // as false.
  s.port = port == 0 ? s.http.bind_to_any_port("127.0.0.1")
                     : (s.http.bind_to_port("127.0.0.1", port) ? port : -1);
  // Without a bound port no thread is started, which is why wait() and stop() check that there is
  // one to join.
  if (s.port > 0) s.thread = std::thread([&s] { s.http.listen_after_bind(); });
}

Server::~Server() { stop(); }

int Server::port() const { return impl_->port; }
bool Server::listening() const { return impl_->port > 0; }

void Server::setShape(Shape s) {
  std::lock_guard lock(impl_->m);
  impl_->shape = s;
}

void Server::setIconDelayMs(int ms) {
  std::lock_guard lock(impl_->m);
  impl_->iconDelayMs = ms;
}

std::map<std::string, int> Server::clicks() const {
  std::lock_guard lock(impl_->m);
  return impl_->clicks;
}

int Server::requests(const std::string& path) const {
  std::lock_guard lock(impl_->m);
  auto it = impl_->requests.find(path);
  return it == impl_->requests.end() ? 0 : it->second;
}

// Blocks until listening ends, and returns at once if it never began.
void Server::wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

// May be called again, as the destructor does. `stopping` is not cleared, so a stopped server
// cannot be started again.
void Server::stop() {
  {
    // Set under the lock so that a handler between checking the flag and going to sleep cannot
    // miss the wake-up. The lock is dropped before the join, because the woken handlers need it to
    // finish, and the listening thread waits for them.
    std::lock_guard lock(impl_->m);
    impl_->stopping = true;
  }
  impl_->stopped.notify_all();
  impl_->http.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace he::promo
