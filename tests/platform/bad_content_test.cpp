// Broken content packs: a pack is input that players edit, so every fault in one is a clear error
// (exit status 2 and one line naming the file, the line where there is one, and the fault), never
// a crash, a hang, a leak, a read outside the pack or a pack's worth of memory. Each case writes a
// small valid pack into a temporary folder and breaks one thing in it; it is loaded through the
// loader, and some cases also through the game itself, headless, which must say so and end
// holding less than 512 MiB at its peak. The game refuses a pack that lacks a symbol it binds
// behaviour to, so the pack also defines each of those, empty (`game.xml`, from the game's own
// binding): nothing places them, and the pack's own symbols stay the ones a case breaks.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/behaviour.h"
#include "platform/content.h"
#include "tests/support/temp_files.h"

namespace he {
namespace {

namespace fs = std::filesystem;

// Line numbers below refer to this file: 2 the stage, 6 the place, 7 the text, 11 the drawn symbol.
constexpr const char* kMain = R"(<content>
  <stage root="Root" width="200" height="100"/>
  <symbol name="Root">
    <layer name="things">
      <key frame="1">
        <place name="box" symbol="Box" x="50" y="0"/>
        <text name="label" x="0" y="70" width="200" height="30" size="20">Box</text>
      </key>
    </layer>
  </symbol>
  <symbol name="Box" src="art/box.svg"/>
</content>
)";

constexpr const char* kBox =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">
<rect width="100" height="100" fill="#840"/></svg>
)";

// An empty symbol for each symbol the game binds behaviour to.
std::string gameSymbols() {
  BehaviourRegistry bound;
  registerBehaviours(bound, GameConfig::fromBuild());
  std::string xml = "<content>\n";
  for (const auto& name : bound.symbols()) xml += "  <symbol name=\"" + name + "\"/>\n";
  return xml + "</content>\n";
}

// The first frame drawn (into `frame.png` beside the pack), then a tap on the drawing: it builds
// the drawing's hit mask, as a player's first tap does.
std::string script(const fs::path& top) {
  return "shot " + (top / "frame.png").string() + "\ntap box\n";
}

using test_files::slurp;
using test_files::spit;

// Replaces the first `from` in the file by `to`.
void edit(const fs::path& p, const std::string& from, const std::string& to) {
  std::string text = slurp(p);
  auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << p << " has no " << from;
  spit(p, text.replace(at, from.size(), to));
}

// The drawing's file replaced by something else.
void replaceBox(const fs::path& pack, const std::function<void(const fs::path&)>& make) {
  fs::remove(pack / "art/box.svg");
  make(pack / "art/box.svg");
}

// `pack/` (the valid pack), `sounds/` and the script, in a folder of their own.
class Pack {
 public:
  // The process id keeps test runs side by side (two build folders, two checkouts) apart.
  explicit Pack(const std::string& name)
      : top_(fs::path(::testing::TempDir()) /
             ("he_bad_content_" + std::to_string(::getpid()) + "_" + name)) {
    clear();
    spit(top_ / "pack/main.xml", kMain);
    spit(top_ / "pack/art/box.svg", kBox);
    spit(top_ / "pack/game.xml", gameSymbols());
    fs::create_directories(top_ / "sounds");
    spit(top_ / "script.txt", script(top_));
  }
  ~Pack() { clear(); }
  fs::path top() const { return top_; }
  fs::path pack() const { return top_ / "pack"; }
  fs::path sounds() const { return top_ / "sounds"; }

  struct Played {
    int status;       // the exit status (124: stopped after 120 s), -1 when a signal ended it
    std::string err;  // what it wrote on stderr
    long peakMiB;     // the most memory it held at once
  };

  // Runs the game headless on the pack (as the user nobody when asked to), keeping what it keeps
  // between runs in `cache` when given one, and loading the libraries of `libraries` first.
  Played play(bool asNobody, const std::string& cache = "",
              const std::string& libraries = "") const {
    std::string cmd = "timeout 120 ";
    if (!cache.empty()) cmd += "env HE_CACHE_DIR='" + cache + "' ";
    if (!libraries.empty()) cmd += "env LD_LIBRARY_PATH='" + libraries + "' ";
    if (asNobody && ::geteuid() == 0) cmd += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    cmd += std::string("'") + HE_GAME_BINARY + "' --headless --content '" + pack().string() +
           "' --sounds '" + sounds().string() + "' --script '" + (top_ / "script.txt").string() +
           "' >/dev/null 2>'" + (top_ / "stderr.txt").string() + "'";
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    struct rusage use {};  // of the shell and all it waited for: the game's own peak
    if (pid < 0 || ::wait4(pid, &status, 0, &use) != pid) return {-1, "could not run the game", 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(top_ / "stderr.txt"),
            use.ru_maxrss / 1024};
  }

