// The check of what a game reaches of a pack by name (ContentNeed), against the loaded pack.
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "../content.h"

namespace he {

namespace {

// The element named `name` on `frame` of `s`, in any layer, or nullptr.
const ElementDef* elementOn(const SymbolDef& s, int frame, const std::string& name) {
  // Layers are searched in their stored order and the first match wins; a layer with no key for
  // this frame is skipped. Drawings are passed over, so one that shares the name cannot meet a
  // need.
  for (const auto& layer : s.layers)
    if (const KeyDef* k = layer.keyAt(frame))
      for (const auto& e : k->elements)
        if (e.kind != ElementDef::Kind::Draw && e.name == name) return &e;
  return nullptr;
}

// The element named `name` on any frame of `s`, or nullptr.
const ElementDef* elementIn(const SymbolDef& s, const std::string& name) {
  // Keys of all frames count because a need gives a frame for its own symbol alone, so unmet
  // cannot tell which frame a nested clip will be on.
  for (const auto& layer : s.layers)
    for (const auto& k : layer.keys)
      for (const auto& e : k.elements)
        if (e.kind != ElementDef::Kind::Draw && e.name == name) return &e;
  return nullptr;
}

// Every symbol the pack shows: the root and what it places, and the symbols made by name.
std::set<const SymbolDef*> usedSymbols(const Library& lib, std::span<const ContentNeed> needs) {
  std::vector<const SymbolDef*> todo{&lib.root()};
  for (const auto& n : needs)
    if (n.byName)
      if (const SymbolDef* s = lib.symbol(n.symbol)) todo.push_back(s);
  std::set<const SymbolDef*> seen;
  while (!todo.empty()) {
    const SymbolDef* s = todo.back();
    todo.pop_back();
    // A symbol placed twice can be queued twice before it is first taken, so this insert is what
    // ensures a single visit. It also ends the walk when symbols place each other in a circle.
    if (!seen.insert(s).second) continue;
    for (const auto& layer : s->layers)
      for (const auto& k : layer.keys)
        for (const auto& e : k.elements)
          if (e.kind == ElementDef::Kind::Place && e.symbol && !seen.count(e.symbol))
            todo.push_back(e.symbol);
  }
  return seen;
}

std::string where(const SymbolDef& s) {
  return s.file + (s.line > 0 ? ":" + std::to_string(s.line) : std::string()) + ": symbol \"" +
         s.name + "\": ";
}

// What is missing of one need, or "".
std::string unmet(const SymbolDef& s, const ContentNeed& n) {
  int frame = 0;
  const char* end = n.frame.data() + n.frame.size();
  auto [past, fault] = std::from_chars(n.frame.data(), end, frame);
  // The whole text must parse to count as a number: "12" is frame 12, while "12a" stops short and
  // a value too big for an int overflows, so both are looked up as labels.
  const bool number = !n.frame.empty() && fault == std::errc() && past == end;
  if (!number) frame = s.frameOf(n.frame);
  if (!number && !frame) return where(s) + "no label \"" + n.frame + "\", which the game shows";
  // Frames run from 1 to s.frames, so "0" parses as a number and is refused here.
  if (frame < 1 || frame > s.frames)
    return where(s) + "no frame " + n.frame + ", which the game reaches";
  if (n.path.empty()) return "";
  const std::string on =
      " on frame " + std::to_string(frame) + (number ? "" : " (\"" + n.frame + "\")");
  const SymbolDef* in = &s;
  size_t start = 0;
  for (;;) {
    const size_t dot = n.path.find('.', start);
    // For the path "a.b" the first pass has the name "a"; the second starts after the dot, has the
    // name "b" and the reached part "a.b", and finds no further dot, which ends the loop.
    const std::string name = n.path.substr(start, dot == std::string::npos ? dot : dot - start);
    const ElementDef* e = in == &s ? elementOn(s, frame, name) : elementIn(*in, name);
    const std::string reached = n.path.substr(0, dot);
    if (!e)
      return where(s) + "no `" + reached + "`" + on +
             (in == &s ? "" : " (symbol \"" + in->name + "\" has no `" + name + "`)") +
             ", which the game reaches";
    if (dot == std::string::npos) {
      if (n.text && e->kind != ElementDef::Kind::Text)
        return where(s) + "`" + n.path + "`" + on + " is not a text field, which the game writes";
      return "";
    }
    if (e->kind != ElementDef::Kind::Place || !e->symbol)
      return where(s) + "`" + reached + "`" + on + " is a text field, not a clip";
    in = e->symbol;
    start = dot + 1;
  }
}

}  // namespace

std::string firstUnmetNeed(const Library& lib, std::span<const ContentNeed> needs) {
  if (needs.empty()) return "";
  const std::set<const SymbolDef*> used = usedSymbols(lib, needs);
  for (const auto& n : needs) {
    const SymbolDef* s = lib.symbol(n.symbol);
    // A need whose symbol is absent or outside the used set is skipped without a message, so a
    // pack answers just for what it shows.
    if (!s || !used.count(s)) continue;
    if (std::string why = unmet(*s, n); !why.empty()) return why;
  }
  return "";
}

}  // namespace he
