// Internal to the hosts: how far a played window's clock moves when its loop wakes.
#pragma once

#include <algorithm>
#include <optional>

namespace he {

// A longer gap than this past what was due is a stall (a dragged window, a suspended laptop):
// its seconds of frames are not replayed.
inline constexpr double kStallMs = 250;

// The real time the loop slept, `sleptMs`, as long as it is no more than a stall past `dueMs`,
// what was due (in ms of the clock) when it went to sleep; nothing due: a stall's worth at most.
// A loop that sleeps a whole second until the room clock's next tick moves the clock that second.
inline double clockCatchUp(double sleptMs, std::optional<double> dueMs) {
  return std::clamp(sleptMs, 0.0, std::max(0.0, dueMs.value_or(0.0)) + kStallMs);
}

}  // namespace he
