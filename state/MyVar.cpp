/*
 * Expands the header's item, flag and door lists once to reset the fields and once to name them,
 * so a new list entry needs no edit here.
 */
#include "MyVar.h"

namespace he {

void MyVar::resetch() {
#define HE_RESET_ITEM(item, set) item##_Taken = item##_Hitted = false;
  HE_ITEMS(HE_RESET_ITEM)
#undef HE_RESET_ITEM
#define HE_RESET_FLAG(name) name = false;
  HE_FLAGS(HE_RESET_FLAG)
#undef HE_RESET_FLAG
#define HE_RESET_DOOR(name) name = 0;
  HE_DOORS(HE_RESET_DOOR)
#undef HE_RESET_DOOR
}

const std::vector<MyVar::Named>& MyVar::fields() {
  // Built on the first call and then shared; the names view string literals and the refs point at
  // static members, so both stay valid.
  static const std::vector<Named> table = [] {
    std::vector<Named> t;
// For yball3 this adds "yball3_Taken" and "yball3_Hitted".
#define HE_NAME_ITEM(item, set)                        \
  t.push_back({#item "_Taken", &MyVar::item##_Taken}); \
  t.push_back({#item "_Hitted", &MyVar::item##_Hitted});
    HE_ITEMS(HE_NAME_ITEM)
#undef HE_NAME_ITEM
#define HE_NAME_FIELD(name) t.push_back({#name, &MyVar::name});
    HE_FLAGS(HE_NAME_FIELD)
    HE_DOORS(HE_NAME_FIELD)
#undef HE_NAME_FIELD
    t.push_back({"gcount", &MyVar::gcount});
    t.push_back({"IsClick", &MyVar::IsClick});
    t.push_back({"cframe", &MyVar::cframe});
    return t;
  }();
  return table;
}

std::optional<MyVar::Ref> MyVar::field(std::string_view name) {
  for (const auto& f : fields())
    if (f.name == name) return f.ref;
  return std::nullopt;
}

}  // namespace he
