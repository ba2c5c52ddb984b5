// The world state: the one record of everything that has happened in the current game — items
// collected and placed, completed sets, where each door rests, mechanisms, puzzles, the clock's
// seconds and the scene's own bookkeeping. Every script reads and writes it directly; views and
// their clips rebuild their look from it each time they appear. Nothing of it is stored.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace he {

// The 30 items, in the fixed order of their icons in the inventory bar, each with the set its
// placing helps to complete ("-" for none). Each has <item>_Taken and <item>_Hitted; what else is
// the item's own is in the item catalogue (state/items.h).
// clang-format off
#define HE_ITEMS(X)                                                                     \
  X(yball1, yballs) X(yball2, yballs) X(yball3, yballs) X(redkey, keys)               \
  X(gball1, gballs) X(gball2, gballs) X(gball3, gballs) X(bluekey, keys)              \
  X(redarr1, redarrows) X(rball1, rballs) X(rball2, rballs) X(rball3, rballs)         \
  X(redarr2, redarrows) X(redarr3, redarrows) X(key1, key1) X(vball1, vballs)         \
  X(vball2, vballs) X(vball3, vballs) X(key2, key2) X(box1, -) X(redarr4, redarrows)  \
  X(diamond1, diamonds) X(diamond2, diamonds) X(diamond3, diamonds)                   \
  X(diamond4, diamonds) X(diamond5, diamonds) X(diamond6, diamonds) X(box2, -)        \
  X(redarr5, redarrows) X(greenkey, keys)
// clang-format on

// Set flags (set by the set checks), mechanism and puzzle flags: Booleans, false at start.
// clang-format off
#define HE_FLAGS(X)                                                                              \
  X(yballs) X(gballs) X(rballs) X(vballs) X(diamonds) X(redarrows) X(key1) X(key2) X(keys)       \
  X(pillowMove) X(clothMove) X(rod1_Move) X(rod2_Move) X(rod3_Move) X(redarrMove)               \
  X(clr1) X(clr2) X(clr3) X(Check1) X(numClue1) X(txtEntr1)
// clang-format on

// Door counters: 0 never opened, 1 rests open, 2 rests closed after having been opened.
// clang-format off
#define HE_DOORS(X)                                                                              \
  X(yballs_Door) X(gballs_Door) X(rballs_Door) X(vballs_Door) X(diamond_Door) X(key1_Door)       \
  X(key2_Door) X(clr_Door) X(redarr3Draw) X(clothDraw)
// clang-format on

struct MyVar {
// clang-format off
#define HE_ITEM_FIELDS(item, set)             \
  static inline bool item##_Taken = false;  \
  static inline bool item##_Hitted = false;
  // clang-format on
  HE_ITEMS(HE_ITEM_FIELDS)
#undef HE_ITEM_FIELDS
#define HE_FLAG_FIELD(name) static inline bool name = false;
  HE_FLAGS(HE_FLAG_FIELD)
#undef HE_FLAG_FIELD
#define HE_DOOR_FIELD(name) static inline int name = 0;
  HE_DOORS(HE_DOOR_FIELD)
#undef HE_DOOR_FIELD

  static inline int gcount = 0;        // seconds of play in the current game
  static inline bool IsClick = false;  // an item icon is being dragged
  static inline int cframe = 0;        // scene frame to return to from a pop-up close-up (0: unset)

  // Every item flag, set flag, door counter, mechanism and puzzle flag back to its start value;
  // gcount, IsClick and cframe stay.
  static void resetch();

  // A field by its name, for tests and the automation driver.
  using Ref = std::variant<bool*, int*>;
  static std::optional<Ref> field(std::string_view name);
  struct Named {
    std::string_view name;
    Ref ref;
  };
  static const std::vector<Named>& fields();
};

}  // namespace he
