// Using items: a press on an icon of the bar lifts it and it follows the pointer; on release the
// use table decides by view and icon whether it lands on its target. Every drag ends 1 ms after
// its release with the icon back in its slot. The two box icons open their pop-ups instead when
// pressed outside them. The set checks that the sockets and key rods call live here too.
#include <algorithm>
#include <string_view>
#include <vector>

#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {

// Which frame a box clip must stand on for its row to count (0: always).
struct OnlyWhile {
  const char* clip = nullptr;
  int frame = 0;
};

struct UseRow {
  const char* view;
  const char* icon;
  OnlyWhile only;
  const char* target;  // path from the scene; its whole bounding box counts
  bool* flag;
  const char* sound;
  const char* socket;  // played from its frame 2 when the item is placed
  bool leaves;         // the icon leaves the strip
};

constexpr OnlyWhile kAlways{};
constexpr OnlyWhile kBoxClosed{"b2Win.b2", 1};
constexpr OnlyWhile kBoxOpen{"b2Win.b2", 2};

const UseRow kUse[] = {
    {"f7", "Yball1", kAlways, "ydoor", &MyVar::yball1_Hitted, "fix", "ydoor.y1", true},
    {"f7", "Yball2", kAlways, "ydoor", &MyVar::yball2_Hitted, "fix", "ydoor.y2", true},
    {"f7", "Yball3", kAlways, "ydoor", &MyVar::yball3_Hitted, "fix", "ydoor.y3", true},
    {"f12", "Gball1", kAlways, "gdoor", &MyVar::gball1_Hitted, "fix", "gdoor.g1", true},
    {"f12", "Gball2", kAlways, "gdoor", &MyVar::gball2_Hitted, "fix", "gdoor.g2", true},
    {"f12", "Gball3", kAlways, "gdoor", &MyVar::gball3_Hitted, "fix", "gdoor.g3", true},
    {"f16", "Rball1", kAlways, "rdoor", &MyVar::rball1_Hitted, "fix", "rdoor.r1", true},
    {"f16", "Rball2", kAlways, "rdoor", &MyVar::rball2_Hitted, "fix", "rdoor.r2", true},
    {"f16", "Rball3", kAlways, "rdoor", &MyVar::rball3_Hitted, "fix", "rdoor.r3", true},
    {"f21", "Key1", kAlways, "kdoor", &MyVar::key1_Hitted, "key", "kdoor.k1", true},
    {"f23", "Key2", kAlways, "k2door", &MyVar::key2_Hitted, "key", "k2door.k21", true},
    {"f27", "Vball1", kAlways, "vdoor", &MyVar::vball1_Hitted, "fix", "vdoor.v1", true},
    {"f27", "Vball2", kAlways, "vdoor", &MyVar::vball2_Hitted, "fix", "vdoor.v2", true},
    {"f27", "Vball3", kAlways, "vdoor", &MyVar::vball3_Hitted, "fix", "vdoor.v3", true},
    {"f35", "Diamond1", kAlways, "ddoor", &MyVar::diamond1_Hitted, "fix", "ddoor.d1", true},
    {"f35", "Diamond2", kAlways, "ddoor", &MyVar::diamond2_Hitted, "fix", "ddoor.d2", true},
    {"f35", "Diamond3", kAlways, "ddoor", &MyVar::diamond3_Hitted, "fix", "ddoor.d3", true},
    {"f35", "Diamond4", kAlways, "ddoor", &MyVar::diamond4_Hitted, "fix", "ddoor.d4", true},
    {"f35", "Diamond5", kAlways, "ddoor", &MyVar::diamond5_Hitted, "fix", "ddoor.d5", true},
    {"f35", "Diamond6", kAlways, "ddoor", &MyVar::diamond6_Hitted, "fix", "ddoor.d6", true},
    {"f24", "Box1", kAlways, "b1Win.b1.b1Hit", &MyVar::box1_Hitted, "fix", "b1Win.b1.bb1", false},
    {"f37", "Box2", kBoxClosed, "b2Win.b2.b2Hit", &MyVar::box2_Hitted, "fix", "b2Win.b2.bb2", false},
    {"f37", "Redarr1", kBoxOpen, "b2Win.b2.rHit", &MyVar::redarr1_Hitted, "fix", "b2Win.b2.a1", true},
    {"f37", "Redarr2", kBoxOpen, "b2Win.b2.rHit", &MyVar::redarr2_Hitted, "fix", "b2Win.b2.a2", true},
    {"f37", "Redarr3", kBoxOpen, "b2Win.b2.rHit", &MyVar::redarr3_Hitted, "fix", "b2Win.b2.a3", true},
    {"f37", "Redarr4", kBoxOpen, "b2Win.b2.rHit", &MyVar::redarr4_Hitted, "fix", "b2Win.b2.a4", true},
    {"f37", "Redarr5", kBoxOpen, "b2Win.b2.rHit", &MyVar::redarr5_Hitted, "fix", "b2Win.b2.a5", true},
    {"f38", "Bluekey", kAlways, "kddoor", &MyVar::bluekey_Hitted, "key", "kddoor.k1", true},
    {"f38", "Redkey", kAlways, "kddoor", &MyVar::redkey_Hitted, "key", "kddoor.k2", true},
    {"f38", "Greenkey", kAlways, "kddoor", &MyVar::greenkey_Hitted, "key", "kddoor.k3", true},
};

