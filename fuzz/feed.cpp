// The catalogue's reading of the promotion feed and its draw of ten games: the first byte of the
// input names the category ('1' to '4', anything else an unknown one), the rest is the feed. Every
// input either is refused as not XML or gives entries whose draw holds no entry twice and at most
// ten; the counter's id and the address check take any field. Anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "panels/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string category(1, static_cast<char>(data[0]));
  const std::string_view feed(reinterpret_cast<const char*>(data + 1), size - 1);
  auto entries = he::parseFeed(feed, category);
  if (!entries) return 0;
  std::mt19937 rng(static_cast<unsigned>(size));
  auto picks = he::drawPicks(*entries, he::Catalogue::kSlots, rng);
  if (picks.size() > static_cast<std::size_t>(he::Catalogue::kSlots) || picks.size() > entries->size()) std::abort();
  for (const auto& p : picks) {
    he::counterId(p.id);
    he::webAddress(p.link);
    he::webAddress(p.icon);
  }
  // Without repeats in the feed, the draw repeats nothing either.
  std::set<std::string> keys;
  bool distinct = true;
  for (const auto& e : *entries) distinct = keys.insert(e.title + '\n' + e.icon + '\n' + e.link + '\n' + e.id).second && distinct;
  if (distinct) {
    std::set<std::string> drawn;
    for (const auto& p : picks)
      if (!drawn.insert(p.title + '\n' + p.icon + '\n' + p.link + '\n' + p.id).second) std::abort();
  }
  return 0;
}