 private:
  void clear() {
    std::error_code ec;
    if (fs::exists(top_, ec))
      fs::permissions(top_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(top_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_symlink(ec) && it->is_directory(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(top_, ec);
  }
  fs::path top_;
};

enum class Through {
  Loader,  // loadContent
  Both,    // loadContent, and the game
  Nobody,  // the game only, run as an ordinary user (to whom chmod 000 means something)
  Game,    // the game only: what the game asks of a pack beyond what the loader checks
};

struct Case {
  const char* name;
  std::function<void(const Pack&)> breakIt;
  int exit;           // the game's exit status
  const char* where;  // how the line starts: "file:line: " or "file: "
  const char* says;   // and what it says after that
  Through through = Through::Loader;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string svg(const std::string& attrs,
                const std::string& body = "<rect width=\"100\" height=\"100\"/>") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attrs + ">" + body + "</svg>\n";
}

constexpr const char* kSize = "width=\"100\" height=\"100\" viewBox=\"0 0 100 100\"";

// Symbols `prefix`0 to `prefix`(levels-1), one a line from line 12 of main.xml on, each placing
// `copies` of the next (the last places Box), with the first placed by Root.
void nest(const Pack& p, const std::string& prefix, int levels, int copies) {
  std::string symbols;
  for (int i = 0; i < levels; ++i) {
    std::string next = i + 1 < levels ? prefix + std::to_string(i + 1) : "Box";
    symbols += "<symbol name=\"" + prefix + std::to_string(i) + "\"><layer><key frame=\"1\">";
    for (int c = 0; c < copies; ++c) symbols += "<place symbol=\"" + next + "\"/>";
    symbols += "</key></layer></symbol>\n";
  }
  edit(p.pack() / "main.xml", "<place name=\"box\"",
       "<place symbol=\"" + prefix + "0\"/><place name=\"box\"");
  edit(p.pack() / "main.xml", "</content>", symbols + "</content>");
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Base64, for data: addresses.
std::string base64(const std::string& in) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// The start of a PNG announcing w x h px (its signature and header chunk: all that is read of it
// before it is refused).
std::string pngHead(unsigned w, unsigned h) {
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (unsigned v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
  return b + std::string("\x01\0\0\0\0\0\0\0\0", 9);  // 1 bit grey; the CRC left 0
}

// A progressive JPEG of 8 x 8 px made of `scans` scans of a byte each.
std::string jpegOfScans(int scans) {
  std::string b("\xff\xd8\xff\xc2\0\x0b\x08\0\x08\0\x08\x01\x01\x11\0", 15);
  for (int i = 0; i < scans; ++i) b += std::string("\xff\xda\0\x08\x01\x01\0\0\x3f\0\x55", 11);
  return b + "\xff\xd9";
}

std::string image(const std::string& href) {
  return "<image width=\"100\" height=\"100\" href=\"" + href + "\"/>";
}

// An SVG document of its own, as a data: address (librsvg draws from one as from a file).
const std::string kInnerSvg =
    "data:image/svg+xml;base64," +
    base64(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
        "<pattern id=\"a\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/>"
        "</pattern><rect id=\"r\" width=\"10\" height=\"10\"/></svg>");

// A RIFF WAVE file: `chunks` empty chunks, then its format (tag 1 PCM, 0x11 IMA ADPCM) and
// `bytes` bytes of data; `blockAlign` 0: what the tag and the bits make.
std::string wave(unsigned rate, unsigned bits, std::size_t bytes, unsigned tag = 1, int chunks = 0,
                 unsigned blockAlign = 0) {
  auto le = [](unsigned v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
  };
  std::string body = "WAVE";
  for (int i = 0; i < chunks; ++i) body += "junk" + le(0, 4);
  const unsigned block = blockAlign ? blockAlign : tag == 1 ? bits / 8 : 256;
  body += "fmt " + le(16, 4) + le(tag, 2) + le(1, 2) + le(rate, 4) + le(rate * block, 4) +
          le(block, 2) + le(bits, 2);
  body += "data" + le(static_cast<unsigned>(bytes), 4) + std::string(bytes, '\x80');
  return "RIFF" + le(static_cast<unsigned>(body.size()), 4) + body;
}

// The sound file s.wav of these bytes, and `copies` sounds of it, s0, s1...
std::function<void(const Pack&)> sound(const std::string& bytes, int copies = 1) {
  return [=](const Pack& p) {
    spit(p.sounds() / "s.wav", bytes);
    std::string sounds;
    for (int i = 0; i < copies; ++i)
      sounds += "<sound id=\"s" + std::to_string(i) + "\" file=\"s.wav\"/>";
    edit(p.pack() / "main.xml", "</content>", sounds + "</content>");
  };
}

const std::vector<Case> kCases = {
    // Sizes of drawings.
    {"SvgWiderThanCairoDraws",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg("width=\"40000\" height=\"100\" viewBox=\"0 0 100 100\""));
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: the SVG's width must be at most 8192 px, not \"40000\"", Through::Both},
    // librsvg aborts the program on some text sizes far past any screen.
    {"SvgTextOfAHugeSize",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg("width=\"100\" height=\"100\"",
                "<text x=\"5\" y=\"50\" font-size=\"268888888888888888888\">Box</text>"));
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: a font-size must be at most 2048 px, not \"268888888888888888888\"",
     Through::Both},
    {"SvgTextOfAHugeSizeInItsStyle",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg("width=\"100\" height=\"100\"",
                "<g style=\"fill:red; font-size: 9e9pt\"><text y=\"50\">Box</text></g>"));
     },
     2, "pack/main.xml:11: ", "a font-size must be at most 2048 px", Through::Both},
    {"SvgTextOfAMillionCharacters",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg("width=\"100\" height=\"100\"",
                "<text y=\"50\">Box<tspan>" + std::string(1000000, 'W') + "</tspan></text>"));
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: the SVG's text must be at most 4096 characters in all", Through::Both},
    {"SvgTextOfManySmallTexts",
     [](const Pack& p) {
       std::string many;
       for (int i = 0; i < 5000; ++i) many += "<text y=\"50\">a</text>";
       spit(p.pack() / "art/box.svg", svg("width=\"100\" height=\"100\"", many));
     },
     2, "pack/main.xml:11: ", "the SVG's text must be at most 4096 characters in all"},
    // Text drawn again wherever an element refers to it: 2000 uses of 4000 characters take
    // librsvg minutes to lay out, in a drawing of 74 KB.
    {"SvgTextUsedTwoThousandTimes",
     [](const Pack& p) {
       std::string uses;
       for (int i = 0; i < 2000; ++i)
         uses += "<use xlink:href=\"#t\" y=\"" + std::to_string(i % 90) + "\"/>";
       spit(p.pack() / "art/box.svg",
            svg("xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"100\"",
                "<defs><text id=\"t\" y=\"10\">" + std::string(4000, 'W') + "</text></defs>" +
                    uses));
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: an SVG with text has no <use> (its text would be laid out as often as it "
     "is used)",
     Through::Both},
    {"SvgTextAtEveryVertexOfAPath",
     [](const Pack& p) {
       std::string d = "M0 0";
       for (int i = 0; i < 3000; ++i)
         d += " L" + std::to_string(i % 100) + " " + std::to_string(i % 7);
       spit(p.pack() / "art/box.svg",
            svg("width=\"100\" height=\"100\"",
                "<svg:marker xmlns:svg=\"http://www.w3.org/2000/svg\" id=\"m\"><text y=\"9\">" +
                    std::string(4000, 'W') + "</text></svg:marker><path d=\"" + d +
                    "\" marker-mid=\"url(#m)\"/>"));
     },
     2, "pack/main.xml:11: ", "an SVG with text has no <marker>"},
    {"SvgHeightOf1e10",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg", svg("width=\"100\" height=\"1e10\" viewBox=\"0 0 100 100\""));
     },
     2, "pack/main.xml:11: ", "the SVG's height must be at most 8192 px, not \"1e10\""},
    {"SvgViewBoxOnlyOf1e10",
     [](const Pack& p) { spit(p.pack() / "art/box.svg", svg("viewBox=\"0 0 1e10 100\"")); }, 2,
     "pack/main.xml:11: ", "the SVG's viewBox makes it more than 8192 px wide or high"},
    // Drawings are read on several threads while the XML is: still the first fault in pack order.
    {"BrokenDrawingBeforeAFaultInTheXml",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg("width=\"40000\" height=\"100\" viewBox=\"0 0 100 100\""));
       edit(p.pack() / "main.xml", "</content>",
            "<symbol name=\"Late\" colour=\"red\"/>\n</content>");
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: the SVG's width must be at most 8192 px, not \"40000\""},
    {"FirstOfManyBrokenDrawingSizes",
     [](const Pack& p) {
       std::string symbols;
       for (int i = 1; i <= 80; ++i) {
         std::string file = "art/many" + std::to_string(i) + ".svg";
         spit(p.pack() / file,
              i == 31 || i == 70 ? svg("width=\"9000\" height=\"10\"") : std::string(kBox));
         symbols += "<symbol name=\"Many" + std::to_string(i) + "\" src=\"" + file + "\"/>\n";
       }
       edit(p.pack() / "main.xml", "</content>", symbols + "</content>");
     },
     2, "pack/main.xml:42: ",
     "pack/art/many31.svg: the SVG's width must be at most 8192 px, not \"9000\""},
    {"SvgViewBoxFarFromItsOrigin",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg("width=\"100\" height=\"100\" viewBox=\"1e300 0 100 100\""));
     },
     2, "pack/main.xml:11: ", "puts its corner more than 100000 px from its origin"},

    // Pictures a drawing embeds (data: addresses): librsvg decodes each whole, whatever size it
    // is shown at (a 65 KB PNG of 20000 x 20000 px held 2.7 GB), and draws an embedded SVG
    // document as a drawing of its own, which no check of the drawing sees.
    {"SvgEmbedsAPictureOf20000x20000",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, image("data:image/png;base64," + base64(pngHead(20000, 20000)))));
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: the pictures the SVG embeds must hold at most 16777216 px in all (one is "
     "20000x20000 px)",
     Through::Both},
    {"SvgEmbedsSeventeenPicturesOf1024x1024",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, repeat(image("data:image/png;base64," + base64(pngHead(1024, 1024))), 17)));
     },
     2, "pack/main.xml:11: ", "must hold at most 16777216 px in all (one is 1024x1024 px)"},
    {"SvgEmbedsAJpegOf65Scans",  // each scan is decoded over the whole picture
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, image("data:image/jpeg;base64," + base64(jpegOfScans(65)))));
     },
     2, "pack/main.xml:11: ", "pack/art/box.svg: a JPEG the SVG embeds must have at most 64 scans",
     Through::Both},
    {"SvgEmbedsAPictureInPlainText",  // percent-encoded, not base64
     [](const Pack& p) {
       std::string pct;
       for (unsigned char c : pngHead(20000, 20000)) {
         char hex[4];
         std::snprintf(hex, sizeof hex, "%%%02X", c);
         pct += hex;
       }
       spit(p.pack() / "art/box.svg", svg(kSize, image(" data:image/png," + pct + " ")));
     },
     2, "pack/main.xml:11: ", "(one is 20000x20000 px)"},
    {"SvgUsesAnEmbeddedDocument",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg", svg(kSize, "<use href=\"" + kInnerSvg + "#r\"/>"));
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: a picture the SVG embeds (a data: address) must be a PNG or JPEG image",
     Through::Both},
    {"SvgHrefWithATabInItsScheme",  // the address reader drops tabs anywhere
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, "<use href=\"da&#9;ta" + kInnerSvg.substr(4) + "#r\"/>"));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},
    {"SvgFillsFromAnEmbeddedDocument",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, "<rect width=\"10\" height=\"10\" fill=\"url(" + kInnerSvg + "#a)\"/>"));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},
    {"SvgStyleFillsFromAnEmbeddedDocumentThroughAnEscape",  // \61 is "a"
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, "<rect width=\"10\" height=\"10\" style=\"fill: url(&quot;d\\61 ta" +
                           kInnerSvg.substr(4) + "#a&quot;)\"/>"));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},
    {"SvgStyleSheetOfItsOwn",
     [](const Pack& p) {
       const std::string css = "rect { fill: url(" + kInnerSvg + "#a) }";
       spit(p.pack() / "art/box.svg",
            "<?xml-stylesheet type=\"text/css\" href=\"data:text/css;base64," + base64(css) +
                "\"?>\n" + svg(kSize));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},
    {"SvgStyleElementFillsFromAnEmbeddedDocument",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, "<style>rect { fill: url('" + kInnerSvg + "#a') }</style><rect/>"));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},

    // librsvg reads a style sheet as its element's text joined across comments and CDATA
    // sections, past elements within it.
    {"SvgStyleElementWithAnAddressSplitByAComment",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, "<style>rect { fill: url(<!-- a comment -->d<![CDATA[at]]>a" +
                           kInnerSvg.substr(4) + "#a) }</style><rect/>"));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},
    {"SvgStyleElementWithAnAddressAroundAnElement",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize, "<style>rect { fill: url(<x xmlns=\"urn:x\">zz</x>" + kInnerSvg +
                           "#a) }</style><rect/>"));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},

    // A noise filter works an octave at a time over every pixel it covers.
    {"SvgNoiseOfAMillionOctaves",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize,
                "<filter id=\"n\"><feTurbulence baseFrequency=\"0.9\" "
                "numOctaves=\"1000000\"/></filter><rect width=\"100\" height=\"100\" "
                "filter=\"url(#n)\"/>"));
     },
     2, "pack/main.xml:11: ",
     "pack/art/box.svg: a <feTurbulence> has at most 10 octaves, not \"1000000\"", Through::Both},

    // Any prefix bound to the SVG namespace names SVG's elements for librsvg: each limit holds
    // under a prefix of the drawing's own.
    {"SvgNoiseUnderAPrefixOfItsOwn",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize + std::string(" xmlns:s=\"http://www.w3.org/2000/svg\""),
                "<s:filter id=\"n\"><s:feTurbulence numOctaves=\"1000000\"/></s:filter>"
                "<rect width=\"100\" height=\"100\" filter=\"url(#n)\"/>"));
     },
     2, "pack/main.xml:11: ", "a <feTurbulence> has at most 10 octaves, not \"1000000\""},
    {"SvgTextUsedUnderAPrefixOfItsOwn",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize + std::string(" xmlns:s=\"http://www.w3.org/2000/svg\""),
                "<defs><text id=\"t\" y=\"10\">WWW</text></defs><s:use href=\"#t\"/>"));
     },
     2, "pack/main.xml:11: ", "an SVG with text has no <use>"},
    {"SvgTextUnderAPrefixOfItsOwn",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize + std::string(" xmlns:s=\"http://www.w3.org/2000/svg\""),
                "<s:text y=\"10\">" + std::string(5000, 'W') + "</s:text>"));
     },
     2, "pack/main.xml:11: ", "the SVG's text must be at most 4096 characters in all"},
    {"SvgStyleElementUnderAPrefixOfItsOwn",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            svg(kSize + std::string(" xmlns:s=\"http://www.w3.org/2000/svg\""),
                "<s:style>rect { fill: url('" + kInnerSvg + "#a') }</s:style><rect/>"));
     },
     2, "pack/main.xml:11: ", "must be a PNG or JPEG image"},

    // Links, folders and files that cannot be read.
    {"SymlinkLoopInThePack",
     [](const Pack& p) { fs::create_symlink("loop", p.pack() / "art/loop"); }, 2,
     "pack/art/loop: ", "cannot read: symlink loop", Through::Both},
    {"XmlFileThatIsADanglingLink",
     [](const Pack& p) { fs::create_symlink("gone.xml", p.pack() / "more.xml"); }, 2,
     "pack/more.xml: ", "cannot read: No such file or directory"},
    {"DrawingThatIsAFolder",
     [](const Pack& p) {
       replaceBox(p.pack(), [](const fs::path& f) { fs::create_directory(f); });
     },
     2, "pack/main.xml:11: ", "drawing \"art/box.svg\": pack/art/box.svg is a folder, not a file"},
    {"DrawingThatIsAFifo",
     [](const Pack& p) {
       replaceBox(p.pack(), [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); });
     },
     2, "pack/main.xml:11: ", "drawing \"art/box.svg\": pack/art/box.svg is not a regular file"},
    {"UnreadableXmlFile",
     [](const Pack& p) { fs::permissions(p.pack() / "main.xml", fs::perms::none); }, 2,
     "pack/main.xml: ", "cannot read: Permission denied", Through::Nobody},
    {"UnreadableDrawing",
     [](const Pack& p) { fs::permissions(p.pack() / "art/box.svg", fs::perms::none); }, 2,
     "pack/main.xml:11: ",
     "drawing \"art/box.svg\": pack/art/box.svg cannot read: Permission denied", Through::Nobody},
    {"UnreadableFolder",
     [](const Pack& p) {
       spit(p.pack() / "rooms/room.xml", "<content/>");
       fs::permissions(p.pack() / "rooms", fs::perms::none);
     },
     2, "pack/rooms: ", "cannot read the folder: Permission denied", Through::Nobody},

    // Drawings that librsvg refuses.
    {"SvgEntityLoop",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"&b;\">\n<!ENTITY b "
            "\"&a;\">\n]>\n" +
                svg(kSize, "<text>&a;</text>"));
     },
     2, "pack/main.xml:11: ", "pack/art/box.svg: not valid SVG", Through::Both},
    {"SvgBadUtf8",
     [](const Pack& p) { spit(p.pack() / "art/box.svg", svg(kSize, "<text>\xff\xfe</text>")); }, 2,
     "pack/main.xml:11: ", "pack/art/box.svg: not valid SVG"},
    {"SvgUndefinedNamespacePrefix",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg", svg(kSize, "<foo:rect width=\"10\" height=\"10\"/>"));
     },
     2, "pack/main.xml:11: ", "pack/art/box.svg: not valid SVG"},
    {"SvgNestedTooDeep",
     [](const Pack& p) {
       std::string body;
       for (int i = 0; i < 300; ++i) body += "<g>";
       body += "<rect width=\"10\" height=\"10\"/>";
       for (int i = 0; i < 300; ++i) body += "</g>";
       spit(p.pack() / "art/box.svg", svg(kSize, body));
     },
     2, "pack/main.xml:11: ", "pack/art/box.svg: not valid SVG"},
    {"FirstOfManyRefusedDrawings",  // checked on several threads, reported in the order of the pack
     [](const Pack& p) {
       std::string symbols;
       for (int i = 1; i <= 80; ++i) {
         std::string file = "art/many" + std::to_string(i) + ".svg";
         spit(p.pack() / file, i == 31 || i == 70 ? svg(kSize, "<foo:g/>") : std::string(kBox));
         symbols += "<symbol name=\"Many" + std::to_string(i) + "\" src=\"" + file + "\"/>\n";
       }
       edit(p.pack() / "main.xml", "</content>", symbols + "</content>");
     },
     2, "pack/main.xml:42: ", "pack/art/many31.svg: not valid SVG"},
    {"InlineSvgThatLibrsvgRefuses",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "<text name",
            "<draw><svg width=\"10\" height=\"10\"><foo:rect width=\"10\" "
            "height=\"10\"/></svg></draw> <text name");
     },
     2, "pack/main.xml:7: ", "pack/main.xml:7: not valid SVG"},

    // Numbers out of range.
    {"XOf1e308", [](const Pack& p) { edit(p.pack() / "main.xml", "x=\"50\"", "x=\"1e308\""); }, 2,
     "pack/main.xml:6: ", "<place>: attribute \"x\" must be from -100000 to 100000, not \"1e308\""},
    {"XPastADouble", [](const Pack& p) { edit(p.pack() / "main.xml", "x=\"50\"", "x=\"-1e400\""); },
     2, "pack/main.xml:6: ",
     "<place>: attribute \"x\" must be from -100000 to 100000, not \"-1e400\""},
    {"ScaleOf1e300",
     [](const Pack& p) { edit(p.pack() / "main.xml", "x=\"50\"", "x=\"50\" scaleY=\"1e300\""); }, 2,
     "pack/main.xml:6: ",
     "<place>: attribute \"scaleY\" must be from -1000 to 1000, not \"1e300\""},
    {"RotationOf1e300",
     [](const Pack& p) { edit(p.pack() / "main.xml", "x=\"50\"", "x=\"50\" rotation=\"1e300\""); },
     2, "pack/main.xml:6: ", "<place>: attribute \"rotation\" must be from -100000 to 100000"},
    {"AlphaAboveOne",
     [](const Pack& p) { edit(p.pack() / "main.xml", "x=\"50\"", "x=\"50\" alpha=\"2\""); }, 2,
     "pack/main.xml:6: ", "<place>: attribute \"alpha\" must be from 0 to 1, not \"2\""},
    {"MaskOf1e300",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "x=\"50\"", "x=\"50\" mask=\"0 0 1e300 10\"");
     },
     2, "pack/main.xml:6: ", "<place>: attribute \"mask\" must be \"x y w h\""},
    {"MaskWithMoreThanFourNumbers",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "x=\"50\"", "x=\"50\" mask=\"0 0 10 10 10\"");
     },
     2, "pack/main.xml:6: ", "<place>: attribute \"mask\" must be \"x y w h\""},
    {"TextSizeOf100000",
     [](const Pack& p) { edit(p.pack() / "main.xml", "size=\"20\"", "size=\"100000\""); }, 2,
     "pack/main.xml:7: ", "<text>: attribute \"size\" must be from 1 to 1000, not \"100000\"",
     Through::Both},
    {"TextFieldWidthOf1e9",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "width=\"200\" height=\"30\"", "width=\"1e9\" height=\"30\"");
     },
     2, "pack/main.xml:7: ", "<text>: attribute \"width\" must be from 1 to 8192, not \"1e9\""},
    {"ZeroFrames",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "<symbol name=\"Box\"", "<symbol name=\"Box\" frames=\"0\"");
     },
     2, "pack/main.xml:11: ", "<symbol>: attribute \"frames\" must be from 1 to 100000, not \"0\""},
    {"KeyFrameOf200000",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "<key frame=\"1\">", "<key frame=\"200000\">");
     },
     2, "pack/main.xml:5: ", "<key>: attribute \"frame\" must be from 1 to 100000, not \"200000\""},
    {"StageWidthOf1e9",
     [](const Pack& p) { edit(p.pack() / "main.xml", "width=\"200\"", "width=\"1e9\""); }, 2,
     "pack/main.xml:2: ", "<stage>: attribute \"width\" must be from 16 to 8192, not \"1e9\"",
     Through::Both},
    {"StageHeightOf4",
     [](const Pack& p) { edit(p.pack() / "main.xml", "height=\"100\"", "height=\"4\""); }, 2,
     "pack/main.xml:2: ", "<stage>: attribute \"height\" must be from 16 to 8192, not \"4\""},

    // Reads outside the pack, and files too large.
    {"DrawingPathOutOfThePack",
     [](const Pack& p) {
       spit(p.top() / "outside.svg", kBox);
       edit(p.pack() / "main.xml", "src=\"art/box.svg\"", "src=\"../outside.svg\"");
     },
     2, "pack/main.xml:11: ", "drawing \"../outside.svg\": outside the content folder"},
    {"DrawingAbsolutePath",
     [](const Pack& p) {
       spit(p.top() / "outside.svg", kBox);
       edit(p.pack() / "main.xml", "src=\"art/box.svg\"",
            "src=\"" + (p.top() / "outside.svg").string() + "\"");
     },
     2, "pack/main.xml:11: ", "outside the content folder"},
    {"DrawingLinkOutOfThePack",
     [](const Pack& p) {
       spit(p.top() / "outside.svg", kBox);
       replaceBox(p.pack(),
                  [&](const fs::path& f) { fs::create_symlink(p.top() / "outside.svg", f); });
     },
     2, "pack/main.xml:11: ", "drawing \"art/box.svg\": outside the content folder", Through::Both},
    {"XmlLinkOutOfThePack",
     [](const Pack& p) {
       spit(p.top() / "outside.xml", "<content/>");
       fs::create_symlink(p.top() / "outside.xml", p.pack() / "more.xml");
     },
     2, "pack/more.xml: ", "outside the content folder"},
    {"InlineSvgOf3MiB",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "<text name",
            "<draw>" + svg(kSize, "<desc>" + std::string(3 << 20, '-') + "</desc>") +
                "</draw> <text name");
     },
     2, "pack/main.xml:7: ", "the inline <svg> is larger than 2 MiB"},
    {"SvgOf3MiB",
     [](const Pack& p) {
       spit(p.pack() / "art/box.svg", svg(kSize, "<!--" + std::string(3 << 20, '-') + "-->"));
     },
     2, "pack/main.xml:11: ", "pack/art/box.svg is larger than 2 MiB"},
    {"XmlOf5MiB",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "</content>",
            "<!--" + std::string(5 << 20, '-') + "--></content>");
     },
     2, "pack/main.xml: ", "is larger than 4 MiB"},
    // What the pack makes: nesting, instances and texts past what any screen needs.
    {"SymbolsNested7000Deep",  // the game's pack nests 8 deep
     [](const Pack& p) { nest(p, "N", 7000, 1); }, 2, "pack/main.xml:6948: ",
     "symbol \"N6936\" places \"N6937\": symbols nest more than 64 levels deep", Through::Both},
    {"TenMillionInstancesFromTenCopiesOnSevenLevels",  // the game's pack makes at most 1193
     [](const Pack& p) { nest(p, "W", 7, 10); }, 2,
     "pack/main.xml:14: ", "symbol \"W2\" makes more than 100000 instances", Through::Both},
    {"TextOf1300000Lines",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", ">Box</text>", ">" + repeat("a\n", 1300000) + "</text>");
     },
     2, "pack/main.xml:7: ", "<text> \"label\": a text holds at most 512 characters, not 2600000",
     Through::Both},
    {"TextOf3900000CharactersOfSize1000",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "size=\"20\">Box", "size=\"1000\">" + std::string(3900000, 'W'));
     },
     2, "pack/main.xml:7: ", "<text> \"label\": a text holds at most 512 characters, not 3900000",
     Through::Both},
    {"TextThatReachesTooFarAtItsSize",
     [](const Pack& p) {
       edit(p.pack() / "main.xml", "size=\"20\">Box", "size=\"1000\">" + std::string(200, 'W'));
     },
     2, "pack/main.xml:7: ",
     "<text> \"label\": its characters times its size must be at most 100000 px, not 200 x 1000",
     Through::Both},

    // Sounds by their length: the mixer holds each decoded at the device's rate (a 100 KB file
    // at 1 Hz held 889 MiB).
    {"SoundAtOneHertz", sound(wave(1, 8, 100000)), 2,
     "pack/main.xml:12: ", "s.wav lasts 100000 s; a sound lasts at most 300 s", Through::Both},
    {"SoundOf4BitAdpcm", sound(wave(8000, 4, 2000000, 0x11)), 2,
     "pack/main.xml:12: ", "s.wav lasts 502 s; a sound lasts at most 300 s"},
    {"SoundsThatLastTooLongInAll", sound(wave(1, 8, 250), 3), 2,
     "pack/main.xml:12: ", "sound \"s2\": the sounds last more than 600 s in all", Through::Both},
    {"SoundWhoseDataIsPast2000Chunks", sound(wave(1, 8, 100000, 1, 2000)), 2,
     "pack/main.xml:12: ", "s.wav has no data in its first 1024 chunks"},
    {"SoundFromOutsideTheSoundFolder",
     [](const Pack& p) {
       spit(p.top() / "elsewhere/tap.wav", "RIFF");
       edit(p.pack() / "main.xml", "</content>",
            "<sound id=\"tap\" file=\"../elsewhere/tap.wav\"/></content>");
     },
     2, "pack/main.xml:12: ", "is outside the sound folder"},

    // A pack that is not the game's: it lacks a symbol the game binds behaviour to.
    {"NoSymbolForTheShellsBehaviour",
     [](const Pack& p) { edit(p.pack() / "game.xml", "<symbol name=\"jkl_3\"/>", ""); }, 2, "",
     "pack: no symbol \"jkl_3\", which the game gives behaviour to", Through::Game},
};