// What a complete set opens.
enum class Then { Play, Stop, Show };  // a clip plays from / goes to and stops at `frame`; a view shows

struct CheckRow {
  const char* name;
  std::vector<const bool*> needs;
  bool* sets;
  Then then;
  const char* what;  // a clip path from the scene, or a view
  int frame;
};

const CheckRow kChecks[] = {
    {"yballCheck", {&MyVar::yball1_Hitted, &MyVar::yball2_Hitted, &MyVar::yball3_Hitted}, &MyVar::yballs,
     Then::Play, "ydoor", 2},
    {"gballsCheck", {&MyVar::gball1_Hitted, &MyVar::gball2_Hitted, &MyVar::gball3_Hitted}, &MyVar::gballs,
     Then::Play, "gdoor", 2},
    {"rballsCheck", {&MyVar::rball1_Hitted, &MyVar::rball2_Hitted, &MyVar::rball3_Hitted}, &MyVar::rballs,
     Then::Play, "rdoor", 2},
    {"key1Check", {&MyVar::key1_Hitted}, &MyVar::key1, Then::Play, "kdoor", 2},
    {"key2Check", {&MyVar::key2_Hitted}, &MyVar::key2, Then::Play, "k2door", 2},
    {"vballsCheck", {&MyVar::vball1_Hitted, &MyVar::vball2_Hitted, &MyVar::vball3_Hitted}, &MyVar::vballs,
     Then::Show, "f28", 0},
    {"diamondCheck",
     {&MyVar::diamond1_Hitted, &MyVar::diamond2_Hitted, &MyVar::diamond3_Hitted, &MyVar::diamond4_Hitted,
      &MyVar::diamond5_Hitted, &MyVar::diamond6_Hitted},
     &MyVar::diamonds, Then::Stop, "ddoor", 2},
    {"redarrCheck",
     {&MyVar::redarr1_Hitted, &MyVar::redarr2_Hitted, &MyVar::redarr3_Hitted, &MyVar::redarr4_Hitted,
      &MyVar::redarr5_Hitted},
     &MyVar::redarrows, Then::Stop, "b2Win.b2", 3},
    {"keysCheck", {&MyVar::bluekey_Hitted, &MyVar::greenkey_Hitted, &MyVar::redkey_Hitted}, &MyVar::keys,
     Then::Play, "kddoor.lr", 2},
};

const UseRow* useRow(std::string_view view, std::string_view icon) {
  for (const auto& r : kUse)
    if (view == r.view && icon == r.icon) return &r;
  return nullptr;
}

// Whether a row counts now: its box clip stands on the frame it asks for.
bool rowApplies(const Clip& scene, const UseRow& row) {
  if (!row.only.clip) return true;
  Clip* c = scene.find(row.only.clip);
  return c && c->currentFrame() == row.only.frame;
}

// A box pressed outside the pop-ups opens its own pop-up; inside the other box's it does nothing.
struct BoxRow {
  const char* icon;
  const char* popup;
  const char* other;
  const bool* placed;
};
constexpr BoxRow kBoxes[] = {
    {"Box1", "f24", "f37", &MyVar::box1_Hitted},
    {"Box2", "f37", "f24", &MyVar::box2_Hitted},
};

}  // namespace

