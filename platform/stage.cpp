#include "stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour.h"
#include "svg.h"
#include "text_field.h"
#include "worker.h"

namespace he {

Stage::Stage(const Library& lib, const BehaviourRegistry& behaviours, Services services)
    : lib_(lib),
      behaviours_(behaviours),
      services_(services),
      width_(lib.stage().width),
      height_(lib.stage().height),
      rate_(std::clamp<std::int64_t>(std::llround(lib.stage().fps), 1, 1000)) {
  overlay_ = std::shared_ptr<Clip>(new Clip(*this, Clip::Kind::Movie));
  overlay_->name_ = "overlay";
}

Stage::~Stage() { shutdown(); }

void Stage::start() {
  root_ = instantiate(lib_.root(), "root");
  nextFrameAt_ = clock_ + 1000;
  drainScripts();
  dirty_ = true;
}

void Stage::shutdown() {
  if (worker_) worker_->stop();  // before anything its jobs' ends might reach goes
  {
    // Dropping them may end clips whose behaviours cancel timers: the lists are emptied first.
    auto timers = std::exchange(timers_, {});
    auto tweens = std::exchange(tweens_, {});
  }
  listeners_.clear();
  scripts_.clear();
  drag_.reset();
  // Children first, so that no behaviour outlives the clips it points at.
  std::function<void(Clip&)> strip = [&](Clip& c) {
    for (auto& ch : c.children_) {
      strip(*ch);
      ch->parent_ = nullptr;
    }
    c.children_.clear();
    c.handlers_.clear();
  };
  if (root_) strip(*root_);
  if (overlay_) strip(*overlay_);
  root_.reset();
}

void Stage::resize(double w, double h) {
  if (w <= 0 || h <= 0) return;
  width_ = w;
  height_ = h;
  dirty_ = true;
  Event e;
  e.type = EventType::Resize;
  dispatchStage(e);
  drainScripts();
}

// ------------------------------------------------------------------ clock and tick

std::int64_t Stage::units(double ms) const {
  // Beyond a year of game time nothing is meant; NaN and negatives are no time at all.
  constexpr double kMaxMs = 365.0 * 24 * 3600 * 1000;
  if (!(ms > 0)) return 0;
  return std::llround(std::min(ms, kMaxMs) * static_cast<double>(rate_));
}

void Stage::advance(double ms) { advanceTo(clock_ + units(ms)); }

void Stage::advanceTo(std::int64_t target) {
  while (nextFrameAt_ <= target) {
    clock_ = nextFrameAt_;
    nextFrameAt_ += 1000;  // a display frame is 1000 units by definition
    tick();
  }
  clock_ = std::max(clock_, target);
}

void Stage::tick() {
  ++ticks_;
  if (worker_)
    for (const auto& end : worker_->finished()) deliver(end);
  runTimers();
  Event e;
  e.type = EventType::EnterFrame;
  dispatchStage(e);
  drainScripts();
  advanceTimelines();
  drainScripts();
  runTweens();
  drainScripts();
}

void Stage::offThread(std::function<void()> work, std::function<void()> end) {
  if (!worker_) worker_ = std::make_unique<Worker>();
  ++jobs_;
  worker_->post(std::move(work), std::move(end));
}

bool Stage::working() const { return worker_ && worker_->busy(); }

void Stage::awaitWork() {
  if (worker_) worker_->waitIdle();
}

TimerId Stage::after(double ms, Clip& owner, std::function<void()> fn) {
  TimerId id = nextTimer_++;
  timers_.push_back({id, clock_ + units(ms), 0, owner.shared_from_this(), std::move(fn)});
  return id;
}

TimerId Stage::every(double ms, Clip& owner, std::function<void()> fn) {
  TimerId id = nextTimer_++;
  std::int64_t period = std::max(rate_, units(ms));  // at least a millisecond
  timers_.push_back({id, clock_ + period, period, owner.shared_from_this(), std::move(fn)});
  return id;
}

void Stage::cancel(TimerId id) {
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; }),
      timers_.end());
}

