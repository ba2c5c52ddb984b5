// What a content pack may make: the checks of a text's length and of what symbols make once placed.
#include "limits.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace he::pack {

namespace {

std::uint32_t le(const unsigned char* b, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

}  // namespace

double waveSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) ||
      std::string(reinterpret_cast<char*>(head), 4) != "RIFF" ||
      std::string(reinterpret_cast<char*>(head) + 8, 4) != "WAVE")
    return -1;
  in.seekg(0, std::ios::end);
  const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
  std::uint64_t at = 12;
  unsigned char fmt[26] = {};
  bool haveFmt = false;
  for (int chunk = 0; chunk < kMaxWaveChunks; ++chunk) {
    unsigned char h[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return -1;
    const std::string id(reinterpret_cast<char*>(h), 4);
    const std::uint64_t length = le(h + 4, 4);
    at += 8;
    if (id == "fmt ") {
      in.read(reinterpret_cast<char*>(fmt),
              static_cast<std::streamsize>(std::min<std::uint64_t>(length, sizeof fmt)));
      in.clear();
      haveFmt = length >= 16;
    } else if (id == "data") {
      if (!haveFmt) return -1;
      unsigned tag = le(fmt, 2);
      const std::uint32_t channels = le(fmt + 2, 2), rate = le(fmt + 4, 4);
      const std::uint32_t blockAlign = le(fmt + 12, 2), bits = le(fmt + 14, 2);
      if (tag == 0xfffe && le(fmt + 16, 2) >= 10) tag = le(fmt + 24, 2);  // the extensible form
      if (channels == 0 || rate == 0) return -1;
      const double data = static_cast<double>(std::min(length, fileSize > at ? fileSize - at : 0));
      double frames;
      if (tag == 1 || tag == 3 || tag == 6 || tag == 7) {  // PCM, float, A-law, mu-law
        if (bits == 0) return -1;
        // A frame takes its block: samples of fewer bits may sit in wider slots (24 in 32). A
        // block smaller than the samples it must hold counts as their size.
        const std::uint32_t least = channels * ((bits + 7) / 8);
        frames = data / std::max(blockAlign, least);
      } else if (tag == 2 || tag == 0x11) {  // MS and IMA ADPCM: 4 bits a sample, and a few more
        frames = data * 2 / channels + 2 * (data / std::max<std::uint32_t>(blockAlign, 1) + 1);
      } else {
        return -1;
      }
      return frames / rate;
    }
    at += length + (length & 1);  // a chunk of odd length is padded to even
  }
  return std::numeric_limits<double>::infinity();
}

std::string numText(double d) {
  std::ostringstream o;
  o << d;
  return o.str();
}

std::string textLengthProblem(const std::string& name, const TextDef& t) {
  std::uint64_t chars = 0;
  for (unsigned char ch : t.text) chars += (ch & 0xC0) != 0x80;
  if (chars > kMaxTextChars)
    return "<text> \"" + name + "\": a text holds at most " + std::to_string(kMaxTextChars) +
           " characters, not " + std::to_string(chars);
  if (static_cast<double>(chars) * t.size > kMaxTextExtent)
    return "<text> \"" + name + "\": its characters times its size must be at most " +
           numText(kMaxTextExtent) + " px, not " + std::to_string(chars) + " x " + numText(t.size);
  return "";
}

namespace {

// What one symbol makes when it is placed, found by walking the symbols below it.
struct Made {
  int state = 0;  // 0 not seen, 1 on the walk's path, 2 done
  int depth = 1;  // levels of instances: the symbol's own, then the deepest place below it
  std::uint64_t instances =
      1;  // the most that stand at once: itself, its drawings, texts and places
};

// A symbol whose places are all done: its depth and instances, within the limits.
void finish(const SymbolDef* s, std::map<const SymbolDef*, Made>& made) {
  Made& r = made[s];
  r.state = 2;
  const ElementDef* deepest = nullptr;
  // Each layer shows one key at a time: the largest key of every layer stands at once at most.
  // Counts stop just past the limit, so they cannot overflow.
  std::uint64_t total = 1;
  for (const auto& layer : s->layers) {
    std::uint64_t most = 0;
    for (const auto& k : layer.keys) {
      std::uint64_t n = 0;
      for (const auto& e : k.elements) {
        if (e.kind != ElementDef::Kind::Place) {
          ++n;
          continue;
        }
        const Made& c = made[e.symbol];
        n = std::min(n + c.instances, kMaxInstances + 1);
        if (c.depth + 1 > r.depth) {
          r.depth = c.depth + 1;
          deepest = &e;
        }
      }
      most = std::max(most, n);
    }
    total = std::min(total + most, kMaxInstances + 1);
  }
  r.instances = total;
  if (r.depth > kMaxNesting)
    throw ContentError(deepest->file, deepest->line,
                       "symbol \"" + s->name + "\" places \"" + deepest->symbol->name +
                           "\": symbols nest more than " + std::to_string(kMaxNesting) +
                           " levels deep");
  if (r.instances > kMaxInstances)
    throw ContentError(s->file, s->line,
                       "symbol \"" + s->name + "\" makes more than " +
                           std::to_string(kMaxInstances) +
                           " instances (of symbols, drawings and texts) at once");
}

}  // namespace

// A symbol that contains itself (directly or deeper) would never finish constructing; one that
// nests too deep or makes too many instances would exhaust the stack or the memory. Every
// symbol is checked, placed or not (code can make any of them). The walk keeps its path in a
// vector, not on the call stack: the pack decides how deep it goes.
void checkNesting(const std::map<std::string, std::unique_ptr<SymbolDef>>& symbols) {
  std::map<const SymbolDef*, Made> made;
  struct Step {
    const SymbolDef* s;
    std::vector<const ElementDef*> places;
    size_t next = 0;
  };
  auto placesOf = [](const SymbolDef* s) {
    std::vector<const ElementDef*> out;
    for (const auto& layer : s->layers)
      for (const auto& k : layer.keys)
        for (const auto& e : k.elements)
          if (e.kind == ElementDef::Kind::Place) out.push_back(&e);
    return out;
  };
  for (const auto& [name, top] : symbols) {
    if (made[top.get()].state) continue;
    std::vector<Step> path;
    made[top.get()].state = 1;
    path.push_back({top.get(), placesOf(top.get())});
    while (!path.empty()) {
      Step& at = path.back();
      if (at.next < at.places.size()) {
        const ElementDef& e = *at.places[at.next++];
        Made& r = made[e.symbol];
        if (r.state == 1)
          throw ContentError(e.file, e.line,
                             "symbol \"" + at.s->name + "\" places \"" + e.symbol->name +
                                 "\", which contains \"" + at.s->name + "\" again");
        if (r.state == 0) {
          r.state = 1;
          path.push_back({e.symbol, placesOf(e.symbol)});
        }
        continue;
      }
      finish(at.s, made);
      path.pop_back();
    }
  }
}

}  // namespace he::pack
