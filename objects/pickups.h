// Pickup clips: a collectable item lying loose in a close-up. While the item's taken flag is
// false a tap on it runs the collect sequence; from the tap on it never shows there again.
// Eighteen plain members share one class and a table; the pillow pickup first has its pillow moved.
#pragma once

#include <string>

#include "objects/collect.h"
#include "objects/room_object.h"

namespace he {

class RoomScene;

struct PickupMember {
  const char* symbol;  // the class: the content symbol
  const char* item;    // the item child (lower-case name)
  bool* taken;         // its MyVar flag
  const char* icon;    // its icon in the bar (upper-case first letter)
  double scale;        // growth target, absolute
  double pauseMs;      // between growing and fading
  int poseFrame;       // the clip's frame shown on the tap, 0 for none
};

// The plain members, as the content places them.
const std::vector<PickupMember>& pickupMembers();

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

}  // namespace he
