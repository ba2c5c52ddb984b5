/*
 * Turns wheels and dials through the rest frames of their timelines and opens a lock when both
 * agree with the world state. A press raises a count and plays the turner from the label of that
 * number; on coming to rest, the turner either sets its colour flag in MyVar or asks the enclosing
 * lock to check itself. The wheel panel and the lock meet only through those flags. Frame 1
 * scripts do the set-up, so the handlers and counts are laid out again when frame 1 is entered.
 */
#include "objects/wheels.h"

#include <memory>

#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {

// The colour wheels of the panel in box 1, then the dials of the locks.
// clang-format off
const Turner::Member kTurners[] = {
    {.symbol = "Symbol61copy_520", .positions = 9, .lastFrame = 38, .flag = &MyVar::clr1, .flagRest = 25},
    {.symbol = "Symbol61_521", .positions = 9, .lastFrame = 37, .flag = &MyVar::clr2, .flagRest = 9},
    {.symbol = "Symbol61copy5_523", .positions = 9, .lastFrame = 37, .flag = &MyVar::clr3, .flagRest = 33},
    {.symbol = "Symbol61_349", .positions = 8, .lastFrame = 33},
    {.symbol = "Symbol61copy3_353", .positions = 8, .lastFrame = 34},
    {.symbol = "Symbol61copy4_351", .positions = 8, .lastFrame = 35},
};
// clang-format on

// clang-format off
const DialLock::Member kLocks[] = {
    {.symbol = "Symbol66_348", .turn = EventType::Tap, .delayMs = 400},
    {.symbol = "Symbol66copy_79", .turn = EventType::Click, .delayMs = 800},
};
// clang-format on

const char* const kSelectors[3] = {"n1", "n2", "n3"};
// Indexed by a selector's `num` less one, so the order must follow kSelectors: n2 gets num 2 and
// turns kWheels[1], m2.
const char* const kWheels[3] = {"m1", "m2", "m3"};
// Compared index by index with kSolution, so the two arrays must keep the same order and length.
const char* const kDials[3] = {"n1", "n2", "n3"};
// The rest labels the dials n1, n2, n3 must show for the lock to open.
const char* const kSolution[3] = {"a6", "a7", "a6"};

}  // namespace

// ---- Turner

std::span<const Turner::Member> Turner::members() { return kTurners; }

Turner::Turner(Clip& c, const Member& m) : RoomObject(c), m_(m) {
  expose("count", &count);
  const int n = m_.positions;
  // With 8 positions the rest frames are 1, 5, ... 29, and the eighth turn starts at 4 * 8 - 2 =
  // 30 and runs on to the last frame.
  for (int k = 0; k < n; ++k) {
    const int restFrame = 4 * k + 1;
    frameScript(restFrame, [this, restFrame] { rest(restFrame); });
  }
  // Turn k from its label "b<k>" to the next rest frame; the last turn on to the last frame.
  for (int k = 1; k <= n; ++k) lockBetween(4 * k - 2, k < n ? 4 * k + 1 : m_.lastFrame);
  frameScript(m_.lastFrame, [this] {
    clip().stop();
    // The check comes before the jump to frame 1, while the dial still stands on its last frame;
    // `rest` makes no check on frame 1.
    if (!m_.flag) ancestor<DialLock>().check_Fun();
    clip().gotoAndStop(1);
  });
}

void Turner::rest(int frame) {
  clip().stop();
  if (m_.flag) {
    // A flagRest of 25 is the end of turn 6 (4 * 6 + 1). The flag is only ever set here, so
    // turning the wheel on past its colour does not lose it.
    if (frame == m_.flagRest) *m_.flag = true;
  } else if (frame != 1) {
    ancestor<DialLock>().check_Fun();
  }
}

// ---- the wheel panel

WheelSelector::WheelSelector(Clip& c) : Behaviour(c) {
  expose("count", &count);
  expose("num", &num);
}

WheelPanel::WheelPanel(Clip& c) : RoomObject(c) {
  frameScript(1, [this] {
    clip().stop();
    clrFunc();
  });
}

void WheelPanel::clrFunc() {
  for (int i = 0; i < 3; ++i) {
    Clip* s = get(kSelectors[i]);
    if (!s) continue;
    if (auto* b = s->as<WheelSelector>()) {
      // From 0 the next press counts to 1 and plays "b1", which fits a wheel standing on frame 1.
      b->count = 0;
      b->num = i + 1;
    }
    s->setButtonMode(true);
    handle(*s, EventType::PointerDown, "dwnFuncc",
           [this, name = std::string(kSelectors[i])](Event&) {
             if (Clip* sel = get(name)) dwnFuncc(*sel);
           });
  }
}