bool Stage::active(TimerId id) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
}

void Stage::runTimers() {
  // Each timer fires at most once a tick, earliest first; callbacks may add or cancel timers.
  std::set<TimerId> fired;
  for (;;) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->due <= clock_ && !fired.count(it->id) &&
          (best == timers_.end() || it->due < best->due))
        best = it;
    if (best == timers_.end()) break;
    TimerId id = best->id;
    fired.insert(id);
    auto fn = best->fn;        // the callback may cancel its own timer
    auto owner = best->owner;  // keep the owner alive through the call
    if (best->period > 0) {
      // A repeating timer belongs to a clip on the stage: once its owner has left, it stops.
      if (!owner->onStage()) {
        timers_.erase(best);
        continue;
      }
      best->due += best->period;
      if (best->due <= clock_) best->due = clock_ + best->period;
    } else {
      timers_.erase(best);
    }
    bool ok;
    {
      Busy busy(*this);
      ok = guarded(fn);
    }
    if (!ok) cancel(id);  // a timer whose callback cannot run stops
  }
}

TweenId Stage::tween(Clip& target, const TweenDef& def, Clip& owner, std::function<void()> done) {
  Tween t{nextTween_++,
          target.shared_from_this(),
          def,
          clock_,
          {target.x(), target.y(), target.scaleX(), target.scaleY(), target.alpha()},
          owner.shared_from_this(),
          std::move(done)};
  tweens_.push_back(std::move(t));
  return tweens_.back().id;
}

void Stage::cancelTween(TweenId id) {
  tweens_.erase(
      std::remove_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; }),
      tweens_.end());
}

bool Stage::tweening(const Clip& target) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const Tween& t) { return t.target.get() == &target; });
}

void Stage::runTweens() {
  std::vector<TweenId> ids;
  for (const auto& t : tweens_) ids.push_back(t.id);
  for (TweenId id : ids) {
    auto it =
        std::find_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; });
    if (it == tweens_.end()) continue;
    double span = it->def.seconds * 1000.0 * static_cast<double>(rate_);
    double raw = !(span > 0) ? 1.0 : static_cast<double>(clock_ - it->start) / span;
    double k = applyEase(it->def.ease, raw);
    Clip& c = *it->target;
    auto mix = [k](double a, double b) { return a + (b - a) * k; };
    if (it->def.x) c.setX(mix(it->from[0], *it->def.x));
    if (it->def.y) c.setY(mix(it->from[1], *it->def.y));
    if (it->def.scaleX) c.setScaleX(mix(it->from[2], *it->def.scaleX));
    if (it->def.scaleY) c.setScaleY(mix(it->from[3], *it->def.scaleY));
    if (it->def.alpha) c.setAlpha(mix(it->from[4], *it->def.alpha));
    if (raw >= 1.0) {
      auto done = std::move(it->done);
      auto keep = it->target;
      auto owner = std::move(it->owner);  // alive until `done` has run
      tweens_.erase(it);
      if (done) {
        Busy busy(*this);
        guarded(done);
      }
    }
  }
}

void Stage::collectPlaying(Clip& c, std::vector<std::weak_ptr<Clip>>& out) {
  if (c.kind_ != Clip::Kind::Movie) return;
  if (c.playing_ && c.totalFrames() > 1) out.push_back(c.weak_from_this());
  for (auto& ch : c.children_) collectPlaying(*ch, out);
}

