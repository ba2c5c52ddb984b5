// The catalogue's reading of the promotion feed and its draw of ten games: the first byte of the
// input names the category ('1' to '4', anything else an unknown one), the rest is the feed. Every
// input either is refused as not XML or gives entries whose draw holds no entry twice and at most
// ten; the counter's id and the address check take any field, and a title's part a label shows
// is a prefix of it, cut between characters, of at most kMaxShownChars. Anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "panels/catalogue.h"
#include "platform/text_field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string category(1, static_cast<char>(data[0]));
  const std::string_view feed(reinterpret_cast<const char*>(data + 1), size - 1);
  auto entries = he::parseFeed(feed, category);
  if (!entries) return 0;
  std::mt19937 rng(static_cast<unsigned>(size));
  auto picks = he::drawPicks(*entries, he::Catalogue::kSlots, rng);
  if (picks.size() > static_cast<std::size_t>(he::Catalogue::kSlots) ||
      picks.size() > entries->size())
    std::abort();
  he::TextDef label;  // the catalogue's title label
  label.width = 116;
  label.height = 34;
  label.size = 13;
  for (const auto& p : picks) {
    he::counterId(p.id);
    he::webAddress(p.link);
    he::webAddress(p.icon);
    const std::string_view shown = he::shownPart(label, p.title);
    std::size_t chars = 0;
    for (char c : shown) chars += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    if (p.title.compare(0, shown.size(), shown) != 0 || chars > he::kMaxShownChars) std::abort();
    if (shown.size() < p.title.size() &&
        (static_cast<unsigned char>(p.title[shown.size()]) & 0xc0) == 0x80)
      std::abort();
  }
  // Without repeats in the feed, the draw repeats nothing either.
  std::set<std::string> keys;
  bool distinct = true;
  for (const auto& e : *entries)
    distinct =
        keys.insert(e.title + '\n' + e.icon + '\n' + e.link + '\n' + e.id).second && distinct;
  if (distinct) {
    std::set<std::string> drawn;
    for (const auto& p : picks)
      if (!drawn.insert(p.title + '\n' + p.icon + '\n' + p.link + '\n' + p.id).second) std::abort();
  }
  return 0;
}