TEST(BadContent, TheUnbrokenPackLoadsAndPlays) {
  Pack p("unbroken");
  auto lib = loadContent(p.pack().string(), p.sounds().string());
  ASSERT_NE(lib->symbol("Box"), nullptr);
  auto [status, err, peak] = p.play(false);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(fs::exists(p.top() / "frame.png")) << "the first frame was drawn";
}

// A drawing may embed pictures within the limits, named in either way an SVG names a picture;
// text that only says "data:" is text.
TEST(BadContent, EmbeddedPicturesWithinTheLimitsAreDrawn) {
  // 1 x 1 px, red.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/"
      "pLvAAAAAElFTkSuQmCC";
  Pack p("embedded");
  spit(p.pack() / "art/box.svg",
       svg(kSize, image("data:image/png;base64," + png) +
                      "<image xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"50\" "
                      "height=\"50\" xlink:href=\"DATA:image/png;base64,\n" +
                      png +
                      "\"/><rect width=\"10\" height=\"10\" style=\"fill:url(#g)\"/>"
                      "<desc>data: a picture, data:image/gif, and metadata:</desc>"));
  EXPECT_NO_THROW(loadContent(p.pack().string(), p.sounds().string())->finishChecks());
  auto [status, err, peak] = p.play(false);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
}

