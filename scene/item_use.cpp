// Using items: a press on an icon of the bar lifts it and it follows the pointer; on release the
// use table decides by view and icon whether it lands on its target. Every drag ends 1 ms after
// its release with the icon back in its slot. The two box icons open their pop-ups instead when
// pressed outside them. The set checks that the sockets and key rods call live here too.
#include "scene/item_use.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

namespace {

constexpr OnlyWhile kBoxClosed{"b2Win.b2", 1};
constexpr OnlyWhile kBoxOpen{"b2Win.b2", 2};

// clang-format off
const UseRow kUse[] = {
    {.view = "f7", .item = "yball1", .target = "ydoor", .sound = "fix", .socket = "ydoor.y1"},
    {.view = "f7", .item = "yball2", .target = "ydoor", .sound = "fix", .socket = "ydoor.y2"},
    {.view = "f7", .item = "yball3", .target = "ydoor", .sound = "fix", .socket = "ydoor.y3"},
    {.view = "f12", .item = "gball1", .target = "gdoor", .sound = "fix", .socket = "gdoor.g1"},
    {.view = "f12", .item = "gball2", .target = "gdoor", .sound = "fix", .socket = "gdoor.g2"},
    {.view = "f12", .item = "gball3", .target = "gdoor", .sound = "fix", .socket = "gdoor.g3"},
    {.view = "f16", .item = "rball1", .target = "rdoor", .sound = "fix", .socket = "rdoor.r1"},
    {.view = "f16", .item = "rball2", .target = "rdoor", .sound = "fix", .socket = "rdoor.r2"},
    {.view = "f16", .item = "rball3", .target = "rdoor", .sound = "fix", .socket = "rdoor.r3"},
    {.view = "f21", .item = "key1", .target = "kdoor", .sound = "key", .socket = "kdoor.k1"},
    {.view = "f23", .item = "key2", .target = "k2door", .sound = "key", .socket = "k2door.k21"},
    {.view = "f27", .item = "vball1", .target = "vdoor", .sound = "fix", .socket = "vdoor.v1"},
    {.view = "f27", .item = "vball2", .target = "vdoor", .sound = "fix", .socket = "vdoor.v2"},
    {.view = "f27", .item = "vball3", .target = "vdoor", .sound = "fix", .socket = "vdoor.v3"},
    {.view = "f35", .item = "diamond1", .target = "ddoor", .sound = "fix", .socket = "ddoor.d1"},
    {.view = "f35", .item = "diamond2", .target = "ddoor", .sound = "fix", .socket = "ddoor.d2"},
    {.view = "f35", .item = "diamond3", .target = "ddoor", .sound = "fix", .socket = "ddoor.d3"},
    {.view = "f35", .item = "diamond4", .target = "ddoor", .sound = "fix", .socket = "ddoor.d4"},
    {.view = "f35", .item = "diamond5", .target = "ddoor", .sound = "fix", .socket = "ddoor.d5"},
    {.view = "f35", .item = "diamond6", .target = "ddoor", .sound = "fix", .socket = "ddoor.d6"},
    {.view = "f24", .item = "box1", .target = "b1Win.b1.b1Hit", .sound = "fix", .socket = "b1Win.b1.bb1", .leaves = false},
    {.view = "f37", .item = "box2", .only = kBoxClosed, .target = "b2Win.b2.b2Hit", .sound = "fix", .socket = "b2Win.b2.bb2", .leaves = false},
    {.view = "f37", .item = "redarr1", .only = kBoxOpen, .target = "b2Win.b2.rHit", .sound = "fix", .socket = "b2Win.b2.a1"},
    {.view = "f37", .item = "redarr2", .only = kBoxOpen, .target = "b2Win.b2.rHit", .sound = "fix", .socket = "b2Win.b2.a2"},
    {.view = "f37", .item = "redarr3", .only = kBoxOpen, .target = "b2Win.b2.rHit", .sound = "fix", .socket = "b2Win.b2.a3"},
    {.view = "f37", .item = "redarr4", .only = kBoxOpen, .target = "b2Win.b2.rHit", .sound = "fix", .socket = "b2Win.b2.a4"},
    {.view = "f37", .item = "redarr5", .only = kBoxOpen, .target = "b2Win.b2.rHit", .sound = "fix", .socket = "b2Win.b2.a5"},
    {.view = "f38", .item = "bluekey", .target = "kddoor", .sound = "key", .socket = "kddoor.k1"},
    {.view = "f38", .item = "redkey", .target = "kddoor", .sound = "key", .socket = "kddoor.k2"},
    {.view = "f38", .item = "greenkey", .target = "kddoor", .sound = "key", .socket = "kddoor.k3"},
};
// clang-format on

// What a complete set opens.
// A clip plays from / goes to and stops at `frame`; a view shows.
enum class Then { Play, Stop, Show };

// One row a set: complete once every item of the set (state/items.h) is placed.
struct CheckRow {
  const char* set;  // its flag in the world state
  Then then;
  const char* what;  // a clip path from the scene, or a view
  int frame = 0;
};

// clang-format off
const CheckRow kChecks[] = {
    {.set = "yballs", .then = Then::Play, .what = "ydoor", .frame = 2},
    {.set = "gballs", .then = Then::Play, .what = "gdoor", .frame = 2},
    {.set = "rballs", .then = Then::Play, .what = "rdoor", .frame = 2},
    {.set = "key1", .then = Then::Play, .what = "kdoor", .frame = 2},
    {.set = "key2", .then = Then::Play, .what = "k2door", .frame = 2},
    {.set = "vballs", .then = Then::Show, .what = "f28"},
    {.set = "diamonds", .then = Then::Stop, .what = "ddoor", .frame = 2},
    {.set = "redarrows", .then = Then::Stop, .what = "b2Win.b2", .frame = 3},
    {.set = "keys", .then = Then::Play, .what = "kddoor.lr", .frame = 2},
};
// clang-format on

// The game's rows, then the scene's more (a copy of the pack adds them).
template <class F>
void forEachRow(std::span<const UseRow> more, F f) {
  for (const auto& r : kUse) f(r);
  for (const auto& r : more) f(r);
}

const UseRow* useRow(std::span<const UseRow> more, std::string_view view, std::string_view icon) {
  const Item* it = itemOfIcon(icon);
  if (!it) return nullptr;
  const UseRow* found = nullptr;
  forEachRow(more, [&](const UseRow& r) {
    if (!found && view == r.view && it->name == r.item) found = &r;
  });
  return found;
}

}  // namespace