// One walk of `c`'s subtree, each clip visited once: whether a timeline in it moves what can be
// seen in `area` (nullopt: nowhere) or runs scripts. On the way back up each clip says whether
// its subtree has a behaviour and, when a playing timeline above asks (`wantBounds`), what it
// draws on the stage, as Clip::bounds reckons it. `parentToStage`: the parent's transform.
Stage::Seen Stage::seen(const Clip& c, const Transform& parentToStage, std::optional<Rect> area,
                        bool wantBounds) const {
  ++dueVisits_;
  Seen out;
  out.scripted = c.behaviour() != nullptr;
  Transform toStage = parentToStage * c.localTransform();
  if (std::optional<Rect> own = c.ownArea()) {
    if (wantBounds) out.bounds = toStage.applyBounds(*own);
  } else {
    // Where it can be seen: within the stage and the masks in force (none: nowhere).
    if (area && (!c.visible_ || c.alpha_ <= 0)) area.reset();
    if (area && c.mask_) area = area->intersected(parentToStage.applyBounds(*c.mask_));
    if (area && c.symbol_ && c.symbol_->mask)
      area = area->intersected(toStage.applyBounds(*c.symbol_->mask));
    if (area && (area->w <= 0 || area->h <= 0)) area.reset();
    bool playing = c.playing_ && c.totalFrames() > 1;
    bool childBounds = wantBounds || (playing && area);
    for (const auto& ch : c.children_) {
      Seen sub = seen(*ch, toStage, area, childBounds);
      if (sub.due) return sub;
      out.scripted = out.scripted || sub.scripted;
      if (childBounds && ch->visible_) out.bounds = out.bounds.united(sub.bounds);
    }
    if (childBounds && c.symbol_ && c.symbol_->mask)
      out.bounds = out.bounds.intersected(toStage.applyBounds(*c.symbol_->mask));
    // A timeline that shows nothing and runs no script changes nothing anyone sees until it
    // shows: the frames it moves on meanwhile are caught up with when the clock next moves.
    if (playing && (out.scripted || (area && out.bounds.w > 0 && out.bounds.h > 0 &&
                                     out.bounds.intersects(*area)))) {
      out.due = true;
      return out;
    }
  }
  // As its parent sees it: within its own mask.
  if (wantBounds && c.mask_)
    out.bounds = out.bounds.intersected(parentToStage.applyBounds(*c.mask_));
  return out;
}

std::optional<double> Stage::msUntilDue() const {
  // Every display frame while anything moves by frames: a tween, a timeline, a frame listener
  // with work, frame scripts waiting.
  std::int64_t at = -1;
  if (!scripts_.empty() || !tweens_.empty() ||
      listeners_.wanted(EventType::EnterFrame, [](const Clip& c) { return c.onStage(); }) ||
      (root_ && seen(*root_, Transform{}, Rect{0, 0, width_, height_}, false).due) ||
      seen(*overlay_, Transform{}, Rect{0, 0, width_, height_}, false).due)
    at = nextFrameAt_;
  // The end of a job of the worker waits for the next tick.
  if (worker_ && worker_->hasEnded()) at = nextFrameAt_;
  // Else the tick at or after the earliest timer.
  for (const auto& t : timers_) {
    std::int64_t tick = t.due <= nextFrameAt_
                            ? nextFrameAt_
                            : nextFrameAt_ + (t.due - nextFrameAt_ + 999) / 1000 * 1000;
    if (at < 0 || tick < at) at = tick;
  }
  if (at < 0) return std::nullopt;
  return static_cast<double>(std::max<std::int64_t>(0, at - clock_)) / static_cast<double>(rate_);
}

void Stage::advanceTimelines() {
  // Clips made during this phase start next tick; clips removed meanwhile are skipped.
  std::vector<std::weak_ptr<Clip>> playing;
  if (root_) collectPlaying(*root_, playing);
  collectPlaying(*overlay_, playing);
  for (auto& w : playing) {
    auto c = w.lock();
    if (!c || !c->playing_ || !c->onStage()) continue;
    int next = c->frame_ >= c->totalFrames() ? 1 : c->frame_ + 1;
    c->enterFrame(next);
  }
}

// ------------------------------------------------------------------ construction and scripts

std::shared_ptr<Clip> Stage::instantiate(const SymbolDef& s, const std::string& name) {
  auto c = std::shared_ptr<Clip>(new Clip(*this, Clip::Kind::Movie));
  c->symbol_ = &s;
  c->name_ = name;
  c->playing_ = !s.restStopped;
  c->behaviour_ = behaviours_.create(s.name, *c);
  c->buildTimelineChildren(true);
  c->applyTweens();
  queueScript(*c, 1);
  return c;
}

