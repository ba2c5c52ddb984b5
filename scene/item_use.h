// A row of the use table (scene/item_use.cpp): where an item's icon, dropped, is placed.
#pragma once

#include <span>

namespace he {

// Which frame a box clip must stand on for a row to count (no clip: always).
struct OnlyWhile {
  const char* clip = nullptr;
  int frame = 0;
};

// One row an item: dropped in `view` onto `target`, it is placed.
struct UseRow {
  const char* view;
  const char* item;     // state/items.h: its icon is dragged, its placed flag is set
  OnlyWhile only = {};  // the row counts only while this holds
  const char* target;   // path from the scene; its whole bounding box counts
  const char* sound;
  const char* socket;  // played from its frame 2 when the item is placed
  bool leaves = true;  // the icon leaves the strip
};

// The game's own rows.
std::span<const UseRow> useRows();

// Rows beside the game's own, checked at start: std::out_of_range for a row that names no item,
// std::invalid_argument for one whose view and item a row before it (the game's or one of these)
// already has, which no drop would ever reach.
void checkUseRows(std::span<const UseRow> more);

}  // namespace he