void RoomScene::bstartdrag(Clip* ic) {
  if (MyVar::IsClick || !ic) return;
  h = {ic->x(), ic->y()};
  curinvMc = ic;
  const std::string view = clip().frameLabel();
  for (const auto& b : kBoxes) {
    if (ic->name() != b.icon || view == b.popup) continue;
    if (view == b.other) return;
    MyVar::IsClick = false;
    MyVar::cframe = clip().currentFrame();
    if (*b.placed) ic->setVisible(false);
    showView(b.popup);
    return;
  }
  MyVar::IsClick = true;
  if (Clip* bar = ic->parent()) bar->raiseToTop(ic);
  // The bar's mask keeps icons to its four slots; a lifted icon is seen wherever it is carried.
  dragMask_ = ic->mask();
  ic->setMask(std::nullopt);
  ic->startDrag();
  listen(EventType::PointerUp, "bstopdrag", [this](Event&) { bstopdrag(); });
}


std::vector<std::string> RoomScene::dropTargets() const {
  std::vector<std::string> out;
  const std::string view = clip().frameLabel();
  const std::vector<std::string> strip = stripNames();
  for (const auto& r : kUse)
    if (view == r.view && !*r.flag && std::find(strip.begin(), strip.end(), r.icon) != strip.end() && rowApplies(clip(), r) &&
        std::find(out.begin(), out.end(), r.target) == out.end())
      out.push_back(r.target);
  return out;
}

void RoomScene::bstopdrag() {
  if (!MyVar::IsClick || !curinvMc) return;
  unlisten(EventType::PointerUp, "bstopdrag");
  Clip* ic = curinvMc;
  if (Clip* bar = ic->parent(); bar && initIndOf(ic) >= 0) bar->setChildIndex(ic, initIndOf(ic));
  const UseRow* row = useRow(clip().frameLabel(), ic->name());
  Clip* target = row && rowApplies(clip(), *row) ? get(row->target) : nullptr;
  if (target && ic->hitTestObject(*target)) {
    if (row->leaves) invSpliceFun(ic);
    playSound(row->sound);
    ic->setVisible(false);
    *row->flag = true;
    if (Clip* socket = get(row->socket)) socket->gotoAndPlay(2);
  }
  stage().cancel(delayTime);
  delayTime = every(1, [this] { delayFun(); });
}

void RoomScene::delayFun() {
  if (MyVar::IsClick && curinvMc) Leave();
  else {
    stage().cancel(delayTime);
    delayTime = 0;
  }
}

void RoomScene::Leave() {
  stage().cancel(delayTime);
  delayTime = 0;
  MyVar::IsClick = false;
  if (curinvMc) {
    curinvMc->stopDrag();
    curinvMc->setPosition(h.x, h.y);
    curinvMc->setMask(dragMask_);
  }
  curinvMc = nullptr;
}

// ------------------------------------------------------------------ set checks

void RoomScene::setCheck(const char* name) {
  for (const auto& c : kChecks) {
    if (std::string_view(c.name) != name) continue;
    for (const bool* f : c.needs)
      if (!*f) return;
    *c.sets = true;
    switch (c.then) {
      case Then::Play:
        if (Clip* m = get(c.what)) m->gotoAndPlay(c.frame);
        break;
      case Then::Stop:
        if (Clip* m = get(c.what)) m->gotoAndStop(c.frame);
        break;
      case Then::Show: showView(c.what); break;
    }
    return;
  }
}

void RoomScene::yballCheck() { setCheck("yballCheck"); }
void RoomScene::gballsCheck() { setCheck("gballsCheck"); }
void RoomScene::rballsCheck() { setCheck("rballsCheck"); }
void RoomScene::key1Check() { setCheck("key1Check"); }
void RoomScene::key2Check() { setCheck("key2Check"); }
void RoomScene::vballsCheck() { setCheck("vballsCheck"); }
void RoomScene::diamondCheck() { setCheck("diamondCheck"); }
void RoomScene::redarrCheck() { setCheck("redarrCheck"); }
void RoomScene::keysCheck() { setCheck("keysCheck"); }

}  // namespace he
