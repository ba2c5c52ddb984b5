// The item catalogue: the 30 collectable items, each once, with what is the item's own. Every
// other table names an item by its lower-case name and finds the rest here or by the content's
// naming rule: the item's child clip bears that name (`yball3`), its flags in the world state add
// `_Taken` and `_Hitted` (`yball3_Taken`), its icon in the inventory bar has an upper-case first
// letter (`Yball3`).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace he {

struct Item {
  std::string_view name;  // lower-case: the item child's instance name
  bool* taken;            // <name>_Taken: collected into the strip
  bool* hitted;           // <name>_Hitted: placed on its drop target
  std::string_view set;   // the set flag its placing helps to complete, "" for none

  std::string icon() const;  // the icon's name in the bar: the name with an upper-case first letter
};

// Every item, in the fixed order of the icons in the bar (slots 1 to 30).
std::span<const Item> items();

// The item of this name; std::out_of_range for a name that is not an item (a fault of a table).
const Item& item(std::string_view name);
// The item whose icon this is, or nullptr.
const Item* itemOfIcon(std::string_view icon);
// The flag of a set in the world state (`yballs`), or nullptr for a name that is none.
bool* setFlag(std::string_view set);

}  // namespace he
