// A scratch content pack for the loader's fuzz targets: a folder of its own under the system's
// temporary folder, with a sound folder holding an (empty) file for each sound of the real pack,
// so that a <sound> of the real pack's files finds its file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace he::fuzz {

namespace fs = std::filesystem;

struct ScratchPack {
  fs::path root, content, sounds;

  // `withDrawings`: a copy of the real pack's SVG files, folder by folder, so that a file of the
  // real pack finds the drawings it names.
  explicit ScratchPack(bool withDrawings) {
    std::string tmpl = (fs::temp_directory_path() / "he_fuzz_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    content = root / "content";
    sounds = root / "sounds";
    fs::create_directories(content);
    fs::create_directories(sounds);
    const fs::path pack = HE_PACK_DIR;
    std::ifstream in(pack / "sounds.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    std::regex file("file=\"([^\"]+)\"");
    for (std::sregex_iterator it(s.begin(), s.end(), file), end; it != end; ++it)
      std::ofstream(sounds / (*it)[1].str()).put('\0');
    if (!withDrawings) return;
    for (const auto& e : fs::recursive_directory_iterator(pack)) {
      fs::path rel = fs::relative(e.path(), pack);
      if (e.is_directory())
        fs::create_directories(content / rel);
      else if (e.path().extension() == ".svg")
        fs::copy_file(e.path(), content / rel);
    }
  }
  ~ScratchPack() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static void write(const fs::path& p, const char* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
  }
};

}  // namespace he::fuzz
