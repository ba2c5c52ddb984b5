// The content loader on one SVG drawing: a pack of one symbol drawn by the input (and the stage's
// icon). Once the loader accepts it, a small picture of it is drawn and its hit mask built, as the
// first frame would. A ContentError is the loader's answer to a bad drawing; anything else (a
// crash, another exception, a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_pack.h"
#include "platform/content.h"
#include "platform/svg.h"

namespace {

he::fuzz::ScratchPack& pack() {
  static he::fuzz::ScratchPack p = [] {
    he::fuzz::ScratchPack made(/*withDrawings=*/false);
    const char* xml =
        "<content>\n"
        "  <stage root=\"Root\" icon=\"d.svg\"/>\n"
        "  <symbol name=\"Root\" src=\"d.svg\"/>\n"
        "</content>\n";
    he::fuzz::ScratchPack::write(made.content / "pack.xml", xml,
                                 std::char_traits<char>::length(xml));
    return made;
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  he::fuzz::ScratchPack::write(pack().content / "d.svg", reinterpret_cast<const char*>(data), size);
  std::unique_ptr<he::Library> lib;
  try {
    lib = he::loadContent(pack().content.string(), pack().sounds.string());
  } catch (const he::ContentError&) {
    return 0;
  }
  const auto& drawing = lib->stage().icon;
  if (!drawing) std::abort();  // the loader accepted the stage without its icon
  const he::Rect& b = drawing->bounds();
  he::Raster r = drawing->rasterisePixels(24, 16);
  if (r.width != 24 || r.height != 16 || r.rgba.size() != 24u * 16u * 4u) std::abort();
  drawing->hits({b.x + b.w / 2, b.y + b.h / 2});
  return 0;
}
