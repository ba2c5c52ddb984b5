// The inventory bar `speedControl`: the 30 item icons in the order of the item catalogue, the
// strip of collected ones laid out in four slots 100 px apart, and scrolling while an arrow is
// held.
#include <algorithm>

#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

Clip* RoomScene::icon(const std::string& name) const {
  Clip* bar = clip().child("speedControl");
  return bar ? bar->child(name) : nullptr;
}

std::vector<std::string> RoomScene::stripNames() const {
  std::vector<std::string> out;
  for (size_t k = 1; k < andInvArray.size(); ++k) out.push_back(andInvArray[k]->name());
  return out;
}

int RoomScene::initIndOf(const Clip* c) const {
  for (const auto& [ic, ind] : initInd_)
    if (ic == c) return ind;
  return -1;
}

void RoomScene::iconSetUp() {
  Clip* bar = get("speedControl");
  invArray.assign(1, nullptr);
  initInd_.clear();
  for (const Item& it : items()) {
    Clip* ic = bar ? bar->need(it.icon()) : nullptr;
    invArray.push_back(ic);
    if (!ic) continue;
    ic->setVisible(false);
    ic->setButtonMode(true);
    ic->setMouseChildren(false);  // pressed as one piece
    initInd_.emplace_back(ic, bar->childIndex(ic));
    handle(*ic, EventType::PointerDown, "bstartdrag", [this, ic](Event&) { bstartdrag(ic); });
  }
  values = 30;
  andInvArray.assign(1, nullptr);
  invMoveNum = 0;
}

void RoomScene::barSetUp() {
  Clip* bar = get("speedControl");
  Clip* guide = get("refInvMc");
  if (bar) {
    bar->setVisible(true);
    if (Clip* bg = bar->need("invBg")) {
      bg->setVisible(true);
      if (guide) {
        bg->setScaleX(guide->scaleX());
        bg->setScaleY(guide->scaleY());
      }
    }
    if (guide) bar->setPosition(guide->x(), guide->y());
  }
  if (Clip* placeholder = get("invmc")) placeholder->setVisible(false);
  for (const char* a : {"Larrow", "Rarrow"})
    if (Clip* c = get(a)) c->setAlpha(0.5);
  arm("speedControl.helpBut", EventType::Tap, "helpFunc", &RoomScene::helpFunc);
  for (const char* name : {"helpBut", "pausebut"})
    if (Clip* c = get(name)) c->setVisible(false);
  if (Clip* l = get("Larrow")) {
    l->setButtonMode(true);
    handle(*l, EventType::PointerDown, "invLeftMoves", [this](Event&) { invMoveNum = 1; });
    handle(*l, EventType::PointerUp, "invLeftStop", [this](Event&) { invMoveNum = 0; });
  }
  if (Clip* r = get("Rarrow")) {
    r->setButtonMode(true);
    handle(*r, EventType::PointerDown, "invRightMoves", [this](Event&) { invMoveNum = 2; });
    handle(*r, EventType::PointerUp, "invRightStop", [this](Event&) { invMoveNum = 0; });
  }
  // Moves the strip only while an arrow holds it moving.
  listenWhile(
      EventType::EnterFrame, "invMoveFun", [this] { return invMoveNum != 0; },
      [this](Event&) { invMoveFun(); });
}

// A lifted icon follows the pointer, and its place in the strip is its home `h`: the strip lays
// out and scrolls that in its stead, so the icon goes home to its slot as the strip lays it then.
bool RoomScene::lifted(const Clip* ic) const { return MyVar::IsClick && ic && ic == curinvMc; }

double RoomScene::stripX(int k) const {
  const Clip* ic = andInvArray[k];
  if (lifted(ic)) return h.x;
  return ic ? ic->x() : 0;  // slot 0, the placeholder, has none
}

void RoomScene::place(int k, double x) {
  Clip* ic = andInvArray[k];
  if (lifted(ic))
    h = {x, values};
  else
    ic->setPosition(x, values);
}

void RoomScene::andInvFunc(Clip* ic) {
  if (!ic) return;
  andInvArray.push_back(ic);
  int n = static_cast<int>(andInvArray.size()) - 1;
  place(n, n * 100.0);
  if (n >= 5)
    for (const char* a : {"Larrow", "Rarrow"})
      if (Clip* c = clip().child(a)) c->setAlpha(1);
  if (n >= 4) invRevArrangeFun();
}

void RoomScene::invSpliceFun(Clip* ic) {
  int r = -1;
  for (size_t k = 1; k < andInvArray.size(); ++k)
    if (andInvArray[k] == ic) {
      r = static_cast<int>(k);
      andInvArray.erase(andInvArray.begin() + static_cast<long>(k));
      break;
    }
  int n = static_cast<int>(andInvArray.size()) - 1;
  if (r > 0 && r <= n) invResetFun(r);
  if (n <= 4) {
    for (const char* a : {"Larrow", "Rarrow"})
      if (Clip* c = clip().child(a)) c->setAlpha(0.5);
    invArrangeFun();
  }
}

void RoomScene::invResetFun(int slot) {
  int n = static_cast<int>(andInvArray.size()) - 1;
  if (slot < 1 || slot > n) return;
  place(slot, stripX(slot) - 100);
  for (int k = slot + 1; k <= n; ++k) place(k, stripX(k - 1) + 100);
}

void RoomScene::invRevArrangeFun() {
  int n = static_cast<int>(andInvArray.size()) - 1;
  for (int k = n; k >= 1; --k) place(k, 400.0 - (n - k) * 100.0);
}

void RoomScene::invArrangeFun() {
  int n = static_cast<int>(andInvArray.size()) - 1;
  for (int k = 1; k <= n; ++k) place(k, k * 100.0);
}

void RoomScene::invMoveFun() {
  int n = static_cast<int>(andInvArray.size()) - 1;
  if (n < 4) return;
  if (invMoveNum == 1 && stripX(1) < 100) {
    for (int k = 1; k <= n; ++k) place(k, stripX(k) + 10);
    if (stripX(1) >= 100) {
      invMoveNum = 0;
      invArrangeFun();
    }
  } else if (invMoveNum == 2 && stripX(n) > 400) {
    for (int k = 1; k <= n; ++k) place(k, stripX(k) - 10);
    if (stripX(n) <= 400) {
      invMoveNum = 0;
      invRevArrangeFun();
    }
  }
}

}  // namespace he