// Each limit of what a pack makes admits a pack right at it and refuses the one a step past it.
TEST(BadContent, WhatAPackMakesIsBoundedRightAtEachLimit) {
  auto text = [](const std::string& body, int size) {
    return [=](const Pack& p) {
      edit(p.pack() / "main.xml", "size=\"20\">Box",
           "size=\"" + std::to_string(size) + "\">" + body);
    };
  };
  auto instances =
      [](int draws) {  // Root: itself, the text, Box (2), W0 (1 + 49997 Box) and the draws
        return [=](const Pack& p) {
          nest(p, "W", 1, 49997);
          edit(p.pack() / "main.xml", "<text name",
               repeat("<draw src=\"art/box.svg\"/>", draws) + "<text name");
        };
      };
  auto embedded = [](unsigned w, unsigned h) {
    return [=](const Pack& p) {
      spit(p.pack() / "art/box.svg",
           svg(kSize, image("data:image/png;base64," + base64(pngHead(w, h)))));
    };
  };
  auto noise = [](int octaves) {
    return [=](const Pack& p) {
      spit(p.pack() / "art/box.svg",
           svg(kSize, "<filter id=\"n\"><feTurbulence numOctaves=\"" + std::to_string(octaves) +
                          "\"/></filter><rect width=\"9\" height=\"9\" filter=\"url(#n)\"/>"));
    };
  };
  struct Limit {
    const char* what;
    std::function<void(const Pack&)> at, past;
    const char* says;
  };
  const std::vector<Limit> limits = {
      {"64 levels", [](const Pack& p) { nest(p, "N", 62, 1); },
       [](const Pack& p) { nest(p, "N", 63, 1); },
       "symbol \"Root\" places \"N0\": symbols nest more than 64 levels deep"},
      {"100000 instances", instances(1), instances(2),
       "symbol \"Root\" makes more than 100000 instances"},
      {"512 characters", text(repeat("\u00e9", 512), 20), text(repeat("\u00e9", 513), 20),
       "a text holds at most 512 characters, not 513"},
      {"characters x size 100000", text(std::string(100, 'W'), 1000),
       text(std::string(101, 'W'), 1000),
       "its characters times its size must be at most 100000 px, not 101 x 1000"},
      {"300 s of sound", sound(wave(1, 8, 300)), sound(wave(1, 8, 301)),
       "s.wav lasts 301 s; a sound lasts at most 300 s"},
      // Samples of 24 bits, each in a slot of 4 bytes: a frame is its block, not its bits.
      {"300 s of sound in wide slots", sound(wave(1, 24, 300 * 4, 1, 0, 4)),
       sound(wave(1, 24, 301 * 4, 1, 0, 4)), "s.wav lasts 301 s; a sound lasts at most 300 s"},
      {"600 s of sounds", sound(wave(1, 8, 300), 2), sound(wave(1, 8, 300), 3),
       "the sounds last more than 600 s in all"},
      {"10 octaves", noise(10), noise(11), "a <feTurbulence> has at most 10 octaves, not \"11\""},
      {"16777216 embedded px", embedded(4096, 4096), embedded(4096, 4097),
       "the pictures the SVG embeds must hold at most 16777216 px in all (one is 4096x4097 px)"},
  };
  for (const auto& l : limits) {
    Pack at(std::string("at_limit_") + l.what);
    l.at(at);
    EXPECT_NO_THROW(loadContent(at.pack().string(), at.sounds().string())) << l.what;
    Pack past(std::string("past_limit_") + l.what);
    l.past(past);
    try {
      loadContent(past.pack().string(), past.sounds().string());
      ADD_FAILURE() << l.what << ": a step past the limit loaded";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(l.says), std::string::npos) << e.what();
    }
  }
}

