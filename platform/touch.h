// A touch screen's fingers as the stage's one pointer, and the back action that the back key and
// the back swipe share. Used by the SDL host for its finger events and by the automation
// driver's `touch` commands where there is no window.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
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
//
// Two fingers held still together for kHoldMs of the stage's clock are a two-finger hold: the
// pointer's press is cancelled (no tap, no swipe, no drop anywhere but where it began) and the
// stage dispatches TwoFingerHold. The second finger must come down while the first has never
// gone further than the tap slop from where it touched; either finger going further, lifting
// early, or a third finger coming down ends the hold unfinished, and the first finger goes on as
// the pointer as if the other had never touched. Once the hold is done, nothing more of that
// touch reaches the stage until every finger has lifted.
class Fingers {
 public:
  static constexpr double kBackBand = 0.02;  // of the stage's height, at least 8 stage pixels
  static constexpr double kBackTravel = 150;
  static constexpr double kBackDrift = 100;
  static constexpr double kHoldMs = 500;

  // Finger `id` at stage point (x, y). Returns whether this lift ended a back swipe.
  bool apply(Stage& st, TouchPhase phase, std::int64_t id, double x, double y) {
    // A finger not down (its touch began before the window had the fingers, or its down was
    // lost) is no finger: its move and its lift change nothing, a hold under way least of all.
    if (phase != TouchPhase::Down && !down_.count(id)) return false;
    if (phase == TouchPhase::Up)
      down_.erase(id);
    else
      down_[id] = {x, y};
    if (hold_->done) {
      // The hold took this touch over: it ends when the last finger lifts.
      if (down_.empty()) {
        hold_->done = false;
        pointer_.reset();
      }
      return false;
    }
    if (phase == TouchPhase::Down && !pointer_) {
      pointer_ = id;
      start_ = {x, y};
      fromEdge_ = y < std::max(8.0, st.height() * kBackBand);
      dragged_ = false;
      strayed_ = false;
    } else if (phase == TouchPhase::Down && id != *pointer_) {
      if (!hold_->timer && down_.size() == 2 && !strayed_)
        beginHold(st, id, {x, y});
      else
        endHold(st);  // a third finger
    }
    if (hold_->timer && (phase != TouchPhase::Down || id != hold_->second)) {
      Point from = id == hold_->second ? hold_->secondAt : start_;
      if (phase == TouchPhase::Up || !still(st, {x, y}, from)) endHold(st);
    }
    if (pointer_ != id) return false;
    strayed_ = strayed_ || !still(st, {x, y}, start_);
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

  // A two-finger hold is under way (both fingers down, its time not yet up).
  bool holding() const { return hold_->timer != 0; }

  // Where finger `id` touches while it is down (pointer or not), and whether any is down.
  std::optional<Point> at(std::int64_t id) const {
    auto f = down_.find(id);
    return f == down_.end() ? std::nullopt : std::optional<Point>(f->second);
  }
  bool anyDown() const { return !down_.empty(); }

 private:
  // What the hold's timer reaches: shared with it, so that the timer finds nothing to do once the
  // fingers it was counting for are gone.
  struct Hold {
    TimerId timer = 0;
    std::int64_t second = 0;
    Point secondAt;
    bool done = false;
  };

  static bool still(const Stage& st, Point p, Point from) {
    return std::hypot(p.x - from.x, p.y - from.y) <= st.tapSlop();
  }

  void beginHold(Stage& st, std::int64_t id, Point at) {
    hold_->second = id;
    hold_->secondAt = at;
    hold_->timer = st.after(kHoldMs, st.root(), [&st, hold = std::weak_ptr<Hold>(hold_)] {
      auto h = hold.lock();
      if (!h || !h->timer) return;
      h->timer = 0;
      h->done = true;
      st.pointerCancel();
      st.twoFingerHold();
    });
  }

  void endHold(Stage& st) {
    if (hold_->timer) st.cancel(hold_->timer);
    hold_->timer = 0;
  }

  std::optional<std::int64_t> pointer_;
  Point start_;           // where the pointer's finger touched
  bool strayed_ = false;  // it has been further from there than a tap may go
  bool fromEdge_ = false;
  bool dragged_ = false;
  std::map<std::int64_t, Point> down_;  // the fingers on the screen, where each touches
  std::shared_ptr<Hold> hold_ = std::make_shared<Hold>();
};

}  // namespace he
