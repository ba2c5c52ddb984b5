// What a content pack may make: the checks of a text's length and of what symbols make once placed.
#include "limits.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace he::pack {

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