std::shared_ptr<Clip> Stage::instantiate(const std::string& symbol, const std::string& name) {
  const SymbolDef* s = lib_.symbol(symbol);
  if (!s) {
    fault("no symbol \"" + symbol + "\" in the content pack");
    return nullptr;
  }
  return instantiate(*s, name);
}

std::shared_ptr<Clip> Stage::drawingClip(std::shared_ptr<Drawing> drawing,
                                         const std::string& name) {
  auto c = std::shared_ptr<Clip>(new Clip(*this, Clip::Kind::Shape));
  c->drawing_ = std::move(drawing);
  c->name_ = name;
  return c;
}

void Stage::queueScript(Clip& c, int frame) {
  if (c.behaviour_ && c.behaviour_->hasFrameScript(frame))
    scripts_.push_back({c.weak_from_this(), frame});
}

void Stage::drainScripts() {
  if (drainDepth_ > 0) return;  // the outer drain goes on with what was queued
  ++drainDepth_;
  long guard = 0;
  while (!scripts_.empty()) {
    Script s = scripts_.front();
    scripts_.pop_front();
    auto c = s.clip.lock();
    // A script for a frame its clip has already left, or for a clip off the stage, is dropped.
    if (!c || c->frame_ != s.frame || !c->onStage() || !c->behaviour_) continue;
    guarded([&] { c->behaviour_->runFrameScript(s.frame); });
    if (++guard > 100000) {
      fault("frame scripts keep queueing each other; dropped the rest this frame");
      scripts_.clear();
    }
  }
  --drainDepth_;
}

void Stage::prefetch(Clip& clip, int frame) {
  if (!clip.symbol() || frame < 1 || frame > clip.totalFrames()) return;
  prefetches_.push_back({clip.weak_from_this(), frame});
  // Only the newest names matter (a renderer drops what was queued for older ones), and a stage
  // that is not drawn (a headless run between shots) never takes them: keep the newest few.
  constexpr std::size_t kKept = 64;
  if (prefetches_.size() > 2 * kKept)
    prefetches_.erase(prefetches_.begin(), prefetches_.end() - static_cast<std::ptrdiff_t>(kKept));
}

void Stage::fault(const std::string& message) {
  if (faultSeen_.insert(message).second) {
    std::fprintf(stderr, "house-escape: %s\n", message.c_str());
    faults_.push_back(message);
  }
}

// ------------------------------------------------------------------ listeners and dispatch

void Stage::on(EventType t, Clip& owner, const std::string& key, Handler h,
               std::function<bool()> wanted) {
  listeners_.on(t, owner.weak_from_this(), key, std::move(h), std::move(wanted));
}
void Stage::off(EventType t, Clip& owner, const std::string& key) {
  listeners_.off(t, owner.weak_from_this(), key);
}
bool Stage::has(EventType t, Clip& owner, const std::string& key) const {
  return listeners_.has(t, owner.weak_from_this(), key);
}

void Stage::dispatchStage(Event& e) {
  if (!listeners_.any(e.type)) return;
  auto copy = listeners_.snapshot(e.type);  // handlers may add or remove listeners
  Busy busy(*this);
  for (auto& l : copy) {
    if (l->removed) continue;
    auto owner = l->holdOwner();  // alive through the call
    if (!owner || !owner->onStage()) continue;
    e.currentTarget = nullptr;
    auto fn = l->fn;  // the handler may replace itself
    guarded([&] { fn(e); });
    if (e.propagationStopped) break;
  }
}

