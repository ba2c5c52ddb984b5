// Hotspots of the wall views, the final door in "main", and the return from the pop-ups.
#include "app/shell.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {

// A hotspot is armed when its wall is shown and its flag is still false (nullptr: always).
struct HotspotRow {
  const char* name;
  const char* view;
  const bool* flag;
  const char* shows;  // "f27" for mc28 is decided at the tap
};

const HotspotRow kHotspots[] = {
    {"mc1", "main", &MyVar::gball1_Taken, "f9"},     {"mc2", "main", &MyVar::redarr1_Taken, "f12"},
    {"mc3", "main", &MyVar::rball1_Taken, "f13"},    {"mc4", "main", &MyVar::vball1_Taken, "f21"},
    {"mc5", "main", &MyVar::box1_Taken, "f23"},      {"mc6", "main", nullptr, "f38"},
    {"mc7", "f1", &MyVar::yball1_Taken, "f4"},       {"mc8", "f1", &MyVar::yball3_Taken, "f6"},
    {"mc9", "f1", &MyVar::gball2_Taken, "f10"},      {"mc10", "f1", &MyVar::gball3_Taken, "f11"},
    {"mc11", "f1", &MyVar::rball2_Taken, "f14"},     {"mc12", "f1", &MyVar::redarr2_Taken, "f16"},
    {"mc13", "f1", &MyVar::key1_Taken, "f20"},       {"mc14", "f1", &MyVar::vball3_Taken, "f25"},
    {"mc15", "f2", &MyVar::redarr3_Taken, "f18"},    {"mc16", "f2", &MyVar::diamond3_Taken, "f31"},
    {"mc17", "f2", &MyVar::diamond4_Taken, "f32"},   {"mc18", "f2", &MyVar::diamond5_Taken, "f33"},
    {"mc19", "f2", &MyVar::diamond6_Taken, "f34"},   {"mc20", "f2", &MyVar::redarr5_Taken, "f35"},
    {"mc21", "f2", &MyVar::box2_Taken, "f36"},       {"mc22", "f3", &MyVar::yball2_Taken, "f5"},
    {"mc23", "f3", &MyVar::redkey_Taken, "f7"},      {"mc24", "f3", &MyVar::diamond1_Taken, "f29"},
    {"mc25", "f3", &MyVar::rball3_Taken, "f15"},     {"mc26", "f3", &MyVar::txtEntr1, "f17"},
    {"mc27", "f3", &MyVar::key2_Taken, "f22"},       {"mc28", "f3", &MyVar::redarr4_Taken, "f27"},
    {"mc29", "f3", &MyVar::bluekey_Taken, "f8"},     {"mc30", "f3", &MyVar::diamond2_Taken, "f30"},
    {"mc31", "f3", &MyVar::vball2_Taken, "f26"},
};

}  // namespace

std::string RoomScene::hotspotOpening(const std::string& view) {
  if (view == "f28") return "mc28";  // once the violet set is in, mc28 opens "f28"
  for (const auto& row : kHotspots)
    if (view == row.shows) return row.name;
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
    if (view != row.view) continue;
    Clip* spot = get(row.name);
    if (!spot) continue;
    const std::string key = std::string(row.name) + "_fun";
    if (row.flag && *row.flag) {
      // Left as drawn, with no handler — also when the view is shown again while it shows.
      spot->off(EventType::Tap, key);
      continue;
    }
    spot->setButtonMode(true);
    next.push_back(std::string(row.name) == "mc28" && MyVar::vballs ? "f28" : row.shows);
    const HotspotRow* r = &row;
    handle(*spot, EventType::Tap, key, [this, r, key](Event& e) {
      if (e.currentTarget) e.currentTarget->off(EventType::Tap, key);
      std::string to = r->shows;
      if (std::string(r->name) == "mc28") to = MyVar::vballs ? "f28" : "f27";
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
  if (MyVar::cframe >= 1 && MyVar::cframe <= clip().totalFrames()) clip().gotoAndStop(MyVar::cframe);
}

}  // namespace he