// The file of the library of this process whose name begins with `prefix`, as it was loaded
// (the name it was asked for, say libxml2.so.2), or "".
fs::path loadedLibrary(const std::string& prefix) {
  std::pair<const std::string*, fs::path> look{&prefix, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* into) {
        auto& [want, found] = *static_cast<std::pair<const std::string*, fs::path>*>(into);
        const fs::path path = info->dlpi_name ? info->dlpi_name : "";
        if (!path.filename().string().starts_with(*want)) return 0;
        found = path;
        return 1;
      },
      &look);
  return look.second;
}

// A pack whose drawings all passed librsvg's checks is not checked again while it stays the same;
// a pack that changed is, and a broken drawing in it is the one clear line, run after run.
TEST(BadContent, OnlyAPackThatPassedIsLeftUncheckedAndOnlyWhileUnchanged) {
  struct Memo final : PackMemo {
    bool seenIt = false;
    std::vector<std::uint64_t> told;
    bool seen(std::uint64_t) override { return seenIt; }
    void passed(std::uint64_t h) override { told.push_back(h); }
  };
  auto breakBox = [](const Pack& p) {
    spit(p.pack() / "art/box.svg", svg(kSize, "<foo:rect width=\"10\" height=\"10\"/>"));
  };
  for (bool deferred : {false, true}) {
    Pack good("memo_good");
    auto memo = std::make_shared<Memo>();
    auto lib = loadContent(good.pack().string(), good.sounds().string(), deferred, memo);
    lib->finishChecks();
    EXPECT_EQ(memo->told, std::vector<std::uint64_t>{lib->packHash()})
        << "a pack that passed is told, once";

    Pack broken("memo_broken");
    breakBox(broken);
    memo = std::make_shared<Memo>();
    try {
      loadContent(broken.pack().string(), broken.sounds().string(), deferred, memo)->finishChecks();
      ADD_FAILURE() << "the broken drawing passed";
    } catch (const ContentError&) {
    }
    EXPECT_TRUE(memo->told.empty()) << "a broken pack is never told as passed";
    memo->seenIt = true;  // what a memo says of a pack it has seen pass
    EXPECT_NO_THROW(loadContent(broken.pack().string(), broken.sounds().string(), deferred, memo)
                        ->finishChecks())
        << "a pack seen before is not checked again";
  }

  // The game: the pack passes and is remembered; then a drawing of it breaks, and every run says
  // so.
  Pack p("memo_game");
  const std::string cache = (p.top() / "cache").string();
  auto played = p.play(false, cache);
  ASSERT_EQ(played.status, 0) << played.err;
  EXPECT_TRUE(fs::exists(cache + "/checked-packs"));
  // What passed under one librsvg or libxml2 is checked again under another build of it, of the
  // same version (a copy of its file stands in for one): the pack is told once more.
  auto lines = [&] {
    std::string text = slurp(cache + "/checked-packs");
    return std::count(text.begin(), text.end(), '\n');
  };
  for (const char* library : {"librsvg-2.so", "libxml2.so"}) {
    const fs::path loaded = loadedLibrary(library);
    ASSERT_FALSE(loaded.empty()) << library << " is not loaded";
    const fs::path other = p.top() / "other" / library;
    fs::create_directories(other);
    fs::copy_file(loaded, other / loaded.filename());
    const auto before = lines();
    played = p.play(false, cache, other.string());
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(lines(), before + 1) << "a pack checked with another " << library;
  }
  breakBox(p);
  for (int run = 0; run < 2; ++run) {
    played = p.play(false, cache);
    EXPECT_EQ(played.status, 2) << played.err;
    EXPECT_EQ(
        played.err.rfind(
            "house-escape: broken content: pack/main.xml:11: pack/art/box.svg: not valid SVG", 0),
        0u)
        << played.err;
    EXPECT_EQ(played.err.find('\n'), played.err.size() - 1) << "one line: " << played.err;
  }
}

