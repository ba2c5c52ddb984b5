/*
 * Arms the loose items in the close-ups and starts the collect sequence when one is tapped. At
 * frame 1 a Pickup looks up its item child by the item's name, then either hides it or gives it a
 * tap handler that calls collect with the row's scale, pause and pose frame. PillowPickup reuses
 * the same set-up at its "end" frame, once its pillow has been moved. The taken and pillow flags
 * live in the world state, so a clip built anew picks up where the player left off.
 */
#include "objects/pickups.h"

#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

namespace {

// Each lies in the close-up that its wall's hotspot opens while the item is not taken.
// clang-format off
const PickupMember kPickups[] = {
    {.symbol = "Symbol19_465", .item = "yball1", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol17copy2_466", .item = "yball2", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol129_467", .item = "yball3", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol31_477", .item = "gball1", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol32_478", .item = "gball2", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol33_479", .item = "gball3", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol30_476", .item = "bluekey", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol42_492", .item = "rball3", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol52_504", .item = "key1", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol69_533", .item = "vball2", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol56_507", .item = "key2", .scale = 1, .pauseMs = 100, .poseFrame = 2},
    {.symbol = "Symbol13_542", .item = "diamond1", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol78_543", .item = "diamond2", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol79_544", .item = "diamond3", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol80_546", .item = "diamond4", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol3copy9_547", .item = "diamond5", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol82_548", .item = "diamond6", .scale = 1.2, .pauseMs = 100},
    {.symbol = "Symbol89_558", .item = "box2", .scale = 1, .pauseMs = 100, .poseFrame = 2},
};
// clang-format on

}  // namespace

std::span<const PickupMember> pickupMembers() { return kPickups; }

// With the 0.3 s growth and the default 0.3 s fade, the 200 ms pause makes the sequence last about
// 0.8 s, against 0.7 s for a plain member.
const PickupMember PillowPickup::kBall = {
    .symbol = "Symbol40_491", .item = "rball2", .scale = 1.3, .pauseMs = 200};

Pickup::Pickup(Clip& c, const PickupMember& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    itemSetUp(m_);
  });
}

// A poseFrame of 0 leaves beforeGrowth empty, and collect then skips it. The callback may hold
// `this` because collect calls it before returning, not in a late step.
CollectDef Pickup::collectDef(const PickupMember& m) const {
  CollectDef d;
  d.scale = m.scale;
  d.pauseMs = m.pauseMs;
  if (m.poseFrame) d.beforeGrowth = [this, f = m.poseFrame] { clip().gotoAndStop(f); };
  return d;
}

// The tap handler keeps a reference to m, so m must outlive the clip; a table row or kBall does, a
// local would not.
void Pickup::itemSetUp(const PickupMember& m) {
  Clip* child = get(m.item);
  if (!child) return;
  if (*item(m.item).taken) {
    child->setVisible(false);
    return;
  }
  child->setButtonMode(true);
  handle(*child, EventType::Tap, "collect", [this, &m](const Event&) {
    // The pose frame keeps the item's instance, so the tapped child is the one that grows.
    const Item& it = item(m.item);
    if (Clip* c = get(m.item)) collect(scene(), clip(), *c, *it.taken, it.icon(), collectDef(m));
  });
}

PillowPickup::PillowPickup(Clip& c) : Pickup(c, kBall) {
  frameScript(1, [this] {
    clip().stop();
    if (MyVar::pillowMove) {
      clip().gotoAndStop("end");
      return;
    }
    Clip* pillow = get("pillow");
    if (!pillow) return;
    pillow->setButtonMode(true);
    handle(*pillow, EventType::Tap, "pillowFun", [this](const Event&) { pillowFun(); });
  });
  lockBetween(2, clip().frameOfLabel("end"));  // the pillow moves away
  // Reached by playing and by the jump from frame 1, so the ball is armed, or hidden if already
  // taken, in both cases.
  frameScript("end", [this] {
    clip().stop();
    itemSetUp(kBall);
  });
}

// The flag is set at the tap and not at the end of the move, so if the view is left midway the
// next showing goes straight to "end". Taking the handler off keeps a second tap from starting the
// move again.
void PillowPickup::pillowFun() {
  MyVar::pillowMove = true;
  if (Clip* pillow = get("pillow")) {
    pillow->off(EventType::Tap, "pillowFun");
    pillow->setButtonMode(false);
  }
  clip().gotoAndPlay(2);
}

void registerPickups(BehaviourRegistry& r, std::span<const PickupMember> members) {
  for (const PickupMember& m : members) {
    item(m.item);  // a row that names no item is a fault of the table: it fails here, at start
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<Pickup>(c, m); });
  }
}

void registerPickups(BehaviourRegistry& r) {
  registerPickups(r, pickupMembers());
  // Bound apart from the table, since this symbol needs its own class and kBall is not among the
  // plain members.
  r.add<PillowPickup>(PillowPickup::kBall.symbol);
}

}  // namespace he
