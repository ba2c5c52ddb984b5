// The content pack's data model: what the loader (content/loader.cpp) builds and clips read.
#include "content.h"

#include <algorithm>

#include "content/drawing_checks.h"

namespace he {

Library::Library() = default;
Library::~Library() = default;

void Library::finishChecks() {
  // Moving the checks out first makes later calls do nothing, even after finish() has thrown. A
  // throw also skips passed(), so a refused pack is never recorded.
  if (auto c = std::move(checks_)) {
    c->finish();
    if (checked_) checked_->passed(packHash_);
  }
}

double applyEase(Ease e, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::In: return t * t;
    case Ease::Out: return 1 - (1 - t) * (1 - t);
    // The halves meet at 0.5: t 0.25 gives 0.125 and t 0.75 gives 0.875.
    case Ease::InOut: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
  return t;
}

const KeyDef* LayerDef::keyAt(int frame) const {
  const KeyDef* found = nullptr;
  for (const auto& k : keys) {
    // Relies on the keys being in ascending frame order.
    if (k.frame > frame) break;
    found = &k;
  }
  // An empty key hides the layer; it doesn't fall back to the key before it.
  if (found && found->elements.empty()) return nullptr;
  return found;
}

const KeyDef* LayerDef::nextKey(const KeyDef* key) const {
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    if (&keys[i] == key) return &keys[i + 1];
  return nullptr;
}

int SymbolDef::frameOf(const std::string& label) const {
  // The map runs by frame, so a label used twice gives its earliest frame.
  for (const auto& [f, l] : labels)
    if (l == label) return f;
  return 0;
}

std::string SymbolDef::labelOn(int frame) const {
  auto it = labels.find(frame);
  return it == labels.end() ? std::string() : it->second;
}

std::string SymbolDef::labelAtOrBefore(int frame) const {
  std::string out;
  for (const auto& [f, l] : labels) {
    if (f > frame) break;
    out = l;
  }
  return out;
}

const std::vector<TableRow>* Library::table(const std::string& name) const {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

const std::string& TableRow::operator[](const std::string& name) const {
  // Static because a reference is returned and has to outlive the call.
  static const std::string kNone;
  for (const auto& [k, v] : cells)
    if (k == name) return v;
  return kNone;
}

bool TableRow::has(const std::string& name) const {
  for (const auto& [k, v] : cells)
    if (k == name) return true;
  return false;
}

const SymbolDef* Library::symbol(const std::string& name) const {
  auto it = symbols_.find(name);
  return it == symbols_.end() ? nullptr : it->second.get();
}

}  // namespace he
