// The collect sequence: an item glows, grows, pauses and fades out, then its icon joins the end of
// the inventory strip. Written once for every clip that hands the player an item: the loose
// pickups, the cabinets and the box windows, each with its own parameters.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/behaviour.h"

namespace he {

class RoomScene;

struct CollectDef {
  // The glow put on the item at the tap: white, blur 7 by 7, strength 5, low quality.
  Glow glow{0xffffff, 1, 7, 7, 5, 1};
  double scale = 1.2;                  // growth target, an absolute scale factor
  double pauseMs = 100;                // wait between growing and fading
  double fadeSeconds = 0.3;            // the fade to alpha 0
  std::optional<Point> position;       // where the item grows to; none: where it stands
  std::string tapKey = "collect";      // the key its tap handler was armed under, taken off at once
  std::function<void()> beforeGrowth;  // after the lock is taken (a pose frame goes here)
  std::function<void()> afterJoin;     // after the icon has joined the strip
};

// Runs the sequence for `item`, a child of `owner` (the clip whose behaviour armed it), in `scene`.
// `taken` is the item's flag in the world state; `icon` the name of its icon in the bar. The
// sequence always finishes — the lock released, the icon shown and in the strip — even if the
// owner leaves the stage meanwhile: the scene, the item and the owner are held from the start.
void collect(RoomScene& scene, Clip& owner, Clip& item, bool& taken, const std::string& icon,
             const CollectDef& def);

}  // namespace he
