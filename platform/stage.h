// The stage: the root of the display list, the runtime's clock, and one tick per display frame.
//
// One tick, in this order (the phases; see docs/runtime.md):
//   1. timers     — due timers and delays fire, in time order
//   2. enterFrame — stage EnterFrame listeners
//   3. advance    — every playing clip on stage moves one frame (past the last: back to 1);
//                   entering a frame constructs its new children at once
//   4. scripts    — queued frame scripts run, children's set-ups before their parent's script,
//                   until the queue is empty
//   5. tweens     — property tweens step; finished ones call their completion
//   6. render     — the host draws, only when something visible changed
// Frame scripts queued by an event handler (a goto in a tap handler) run right after the handler.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "clip.h"
#include "content.h"
#include "events.h"
#include "services.h"

namespace he {

class BehaviourRegistry;
class Worker;

// Thrown by behaviour code that cannot go on (a clip off the stage reaching for its containers).
// The stage catches it around every handler, timer, tween completion and frame script, logs it
// once and goes on with the next.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using TimerId = std::uint64_t;
using TweenId = std::uint64_t;

// Absolute property targets of a tween; unset ones are left alone.
struct TweenDef {
  double seconds = 0.3;
  Ease ease = Ease::Linear;
  std::optional<double> x{}, y{}, scaleX{}, scaleY{},
      alpha{};  // {}: designated initializers may leave them out
};

struct Services {
  SoundService* sound = nullptr;
  HttpService* http = nullptr;
  UrlOpener* urls = nullptr;
  VideoPlayer* video = nullptr;
  RatingService* rating = nullptr;  // nullptr: the platform has none
  Lifecycle* lifecycle = nullptr;
};

class Stage {
 public:
  Stage(const Library& lib, const BehaviourRegistry& behaviours, Services services);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  const Library& library() const { return lib_; }
  Services& services() { return services_; }

  // Creates the root clip and runs its set-up.
  void start();
  Clip& root() const { return *root_; }
  // Tears the display list down (exit): timers, tweens and listeners go first.
  void shutdown();

  // ---- size (stage pixels; the content's design size is library().stage())
  double width() const { return width_; }
  double height() const { return height_; }
  void resize(double w, double h);  // dispatches Resize

  // ---- fitting: the part of the stage the content's design area fills when it keeps its shape
  // (nullopt: the whole stage). The renderer fills the rest from the edges of that part.
  void setLetterbox(std::optional<Rect> r) {
    letterbox_ = r;
    markDirty();
  }
  const std::optional<Rect>& letterbox() const { return letterbox_; }

  // ---- clock (game time; only the host moves it)
  // Time is counted in whole units of 1/fps ms, so a display frame is exactly 1000 units and any
  // whole number of milliseconds is a whole number of units: frame times and timers never drift.
  double now() const { return static_cast<double>(clock_) / rate_; }  // milliseconds
  double frameMs() const { return 1000.0 / rate_; }
  // Moves the clock on by `ms`, running a tick at every display frame that comes due.
  void advance(double ms);
  // Runs one display frame at the current time (the phases above).
  void tick();
  std::uint64_t ticks() const { return ticks_; }
  // Game time in ms until the next tick that has anything to do: the next display frame while
  // anything moves by frames (a tween, a playing timeline, a frame listener with work, queued
  // frame scripts) or while the end of a job of the worker waits, else the tick that fires the
  // earliest timer. nullopt: nothing is due, and
  // ticks until the next input would change nothing.
  std::optional<double> msUntilDue() const;
  // Clips visited by msUntilDue's walks of the display list so far (each at most once a call).
  std::uint64_t dueVisits() const { return dueVisits_; }

  // ---- timers. The owner is the clip whose behaviour the callback reaches; it is kept alive while
  // the timer is scheduled, so a one-shot delay always finishes what it started, on the stage or
  // not. A repeating timer whose owner is off the stage when it comes due is cancelled instead.
  TimerId after(double ms, Clip& owner, std::function<void()> fn);
  TimerId every(double ms, Clip& owner, std::function<void()> fn);
  void cancel(TimerId id);
  bool active(TimerId id) const;

  // ---- tweens: the target is kept alive while it tweens. `done` (may be empty) runs at the end;
  // like a timer's callback it has an owner, kept alive until then.
  TweenId tween(Clip& target, const TweenDef& def, Clip& owner, std::function<void()> done);
  void cancelTween(TweenId id);
  bool tweening(const Clip& target) const;

