// The content loader on one XML file of a pack. The input's first line names the folder of the
// pack the file is put in ("scene/views", or an empty line for the top), so that a file of the
// real pack finds the drawings it names; the rest is the file. The scratch pack around it holds
// the real pack's drawings and no other XML. A ContentError is the loader's answer to a bad file;
// anything else (a crash, another exception, a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_pack.h"
#include "platform/content.h"

namespace {

he::fuzz::ScratchPack& pack() {
  static he::fuzz::ScratchPack p(/*withDrawings=*/true);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string folder;
  size_t eol = input.find('\n');
  if (eol != std::string::npos && eol <= 64 &&
      input.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_/") >= eol) {
    folder = input.substr(0, eol);
    input.erase(0, eol + 1);
  }
  fs::path dir = pack().content / folder;
  std::error_code ec;
  if (folder.empty() || folder.find("..") != std::string::npos || !fs::is_directory(dir, ec))
    dir = pack().content;
  fs::path file = dir / "fuzz.xml";
  he::fuzz::ScratchPack::write(file, input.data(), input.size());
  try {
    auto lib = he::loadContent(pack().content.string(), pack().sounds.string());
  } catch (const he::ContentError&) {
  }
  fs::remove(file, ec);
  return 0;
}
