// A touch screen's fingers as the stage's one pointer, and the back action that the back key and
// the back swipe share. Used by the SDL host for its finger events and by the automation
// driver's `touch` commands where there is no window.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "events.h"
#include "services.h"
#include "stage.h"

namespace he {

// The platform's back action: the stage's key handlers first; a press none of them consumed
// takes the user out of the application.
inline void backAction(Stage& st, Lifecycle& life) {
  if (!st.keyDown(Key::Back)) life.exit(0);
}

enum class TouchPhase { Down, Move, Up };

// The first finger that touches is the pointer until it lifts; a finger that touches meanwhile
// moves nothing (a gesture of more fingers reads its own from the SDL events).
//
// A swipe down from the top edge of the screen is the back action, for screens with no back key
// (docs/decisions.md): it begins in the top band, ends at least kBackTravel lower and strays
// less than kBackDrift sideways. The stage sees its touch as it sees any other — the game gives
// a downward swipe no meaning — and the back action follows the lift. A touch that dragged a
// clip (an item icon taken from the strip at the top) is no back swipe.
class Fingers {
 public:
  static constexpr double kBackBand = 0.02;  // of the stage's height, at least 8 stage pixels
  static constexpr double kBackTravel = 150;
  static constexpr double kBackDrift = 100;

  // Finger `id` at stage point (x, y). Returns whether this lift ended a back swipe.
  bool apply(Stage& st, TouchPhase phase, std::int64_t id, double x, double y) {
    if (phase == TouchPhase::Up)
      down_.erase(id);
    else
      down_[id] = {x, y};
    if (phase == TouchPhase::Down && !pointer_) {
      pointer_ = id;
      start_ = {x, y};
      fromEdge_ = y < std::max(8.0, st.height() * kBackBand);
      dragged_ = false;
    }
    if (pointer_ != id) return false;
    if (phase == TouchPhase::Down) {
      st.pointerMove(x, y);
      st.pointerDown(x, y);
    } else if (phase == TouchPhase::Move) {
      st.pointerMove(x, y);
    } else {
      st.pointerUp(x, y);
      pointer_.reset();
    }
    dragged_ = dragged_ || st.dragging();
    return phase == TouchPhase::Up && fromEdge_ && !dragged_ && y > start_.y + kBackTravel &&
           std::abs(x - start_.x) < kBackDrift;
  }

  // Where finger `id` touches while it is down (pointer or not), and whether any is down.
  std::optional<Point> at(std::int64_t id) const {
    auto f = down_.find(id);
    return f == down_.end() ? std::nullopt : std::optional<Point>(f->second);
  }
  bool anyDown() const { return !down_.empty(); }

 private:
  std::map<std::int64_t, Point> down_;
  std::optional<std::int64_t> pointer_;
  Point start_;
  bool fromEdge_ = false;
  bool dragged_ = false;
};

}  // namespace he