  // ---- stage-wide listeners (not blocked by any clip's mouseEnabled). Each is owned by the clip
  // whose behaviour it reaches and found by owner and key together, so one owner never takes
  // another's listener off. A listener runs only while its owner is on the stage, and goes when
  // its owner does. `wanted` (EnterFrame): whether the listener has work this frame (empty:
  // always).
  void on(EventType t, Clip& owner, const std::string& key, Handler h,
          std::function<bool()> wanted = {});
  void off(EventType t, Clip& owner, const std::string& key);
  bool has(EventType t, Clip& owner, const std::string& key) const;
  // How many listeners of this type are live (their owners exist), whoever owns them.
  std::size_t listeners(EventType t) const { return listeners_.live(t); }

  // ---- input from the host (stage coordinates)
  // A tap may move 30 design pixels between press and release, scaled with the stage, but never
  // 100 stage pixels or more: the room scene's swipes start beyond 150 stage pixels (measured from
  // a start cut to whole pixels), so no gesture is ever both a tap and a swipe.
  static constexpr double kTapSlop = 30;
  static constexpr double kTapSlopMax = 99;
  void pointerDown(double x, double y);
  void pointerMove(double x, double y);
  void pointerUp(double x, double y);
  // The press ends without a release of its own (a gesture of more fingers took it over): the
  // handlers see the pointer let go where it was pressed — a dragged clip drops back, a held button
  // comes up — and no Click or Tap follows.
  void pointerCancel();
  // How far the pointer may move between press and release for a Tap, in stage pixels.
  double tapSlop() const;
  // Two fingers were held still together: dispatches TwoFingerHold.
  void twoFingerHold();
  // Returns whether a handler consumed the key (preventDefault).
  bool keyDown(Key k);
  void textInput(const std::string& utf8);
  void setActive(bool active);
  Point pointer() const { return pointer_; }
  bool pointerIsDown() const { return pressed_; }
  // Whether a clip follows the pointer (Clip::startDrag).
  bool dragging() const { return drag_.has_value(); }

  // ---- focus of input fields
  void setFocus(Clip* field);
  Clip* focus() const { return focus_.lock().get(); }

  // ---- hit testing: the topmost interactive clip at a stage point, or nullptr
  Clip* hitTest(Point p) const;
  // A stage point inside the drawn shape of `c` (its centre when that hits it), if any.
  std::optional<Point> pointInside(const Clip& c) const;

  // Runs a callback that comes from outside the tick (a service's completion) the way the stage
  // runs its own: a ScriptError ends only it, and the frame scripts it queued run right after.
  void deliver(const std::function<void()>& fn) {
    Busy busy(*this);
    guarded(fn);
  }

  // ---- work off the game's thread (Behaviour::offThread wraps it). `work` runs on the stage's
  // worker thread, one job after another in the order given, and must reach nothing of the game;
  // `end` runs on the game's thread at the start of the tick after the job finished, as a
  // callback of the stage. A job not begun when the stage shuts down never runs, nor its end; the
  // one in work is waited for.
  void offThread(std::function<void()> work, std::function<void()> end);
  // A job is queued, in work, or finished with its end not yet run (the stepped clock keeps game
  // time to real time then, as it does while a request is in flight).
  bool working() const;
  // Waits until no job is queued or in work (their ends run at the next tick).
  void awaitWork();
  std::uint64_t jobs() const { return jobs_; }  // jobs given so far (for tests)

  // ---- construction and scripts (used by Clip)
  std::shared_ptr<Clip> instantiate(const SymbolDef& s, const std::string& name);
  std::shared_ptr<Clip> instantiate(const std::string& symbol, const std::string& name);
  // A clip that shows a drawing made at run time (a downloaded icon), for a script to add.
  std::shared_ptr<Clip> drawingClip(std::shared_ptr<Drawing> drawing, const std::string& name);
  void queueScript(Clip& c, int frame);
  // Runs the queued frame scripts — unless a script, handler or callback is running, in which
  // case they run right after it returns.
  void drainScripts();

  // ---- faults in content or script use: logged once each, counted; the call goes on
  void fault(const std::string& message);
  const std::vector<std::string>& faults() const { return faults_; }

