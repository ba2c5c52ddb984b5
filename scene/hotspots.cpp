// Hotspots of the wall views, the final door in "main", and the return from the pop-ups.
#include "app/shell.h"
#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

namespace {

// A hotspot is armed when its wall is shown while its item is not taken (or its flag is still
// false; neither: always).
struct HotspotRow {
  const char* spot;
  const char* wall;
  const char* item = nullptr;  // the item its close-up hands over (state/items.h)
  const bool* flag = nullptr;  // or a flag that shuts it
  const char* shows;           // "f27" for mc28 is decided at the tap
};

// clang-format off
const HotspotRow kHotspots[] = {
    {.spot = "mc1", .wall = "main", .item = "gball1", .shows = "f9"},
    {.spot = "mc2", .wall = "main", .item = "redarr1", .shows = "f12"},
    {.spot = "mc3", .wall = "main", .item = "rball1", .shows = "f13"},
    {.spot = "mc4", .wall = "main", .item = "vball1", .shows = "f21"},
    {.spot = "mc5", .wall = "main", .item = "box1", .shows = "f23"},
    {.spot = "mc6", .wall = "main", .shows = "f38"},
    {.spot = "mc7", .wall = "f1", .item = "yball1", .shows = "f4"},
    {.spot = "mc8", .wall = "f1", .item = "yball3", .shows = "f6"},
    {.spot = "mc9", .wall = "f1", .item = "gball2", .shows = "f10"},
    {.spot = "mc10", .wall = "f1", .item = "gball3", .shows = "f11"},
    {.spot = "mc11", .wall = "f1", .item = "rball2", .shows = "f14"},
    {.spot = "mc12", .wall = "f1", .item = "redarr2", .shows = "f16"},
    {.spot = "mc13", .wall = "f1", .item = "key1", .shows = "f20"},
    {.spot = "mc14", .wall = "f1", .item = "vball3", .shows = "f25"},
    {.spot = "mc15", .wall = "f2", .item = "redarr3", .shows = "f18"},
    {.spot = "mc16", .wall = "f2", .item = "diamond3", .shows = "f31"},
    {.spot = "mc17", .wall = "f2", .item = "diamond4", .shows = "f32"},
    {.spot = "mc18", .wall = "f2", .item = "diamond5", .shows = "f33"},
    {.spot = "mc19", .wall = "f2", .item = "diamond6", .shows = "f34"},
    {.spot = "mc20", .wall = "f2", .item = "redarr5", .shows = "f35"},
    {.spot = "mc21", .wall = "f2", .item = "box2", .shows = "f36"},
    {.spot = "mc22", .wall = "f3", .item = "yball2", .shows = "f5"},
    {.spot = "mc23", .wall = "f3", .item = "redkey", .shows = "f7"},
    {.spot = "mc24", .wall = "f3", .item = "diamond1", .shows = "f29"},
    {.spot = "mc25", .wall = "f3", .item = "rball3", .shows = "f15"},
    {.spot = "mc26", .wall = "f3", .flag = &MyVar::txtEntr1, .shows = "f17"},
    {.spot = "mc27", .wall = "f3", .item = "key2", .shows = "f22"},
    {.spot = "mc28", .wall = "f3", .item = "redarr4", .shows = "f27"},
    {.spot = "mc29", .wall = "f3", .item = "bluekey", .shows = "f8"},
    {.spot = "mc30", .wall = "f3", .item = "diamond2", .shows = "f30"},
    {.spot = "mc31", .wall = "f3", .item = "vball2", .shows = "f26"},
};
// clang-format on

}  // namespace

std::string RoomScene::hotspotOpening(const std::string& view) {
  if (view == "f28") return "mc28";  // once the violet set is in, mc28 opens "f28"
  for (const auto& row : kHotspots)
    if (view == row.shows) return row.spot;
  return "";
}

void RoomScene::roomHotspots(const std::string& view) {
  if (view == "main" && MyVar::keys) {
    // The three keys are in: showing "main" starts the exit sequence.
    if (Clip* md1 = get("md.md1")) {
      md1->gotoAndStop(2);
      if (Clip* md2 = md1->need("md2")) md2->gotoAndPlay(2);
    }
  }
  std::vector<std::string> next;  // the close-ups the player may open from here
  for (const auto& row : kHotspots) {
    if (view != row.wall) continue;
    Clip* spot = get(row.spot);
    if (!spot) continue;
    const std::string key = std::string(row.spot) + "_fun";
    const bool* shut = row.item ? item(row.item).taken : row.flag;
    if (shut && *shut) {
      // Left as drawn, with no handler — also when the view is shown again while it shows.
      spot->off(EventType::Tap, key);
      continue;
    }
    spot->setButtonMode(true);
    next.push_back(std::string(row.spot) == "mc28" && MyVar::vballs ? "f28" : row.shows);
    const HotspotRow* r = &row;
    handle(*spot, EventType::Tap, key, [this, r, key](Event& e) {
      if (e.currentTarget) e.currentTarget->off(EventType::Tap, key);
      std::string to = r->shows;
      if (std::string(r->spot) == "mc28") to = MyVar::vballs ? "f28" : "f27";
      showView(to);
    });
  }
  prefetchViews(next);
}

void RoomScene::closebtnfun() {
  playSound("Arrowsnd");
  const std::string view = clip().frameLabel();
  if (view == "f24") {
    if (Clip* b = icon("Box1")) b->setVisible(!MyVar::Check1);
  } else if (view == "f37") {
    if (Clip* b = icon("Box2")) b->setVisible(!MyVar::greenkey_Taken);
  }
  if (MyVar::cframe >= 1 && MyVar::cframe <= clip().totalFrames())
    clip().gotoAndStop(MyVar::cframe);
}

}  // namespace he