void Stage::dispatch(Clip* target, Event& e) {
  if (!target) return;
  e.target = target;
  // The chain is fixed before any handler runs; each link is held so a handler may remove it.
  std::vector<std::shared_ptr<Clip>> chain;
  for (Clip* c = target; c; c = c->parent_) chain.push_back(c->shared_from_this());
  Busy busy(*this);
  for (auto& c : chain) {
    if (!c->handlers_.any(e.type)) continue;
    auto copy = c->handlers_.snapshot(e.type);
    for (auto& l : copy) {
      // A handler runs while its clip and its owner are on the stage; an earlier handler may have
      // taken either off (a view change), or taken this handler off.
      if (l->removed || !c->onStage()) continue;
      auto owner = l->holdOwner();
      if (!owner || !owner->onStage()) continue;
      e.currentTarget = c.get();
      auto fn = l->fn;
      guarded([&] { fn(e); });
    }
    if (e.propagationStopped) break;
  }
}

void Stage::dispatchPointer(EventType t, Clip* target, double x, double y) {
  Event e;
  e.type = t;
  e.stageX = x;
  e.stageY = y;
  dispatch(target, e);
  drainScripts();
}

static void stageEvent(Stage& s, EventType t, double x, double y,
                       void (Stage::*dispatchStage)(Event&)) {
  Event e;
  e.type = t;
  e.stageX = x;
  e.stageY = y;
  (s.*dispatchStage)(e);
}

void Stage::pointerDown(double x, double y) {
  pointer_ = {x, y};
  pressed_ = true;
  updateDrag();
  Clip* target = hitTest(pointer_);
  pressTargetRef_ = target ? target->weak_from_this() : std::weak_ptr<Clip>();
  pressAt_ = pointer_;
  showPressed(target);
  if (target && target->kind_ == Clip::Kind::Text && target->text_->isInput() &&
      target->text_->selectable())
    setFocus(target);
  else
    setFocus(nullptr);
  dispatchPointer(EventType::PointerDown, target, x, y);
  dispatchPointer(EventType::TouchBegin, hitTest(pointer_), x, y);
  stageEvent(*this, EventType::PointerDown, x, y, &Stage::dispatchStage);
  stageEvent(*this, EventType::TouchBegin, x, y, &Stage::dispatchStage);
  drainScripts();
}

// The nearest clip from `target` up whose symbol has a "down" label shows it while pressed, and
// goes back to the frame it stood on when the press ends (nullptr: the press ended).
void Stage::showPressed(Clip* target) {
  if (auto b = pressedLook_.lock(); b && b->frameLabel() == "down")
    b->gotoAndStop(pressedLookFrom_);
  pressedLook_.reset();
  for (Clip* c = target; c; c = c->parent())
    if (c->symbol_ && c->symbol_->frameOf("down") > 0) {
      pressedLook_ = c->weak_from_this();
      pressedLookFrom_ = c->currentFrame();
      c->gotoAndStop("down");
      return;
    }
}

void Stage::pointerMove(double x, double y) {
  pointer_ = {x, y};
  // A button pressed shows its pressed face while the pointer stays on it.
  if (auto b = pressedLook_.lock(); b && pressed_) {
    bool on = false;
    for (Clip* c = hitTest(pointer_); c && !on; c = c->parent()) on = c == b.get();
    if (on != (b->frameLabel() == "down"))
      on ? b->gotoAndStop("down") : b->gotoAndStop(pressedLookFrom_);
  }
  updateDrag();
  updateOver();
  drainScripts();
}

void Stage::pointerUp(double x, double y) { release(x, y, true); }

void Stage::pointerCancel() {
  if (pressed_) release(pressAt_.x, pressAt_.y, false);
}

double Stage::tapSlop() const {
  return std::min(kTapSlop * std::min(width_ / lib_.stage().width, height_ / lib_.stage().height),
                  kTapSlopMax);
}

void Stage::twoFingerHold() {
  Event e;
  e.type = EventType::TwoFingerHold;
  e.stageX = pointer_.x;
  e.stageY = pointer_.y;
  dispatchStage(e);
  drainScripts();
}

