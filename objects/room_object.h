// What every clip placed in the room scene shares: it finds the scene it lies in, however deep it
// is drawn, and holds the scene's input lock over its animations.
#pragma once

#include "platform/behaviour.h"

namespace he {

class RoomScene;

class RoomObject : public Behaviour {
 public:
  using Behaviour::Behaviour;

 protected:
  // The room scene this clip lies in (its nearest container that is one).
  RoomScene& scene() const;

  // An animation from `fromFrame` to the frame it comes to rest on, `toFrame`: the input lock is
  // taken on entering `fromFrame` and given back on entering the frame before `toFrame`, beside
  // whatever else those frames do.
  void lockBetween(int fromFrame, int toFrame);
};

}  // namespace he
