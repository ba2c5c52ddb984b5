/*
 * Turns the item list into a constant table whose rows point at the live flags in MyVar, so a
 * write through a row changes the world state itself.
 */
#include "state/items.h"

#include <cctype>
#include <stdexcept>
#include <variant>

#include "state/MyVar.h"

namespace he {

namespace {

constexpr std::string_view setName(std::string_view s) { return s == "-" ? std::string_view{} : s; }

#define HE_ITEM_ROW(item, set) {#item, &MyVar::item##_Taken, &MyVar::item##_Hitted, setName(#set)},
const Item kItems[] = {HE_ITEMS(HE_ITEM_ROW)};
#undef HE_ITEM_ROW

}  // namespace

std::string Item::icon() const {
  std::string s(name);
  // The cast matters because toupper is undefined for a negative char.
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

std::span<const Item> items() { return kItems; }

const Item& item(std::string_view name) {
  for (const Item& i : kItems)
    if (i.name == name) return i;
  throw std::out_of_range("no item \"" + std::string(name) + "\"");
}

const Item* itemOfIcon(std::string_view icon) {
  for (const Item& i : kItems)
    if (i.icon() == icon) return &i;
  return nullptr;
}

bool* setFlag(std::string_view set) {
  if (set.empty()) return nullptr;
  auto f = MyVar::field(set);
  // A door counter such as yballs_Door holds an int*, so get_if yields null for it.
  bool** b = f ? std::get_if<bool*>(&*f) : nullptr;
  return b ? *b : nullptr;
}

}  // namespace he