void Stage::release(double x, double y, bool clicks) {
  pointer_ = {x, y};
  updateDrag();
  pressed_ = false;
  showPressed(nullptr);
  Clip* target = hitTest(pointer_);
  auto pressed = pressTargetRef_.lock();
  pressTargetRef_.reset();
  dispatchPointer(EventType::PointerUp, target, x, y);
  target = hitTest(pointer_);
  dispatchPointer(EventType::TouchEnd, target, x, y);
  stageEvent(*this, EventType::PointerUp, x, y, &Stage::dispatchStage);
  drainScripts();
  stageEvent(*this, EventType::TouchEnd, x, y, &Stage::dispatchStage);
  drainScripts();
  target = hitTest(pointer_);
  if (clicks && pressed && target == pressed.get() && pressed->onStage()) {
    dispatchPointer(EventType::Click, target, x, y);
    if (std::hypot(x - pressAt_.x, y - pressAt_.y) <= tapSlop() &&
        hitTest(pointer_) == pressed.get())
      dispatchPointer(EventType::Tap, pressed.get(), x, y);
  }
  drainScripts();
}

bool Stage::keyDown(Key k) {
  if (k == Key::Tab) {
    focusNext();
    return true;
  }
  if (k == Key::Backspace) {
    auto f = focus_.lock();
    if (f && f->onStage() && f->text_ && f->text_->playerBackspace()) {
      dispatchPointer(EventType::TextChange, f.get(), pointer_.x, pointer_.y);
      return true;
    }
  }
  Event e;
  e.type = EventType::KeyDown;
  e.key = k;
  dispatchStage(e);
  drainScripts();
  return e.defaultPrevented;
}

void Stage::textInput(const std::string& utf8) {
  auto f = focus_.lock();
  if (!f || !f->onStage() || !f->text_) return;
  if (f->text_->playerType(utf8))
    dispatchPointer(EventType::TextChange, f.get(), pointer_.x, pointer_.y);
}

void Stage::setActive(bool active) {
  Event e;
  e.type = active ? EventType::Activate : EventType::Deactivate;
  dispatchStage(e);
  drainScripts();
}

void Stage::setFocus(Clip* field) {
  if (field && (!field->text_ || !field->text_->isInput() || !field->text_->selectable()))
    field = nullptr;
  if (focus_.lock().get() == field) return;
  focus_ = field ? field->weak_from_this() : std::weak_ptr<Clip>();
  dirty_ = true;
  if (field) dispatchPointer(EventType::FocusIn, field, pointer_.x, pointer_.y);
}

void Stage::focusNext() {
  std::vector<Clip*> fields;
  std::function<void(Clip&)> walk = [&](Clip& c) {
    if (!c.visible_) return;
    if (c.text_ && c.text_->isInput() && c.text_->selectable()) fields.push_back(&c);
    for (auto& ch : c.children_) walk(*ch);
  };
  if (root_) walk(*root_);
  if (fields.empty()) return;
  std::stable_sort(fields.begin(), fields.end(),
                   [](Clip* a, Clip* b) { return a->text_->tabIndex() < b->text_->tabIndex(); });
  Clip* cur = focus_.lock().get();
  auto it = std::find(fields.begin(), fields.end(), cur);
  Clip* next = (it == fields.end() || it + 1 == fields.end()) ? fields.front() : *(it + 1);
  setFocus(next);
}

void Stage::updateDrag() {
  if (!drag_) return;
  auto c = drag_->clip.lock();
  if (!c || !c->parent_ || !c->onStage()) {
    drag_.reset();
    return;
  }
  Point in = c->parent_->globalToLocal(pointer_);
  double nx = in.x + drag_->grab.x, ny = in.y + drag_->grab.y;
  if (drag_->bounds) {
    const Rect& b = *drag_->bounds;
    nx = std::clamp(nx, b.x, b.x + b.w);
    ny = std::clamp(ny, b.y, b.y + b.h);
  }
  c->setPosition(nx, ny);
}

