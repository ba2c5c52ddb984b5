#include "objects/pickups.h"

#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

const std::vector<PickupMember>& pickupMembers() {
  static const std::vector<PickupMember> members = {
      {"Symbol19_465", "yball1", &MyVar::yball1_Taken, "Yball1", 1.2, 100, 0},
      {"Symbol17copy2_466", "yball2", &MyVar::yball2_Taken, "Yball2", 1.2, 100, 0},
      {"Symbol129_467", "yball3", &MyVar::yball3_Taken, "Yball3", 1.2, 100, 0},
      {"Symbol31_477", "gball1", &MyVar::gball1_Taken, "Gball1", 1.2, 100, 0},
      {"Symbol32_478", "gball2", &MyVar::gball2_Taken, "Gball2", 1.2, 100, 0},
      {"Symbol33_479", "gball3", &MyVar::gball3_Taken, "Gball3", 1.2, 100, 0},
      {"Symbol30_476", "bluekey", &MyVar::bluekey_Taken, "Bluekey", 1.2, 100, 0},
      {"Symbol42_492", "rball3", &MyVar::rball3_Taken, "Rball3", 1.2, 100, 0},
      {"Symbol52_504", "key1", &MyVar::key1_Taken, "Key1", 1.2, 100, 0},
      {"Symbol69_533", "vball2", &MyVar::vball2_Taken, "Vball2", 1.2, 100, 0},
      {"Symbol56_507", "key2", &MyVar::key2_Taken, "Key2", 1, 100, 2},
      {"Symbol13_542", "diamond1", &MyVar::diamond1_Taken, "Diamond1", 1.2, 100, 0},
      {"Symbol78_543", "diamond2", &MyVar::diamond2_Taken, "Diamond2", 1.2, 100, 0},
      {"Symbol79_544", "diamond3", &MyVar::diamond3_Taken, "Diamond3", 1.2, 100, 0},
      {"Symbol80_546", "diamond4", &MyVar::diamond4_Taken, "Diamond4", 1.2, 100, 0},
      {"Symbol3copy9_547", "diamond5", &MyVar::diamond5_Taken, "Diamond5", 1.2, 100, 0},
      {"Symbol82_548", "diamond6", &MyVar::diamond6_Taken, "Diamond6", 1.2, 100, 0},
      {"Symbol89_558", "box2", &MyVar::box2_Taken, "Box2", 1, 100, 2},
  };
  return members;
}

const PickupMember PillowPickup::kBall = {"Symbol40_491", "rball2", &MyVar::rball2_Taken, "Rball2", 1.3, 200, 0};

Pickup::Pickup(Clip& c, const PickupMember& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    itemSetUp(m_);
  });
}

CollectDef Pickup::collectDef(const PickupMember& m) const {
  CollectDef d;
  d.scale = m.scale;
  d.pauseMs = m.pauseMs;
  if (m.poseFrame) d.beforeGrowth = [this, f = m.poseFrame] { clip().gotoAndStop(f); };
  return d;
}

void Pickup::itemSetUp(const PickupMember& m) {
  Clip* item = get(m.item);
  if (!item) return;
  if (*m.taken) {
    item->setVisible(false);
    return;
  }
  item->setButtonMode(true);
  handle(*item, EventType::Tap, "collect", [this, &m](const Event&) {
    // The pose frame keeps the item's instance, so the tapped child is the one that grows.
    Clip* it = get(m.item);
    if (it) collect(scene(), clip(), *it, *m.taken, m.icon, collectDef(m));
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
  frameScript("end", [this] {
    clip().stop();
    itemSetUp(kBall);
  });
}

void PillowPickup::pillowFun() {
  MyVar::pillowMove = true;
  if (Clip* pillow = get("pillow")) {
    pillow->off(EventType::Tap, "pillowFun");
    pillow->setButtonMode(false);
  }
  clip().gotoAndPlay(2);
}

void registerPickups(BehaviourRegistry& r) {
  for (const PickupMember& m : pickupMembers())
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<Pickup>(c, m); });
  r.add<PillowPickup>("Symbol40_491");
}

}  // namespace he
