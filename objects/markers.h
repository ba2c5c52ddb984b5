// Taken markers: an item seen in a view other than the one it is collected in (a room view shows
// it from a distance). At its set-up a marker of an item already taken hides, so every view agrees
// with the inventory. A marker drawn with several frames loops and hides again at each pass
// through frame 1; the one of `Rball3` stops there.
#pragma once

#include <span>

#include "platform/behaviour.h"

namespace he {

class TakenMarker final : public Behaviour {
 public:
  struct Member {
    const char* symbol;
    const char* item;    // the item it shows (state/items.h)
    bool stops = false;  // stops its own timeline at frame 1
  };
  static std::span<const Member> members();

  TakenMarker(Clip& c, const Member& m);

 private:
  void setUp();
  const Member& m_;
  const bool& taken_;  // the item's taken flag
};

// Binds more members (the rows must outlive the registry).
void registerMarkers(BehaviourRegistry& r, std::span<const TakenMarker::Member> members);

}  // namespace he
