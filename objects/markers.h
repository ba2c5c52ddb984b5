// Taken markers: an item seen in a view other than the one it is collected in (a room view shows
// it from a distance). At its set-up a marker of an item already taken hides, so every view agrees
// with the inventory. A marker drawn with several frames loops and hides again at each pass
// through frame 1; the one of `Rball3` stops there.
#pragma once

#include "platform/behaviour.h"

namespace he {

class TakenMarker final : public Behaviour {
 public:
  struct Member {
    const char* symbol;
    const char* item;   // the item's icon
    const bool* taken;  // the item's taken flag in the world state
    bool stops;         // stops its own timeline at frame 1
  };
  static const Member (&members())[29];

  TakenMarker(Clip& c, const Member& m);

 private:
  void setUp();
  const Member& m_;
};


}  // namespace he