std::span<const UseRow> useRows() { return kUse; }

void checkUseRows(std::span<const UseRow> more) {
  for (std::size_t i = 0; i < more.size(); ++i) {
    const UseRow& row = more[i];
    item(row.item);
    bool before = false;
    forEachRow(more.first(i), [&](const UseRow& r) {
      before =
          before || (std::string_view(r.view) == row.view && std::string_view(r.item) == row.item);
    });
    if (before)
      throw std::invalid_argument(std::string("a use row for ") + row.item + " in " + row.view +
                                  " is there already");
  }
}

namespace {

// Whether a row counts now: its box clip stands on the frame it asks for.
bool rowApplies(const Clip& scene, const UseRow& row) {
  if (!row.only.clip) return true;
  Clip* c = scene.find(row.only.clip);
  return c && c->currentFrame() == row.only.frame;
}

// A box pressed outside the pop-ups opens its own pop-up; inside the other box's it does nothing.
struct BoxRow {
  const char* item;
  const char* popup;
  const char* other;  // the other box's pop-up
};
// clang-format off
constexpr BoxRow kBoxes[] = {
    {.item = "box1", .popup = "f24", .other = "f37"},
    {.item = "box2", .popup = "f37", .other = "f24"},
};
// clang-format on

}  // namespace

void RoomScene::bstartdrag(Clip* ic) {
  if (MyVar::IsClick || !ic) return;
  h = {ic->x(), ic->y()};
  curinvMc = ic;
  const std::string view = clip().frameLabel();
  for (const auto& b : kBoxes) {
    const Item& box = item(b.item);
    if (ic->name() != box.icon() || view == b.popup) continue;
    if (view == b.other) return;
    MyVar::IsClick = false;
    MyVar::cframe = clip().currentFrame();
    if (*box.hitted) ic->setVisible(false);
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
  forEachRow(moreUse_, [&](const UseRow& r) {
    const Item& it = item(r.item);
    if (view == r.view && !*it.hitted &&
        std::find(strip.begin(), strip.end(), it.icon()) != strip.end() && rowApplies(clip(), r) &&
        std::find(out.begin(), out.end(), r.target) == out.end())
      out.push_back(r.target);
  });
  return out;
}

void RoomScene::bstopdrag() {
  if (!MyVar::IsClick || !curinvMc) return;
  unlisten(EventType::PointerUp, "bstopdrag");
  Clip* ic = curinvMc;
  if (Clip* bar = ic->parent(); bar && initIndOf(ic) >= 0) bar->setChildIndex(ic, initIndOf(ic));
  const UseRow* row = useRow(moreUse_, clip().frameLabel(), ic->name());
  Clip* target = row && rowApplies(clip(), *row) ? get(row->target) : nullptr;
  if (target && ic->hitTestObject(*target)) {
    if (row->leaves) invSpliceFun(ic);
    playSound(row->sound);
    ic->setVisible(false);
    *item(row->item).hitted = true;
    if (Clip* socket = get(row->socket)) socket->gotoAndPlay(2);
  }
  stage().cancel(delayTime);
  delayTime = every(1, [this] { delayFun(); });
}

void RoomScene::delayFun() {
  if (MyVar::IsClick && curinvMc)
    Leave();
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

void RoomScene::checkSet(std::string_view set) {
  for (const auto& c : kChecks) {
    if (set != c.set) continue;
    for (const Item& it : items())
      if (it.set == set && !*it.hitted) return;
    bool* flag = setFlag(set);
    if (!flag) return;
    *flag = true;
    switch (c.then) {
      case Then::Play:
        if (Clip* m = get(c.what)) m->gotoAndPlay(c.frame);
        break;
      case Then::Stop:
        if (Clip* m = get(c.what)) m->gotoAndStop(c.frame);
        break;
      case Then::Show:
        showView(c.what);
        break;
    }
    return;
  }
}

void RoomScene::yballCheck() { checkSet("yballs"); }
void RoomScene::gballsCheck() { checkSet("gballs"); }
void RoomScene::rballsCheck() { checkSet("rballs"); }
void RoomScene::key1Check() { checkSet("key1"); }
void RoomScene::key2Check() { checkSet("key2"); }
void RoomScene::vballsCheck() { checkSet("vballs"); }
void RoomScene::diamondCheck() { checkSet("diamonds"); }
void RoomScene::redarrCheck() { checkSet("redarrows"); }
void RoomScene::keysCheck() { checkSet("keys"); }

}  // namespace he