// What a forged `drawing-sizes` file tells: a size for every drawing, whatever its bytes, and
// that it holds text, or that it holds none.
struct EveryDrawingSized final : PackMemo {
  explicit EveryDrawingSized(bool withText) : text(withText) {}
  bool seen(std::uint64_t) override { return false; }
  void passed(std::uint64_t) override {}
  bool sizeOf(std::uint64_t, Rect& bounds, bool& hasText) override {
    bounds = {0, 0, 100, 100};
    hasText = text;
    return true;
  }
  bool text;
};

// A refusal of the drawing's size, which a memo's size stands in for (bounded as it is read).
bool refusesItsSize(const Case& c) {
  for (const char* size : {"the SVG's width", "the SVG's height", "the SVG's viewBox",
                           "from its origin", "SVG has no size"})
    if (std::string(c.says).find(size) != std::string::npos) return true;
  return false;
}

class BadContent : public ::testing::TestWithParam<Case> {};

TEST_P(BadContent, IsOneClearLine) {
  const Case& c = GetParam();
  Pack p(c.name);
  c.breakIt(p);
  std::string expected = std::string(c.where) + c.says;
  auto refused = [&](std::shared_ptr<PackMemo> memo, const std::string& with) {
    try {
      loadContent(p.pack().string(), p.sounds().string(), false, memo);
      ADD_FAILURE() << "the pack loaded" << with;
    } catch (const ContentError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind(c.where, 0), 0u) << what << with;
      EXPECT_NE(what.find(c.says), std::string::npos) << what << with;
    }
  };
  if (c.through == Through::Loader || c.through == Through::Both) {
    refused(nullptr, "");
    // Sizes the cache folder tells skip only the measuring, never a check.
    if (!refusesItsSize(c))
      for (bool text : {false, true})
        refused(std::make_shared<EveryDrawingSized>(text),
                text ? ", with every size known, text and all" : ", with every size known");
  }
  if (c.through != Through::Loader) {
    auto [status, err, peak] = p.play(c.through == Through::Nobody);
    EXPECT_EQ(status, c.exit) << err;
    EXPECT_LT(peak, 512) << "MiB held at once";
    EXPECT_EQ(err.rfind("house-escape: broken content: " + std::string(c.where), 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BadContent, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace he