  // ---- drawing
  // Something visible changed since the last markDrawn().
  bool needsRender() const { return dirty_; }
  void markDirty() { dirty_ = true; }
  void markDrawn() { dirty_ = false; }
  // Asks the renderer to prepare, in the background, the drawings `clip` will show on `frame`
  // (a view the player may go to next). Costs nothing visible; prepared pictures wait in a cache.
  void prefetch(Clip& clip, int frame);
  struct Prefetch {
    std::weak_ptr<Clip> clip;
    int frame;
  };
  std::vector<Prefetch> takePrefetches() { return std::exchange(prefetches_, {}); }

  // A display-list overlay drawn above the root (the runtime's own prompts).
  Clip* overlay() const { return overlay_.get(); }

 private:
  friend class Clip;
  struct Timer {
    TimerId id;
    std::int64_t due;
    std::int64_t period;  // 0: one shot
    std::shared_ptr<Clip> owner;
    std::function<void()> fn;
  };
  struct Tween {
    TweenId id;
    std::shared_ptr<Clip> target;
    TweenDef def;
    std::int64_t start;
    double from[5];
    std::shared_ptr<Clip> owner;
    std::function<void()> done;
  };
  struct Script {
    std::weak_ptr<Clip> clip;
    int frame;
  };
  struct Drag {
    std::weak_ptr<Clip> clip;
    Point grab;  // offset of the clip's origin from the pointer, in parent coordinates
    std::optional<Rect> bounds;
  };

  // Marks a script, handler or callback as running; the outermost one drains the queue at its end.
  class Busy {
   public:
    explicit Busy(Stage& s) : s_(s) { ++s_.drainDepth_; }
    ~Busy() {
      if (--s_.drainDepth_ == 0) s_.drainScripts();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Stage& s_;
  };

  // Runs one callback; a ScriptError is logged and ends only that callback. Returns false then.
  template <class F>
  bool guarded(F&& f) {
    try {
      f();
      return true;
    } catch (const ScriptError& e) {
      fault(e.what());
      return false;
    }
  }

  void runTimers();
  void runTweens();
  void advanceTimelines();
  void dispatch(Clip* target, Event& e);  // bubbles from target to the root
  void dispatchStage(Event& e);
  // The end of a press: by its release (Click and Tap may follow) or cancelled.
  void release(double x, double y, bool clicks);
  void dispatchPointer(EventType t, Clip* target, double x, double y);
  void updateDrag();
  void showPressed(Clip* target);
  void updateOver();
  void collectPlaying(Clip& c, std::vector<std::weak_ptr<Clip>>& out);
  // What one walk of a subtree finds for msUntilDue.
  struct Seen {
    bool due = false;       // a timeline of it moves what can be seen, or runs scripts
    bool scripted = false;  // a clip of it has a behaviour of its own
    Rect bounds;            // what it draws, in stage coordinates (when asked for)
  };
  Seen seen(const Clip& c, const Transform& parentToStage, std::optional<Rect> area,
            bool wantBounds) const;
  Clip* hitTestIn(Clip& c, Point p, const Transform& parent) const;
  void focusNext();

  const Library& lib_;
  const BehaviourRegistry& behaviours_;
  Services services_;
  std::shared_ptr<Clip> root_;
  std::shared_ptr<Clip> overlay_;
  double width_, height_;
  mutable std::uint64_t dueVisits_ = 0;  // clips msUntilDue has visited
  std::optional<Rect> letterbox_;
  std::int64_t units(double ms) const;  // milliseconds to clock units, bounded
  void advanceTo(std::int64_t target);

  std::int64_t rate_;  // clock units per millisecond: the frame rate
  std::int64_t clock_ = 0;
  std::int64_t nextFrameAt_ = 0;
  std::uint64_t ticks_ = 0;
  bool dirty_ = true;

  std::vector<Timer> timers_;
  TimerId nextTimer_ = 1;
  std::vector<Tween> tweens_;
  TweenId nextTween_ = 1;
  std::deque<Script> scripts_;
  int drainDepth_ = 0;
  HandlerTable listeners_;

  Point pointer_;
  bool pressed_ = false;
  std::weak_ptr<Clip> pressTargetRef_;
  std::weak_ptr<Clip> pressedLook_;  // the button showing its pressed face
  int pressedLookFrom_ = 1;
  Point pressAt_;
  std::weak_ptr<Clip> over_;
  std::optional<Drag> drag_;
  std::weak_ptr<Clip> focus_;

  std::vector<Prefetch> prefetches_;
  std::unique_ptr<Worker> worker_;
  std::uint64_t jobs_ = 0;
  std::vector<std::string> faults_;
  std::set<std::string> faultSeen_;
  friend class Renderer;
};

}  // namespace he