void Stage::updateOver() {
  Clip* now = hitTest(pointer_);
  auto before = over_.lock();
  if (before.get() == now) return;
  over_ = now ? now->weak_from_this() : std::weak_ptr<Clip>();
  if (before && before->onStage())
    dispatchPointer(EventType::PointerOut, before.get(), pointer_.x, pointer_.y);
  if (now) dispatchPointer(EventType::PointerOver, now, pointer_.x, pointer_.y);
}

// ------------------------------------------------------------------ hit testing

Clip* Stage::hitTestIn(Clip& c, Point p, const Transform& parent) const {
  if (!c.visible_) return nullptr;
  if (c.mask_ && !parent.applyBounds(*c.mask_).contains(p)) return nullptr;
  Transform t = parent * c.localTransform();
  if (c.symbol_ && c.symbol_->mask && !t.applyBounds(*c.symbol_->mask).contains(p)) return nullptr;
  if (t.det() == 0) return nullptr;  // scaled to nothing: no point of the stage is on it
  switch (c.kind_) {
    case Clip::Kind::Shape:
      return c.drawing_->hits(t.inverse().apply(p)) ? &c : nullptr;
    case Clip::Kind::Text: {
      Point l = t.inverse().apply(p);
      const TextDef& f = c.text_->format();
      return c.mouseEnabled_ && l.x >= 0 && l.y >= 0 && l.x < f.width && l.y < f.height ? &c
                                                                                        : nullptr;
    }
    case Clip::Kind::Movie:
      break;
  }
  if (!c.mouseEnabled_ && !c.mouseChildren_) return nullptr;
  for (auto it = c.children_.rbegin(); it != c.children_.rend(); ++it) {
    Clip* h = hitTestIn(**it, p, t);
    if (!h) continue;
    // A drawing is part of its clip; with mouseChildren off the clip takes its children's hits.
    if (h->kind_ == Clip::Kind::Shape || !c.mouseChildren_) {
      if (c.mouseEnabled_) return &c;
      continue;
    }
    return h;
  }
  return nullptr;
}

Clip* Stage::hitTest(Point p) const {
  if (Clip* h = hitTestIn(*overlay_, p, Transform{}); h && h != overlay_.get()) return h;
  if (!root_) return nullptr;
  return hitTestIn(*root_, p, Transform{});
}

namespace {

// Whether a visible drawing or text of `c`'s subtree covers the stage point, whatever covers it.
bool drawnAt(const Clip& c, Point p, const Transform& parent) {
  if (!c.visible()) return false;
  if (c.mask() && !parent.applyBounds(*c.mask()).contains(p)) return false;
  Transform t = parent * c.localTransform();
  if (t.det() == 0) return false;
  switch (c.kind()) {
    case Clip::Kind::Shape:
      return c.drawing()->hits(t.inverse().apply(p));
    case Clip::Kind::Text: {
      Point l = t.inverse().apply(p);
      return l.x >= 0 && l.y >= 0 && l.x < c.text()->format().width &&
             l.y < c.text()->format().height;
    }
    case Clip::Kind::Movie:
      break;
  }
  for (const auto& ch : c.children())
    if (drawnAt(*ch, p, t)) return true;
  return false;
}

}  // namespace

std::optional<Point> Stage::pointInside(const Clip& c) const {
  Rect b = c.bounds(nullptr);
  if (b.empty()) return std::nullopt;
  Transform parent = c.parent() ? c.parent()->globalTransform() : Transform{};
  Point centre{b.x + b.w / 2, b.y + b.h / 2};
  if (drawnAt(c, centre, parent)) return centre;
  // Rings around the centre, outwards, until a point on the drawn shape turns up.
  for (int ring = 1; ring <= 24; ++ring) {
    double k = ring / 24.0;
    for (int i = 0; i < 8 * ring; ++i) {
      double ang = 2 * M_PI * i / (8 * ring);
      Point q{centre.x + std::cos(ang) * b.w / 2 * k, centre.y + std::sin(ang) * b.h / 2 * k};
      if (drawnAt(c, q, parent)) return q;
    }
  }
  return std::nullopt;
}

}  // namespace he