void WheelPanel::dwnFuncc(Clip& selector) {
  auto* b = selector.as<WheelSelector>();
  // `num` is 0 until clrFunc has run, and it indexes kWheels below.
  if (!b || b->num < 1 || b->num > 3) return;
  scene().playSound("fix");
  listen(EventType::PointerUp, "upFuncc", [this](Event&) { upFuncc(); });
  held_ = selector.name();
  selector.gotoAndStop(2);
  // A press beyond the wheel's last position turns it to its first again.
  Clip* wheel = get(kWheels[b->num - 1]);
  const Turner* turner = wheel ? wheel->as<Turner>() : nullptr;
  // With 9 positions the tenth press makes 10, which becomes 1 and plays "b1". The 9 serves when
  // no turner is found.
  if (++b->count > (turner ? turner->positions() : 9)) b->count = 1;
  if (wheel) wheel->gotoAndPlay("b" + std::to_string(b->count));
}

void WheelPanel::upFuncc() {
  unlisten(EventType::PointerUp, "upFuncc");
  // The selector is looked up again by name, since it may have left the panel between press and
  // release.
  Clip* s = held_.empty() ? nullptr : clip().child(held_);
  if (s && s->currentFrame() == 2) s->gotoAndStop(1);
}

// ---- the dial lock

std::span<const DialLock::Member> DialLock::members() { return kLocks; }

DialLock::DialLock(Clip& c, const Member& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    // Once solved, a new showing goes straight to the open frame and arms no dial.
    if (MyVar::Check1) {
      clip().gotoAndStop(2);
      return;
    }
    for (const char* name : kDials) {
      Clip* d = get(name);
      if (!d) continue;
      if (auto* t = d->as<Turner>()) t->count = 0;
      d->setButtonMode(true);
      handle(*d, m_.turn, "num_Fun", [this, name = std::string(name)](Event&) {
        if (Clip* dial = get(name)) num_Fun(*dial);
      });
    }
  });
}

void DialLock::num_Fun(Clip& dial) {
  auto* t = dial.as<Turner>();
  if (!t) return;
  scene().playSound("Arrowsnd");
  if (++t->count > t->positions()) t->count = 1;
  dial.gotoAndPlay("b" + std::to_string(t->count));
  check_Fun();
}

void DialLock::disarm() {
  for (const char* name : kDials)
    if (Clip* d = clip().child(name)) {
      // The event type and name must be those the constructor passed to `handle`, or the handler
      // would stay.
      d->off(m_.turn, "num_Fun");
      d->setButtonMode(false);
    }
}

void DialLock::check_Fun() {
  for (int i = 0; i < 3; ++i) {
    Clip* d = clip().child(kDials[i]);
    if (!d || d->currentLabel() != kSolution[i]) return;
  }
  // The colour flags are tested only during a dial check, so a flag set later takes effect at the
  // next check. Check1 stops a second opening.
  if (MyVar::Check1 || !MyVar::clr1 || !MyVar::clr2 || !MyVar::clr3) return;

  RoomScene& s = scene();
  s.playSound("correct");
  // Disarming and setting Check1 before the delay keeps further turns from starting the opening
  // again while it runs.
  disarm();
  MyVar::Check1 = true;
  if (Clip* box = s.icon("Box1")) {
    box->setVisible(false);
    s.invSpliceFun(box);
  }
  s.DisabledFunc();
  // The lock is given back even if the view goes meanwhile: the scene is held from here.
  auto sceneClip = s.clip().shared_from_this();
  after(m_.delayMs, [this, sceneClip] {
    if (auto* rs = sceneClip->as<RoomScene>()) rs->EnabledFunc();
    // If the view is gone by now, the frame 1 script shows the open lock next time, from Check1.
    if (clip().onStage()) clip().gotoAndStop(2);
  });
}

void registerWheels(BehaviourRegistry& r, std::span<const Turner::Member> turners,
                    std::span<const DialLock::Member> locks) {
  // The factory captures the row by reference and the object built keeps that reference, so a row
  // must also outlive the clips made from it.
  for (const auto& m : turners)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<Turner>(c, m); });
  for (const auto& m : locks)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<DialLock>(c, m); });
}

void registerWheels(BehaviourRegistry& r) {
  registerWheels(r, kTurners, kLocks);
  r.add<WheelSelector>("F24WheelSelector");
  r.add<WheelPanel>("Symbol12copy11_519");
}

}  // namespace he
