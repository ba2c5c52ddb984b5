// Pickup clips: a collectable item lying loose in a close-up. While the item's taken flag is
// false a tap on it runs the collect sequence; from the tap on it never shows there again.
// Eighteen plain members share one class and a table; the pillow pickup first has its pillow moved.
#pragma once

#include <span>
#include <string>

#include "objects/collect.h"
#include "objects/room_object.h"

namespace he {

class RoomScene;

// One pickup. Its item (state/items.h) gives the item child's name, the taken flag and the icon.
struct PickupMember {
  const char* symbol;    // the class: the content symbol
  const char* item;      // the item it holds
  double scale = 1.2;    // growth target, absolute
  double pauseMs = 100;  // between growing and fading
  int poseFrame = 0;     // the clip's frame shown on the tap, 0 for none
};

// The plain members.
std::span<const PickupMember> pickupMembers();

class Pickup : public RoomObject {
 public:
  Pickup(Clip& c, const PickupMember& m);

 protected:
  void itemSetUp(const PickupMember& m);  // hides a taken item, arms one still there
  CollectDef collectDef(const PickupMember& m) const;

 private:
  const PickupMember& m_;
};

// `Symbol40_491`: the red ball under the pillow. Frame 1 the pillow in place, 2-22 it moves away
// (under the input lock), 23 "end" the pillow moved and the ball uncovered.
class PillowPickup final : public Pickup {
 public:
  explicit PillowPickup(Clip& c);
  static const PickupMember kBall;

 private:
  void pillowFun();
};

void registerPickups(BehaviourRegistry& r);
// Binds more members (a table of its own, as a copy of the pack adds them); the rows must outlive
// the registry.
void registerPickups(BehaviourRegistry& r, std::span<const PickupMember> members);

}  // namespace he
