/*
 * Keeps a tree of clips in step with their timelines and tells the stage when the picture needs
 * drawing again. A goto checks its frame, then rebuilds the timeline children, moves tweened ones
 * and queues the frame's script, which the stage runs last. Each child's slot records the layer,
 * element and key it came from; rebuilding, ordering and tweening all read it to tell timeline
 * children from script-added ones. Most property changes pass through changed(), which climbs the
 * raw parent pointers, so whatever attaches or detaches a child has to keep these right. Text
 * editing and the lookup of frame scripts and event names follow.
 */
#include "clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviour.h"
#include "stage.h"
#include "svg.h"
#include "text_field.h"

namespace he {

Clip::Clip(Stage& s, Kind k) : stage_(&s), kind_(k) {}
// A child may outlive its parent (a timer or tween holds it): it must not point at it.
Clip::~Clip() {
  for (auto& c : children_) c->parent_ = nullptr;
}

// ------------------------------------------------------------------ tree

Clip* Clip::child(std::string_view n) const {
  // Drawings are made without a name, so an empty name would otherwise match the first of them.
  if (n.empty()) return nullptr;
  for (const auto& c : children_)
    if (c->name_ == n) return c.get();
  return nullptr;
}

Clip* Clip::find(std::string_view p) const {
  // An empty path gives this clip itself. For "a.b" the first pass finds `a` here and the second
  // finds `b` in it; an empty segment inside the path, as in "a..b", ends in nullptr through
  // child().
  const Clip* cur = this;
  while (!p.empty()) {
    size_t dot = p.find('.');
    std::string_view seg = p.substr(0, dot);
    cur = cur->child(seg);
    if (!cur) return nullptr;
    if (dot == std::string_view::npos) break;
    p.remove_prefix(dot + 1);
  }
  return const_cast<Clip*>(cur);
}

Clip* Clip::need(std::string_view p) const {
  Clip* c = find(p);
  // The fault only reports: if that call returns, the result is still nullptr, so callers have to
  // test it.
  if (!c) {
    std::string where = path();
    std::string label = frameLabel();
    stage_->fault("no child `" + std::string(p) + "` in `" + (where.empty() ? "root" : where) +
                  "` (frame " + std::to_string(frame_) +
                  (label.empty() ? "" : " \"" + label + "\"") + ")");
  }
  return c;
}

std::string Clip::path() const {
  std::string out;
  // The loop stops before the topmost clip, so the root's name is never part of the path and the
  // root itself gives "".
  for (const Clip* c = this; c && c->parent_; c = c->parent_)
    out = c->name_ + (out.empty() ? "" : "." + out);
  return out;
}

bool Clip::onStage() const {
  // A removed subtree ends at its own top clip, which is neither of the stage's two roots, so
  // everything below it counts as off stage too.
  const Clip* c = this;
  while (c->parent_) c = c->parent_;
  return c == stage_->root_.get() || c == stage_->overlay_.get();
}

int Clip::childIndex(const Clip* c) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == c) return static_cast<int>(i);
  return -1;
}

void Clip::setChildIndex(Clip* c, int index) {
  int at = childIndex(c);
  if (at < 0) return;
  // This reference keeps the clip alive while it is out of the vector; erasing could otherwise
  // destroy it.
  auto keep = children_[at];
  children_.erase(children_.begin() + at);
  // The index counts places after the removal. With three children, moving the first to index 2
  // leaves two, and inserting at 2 puts it last, which is what raiseToTop() relies on.
  index = std::clamp(index, 0, static_cast<int>(children_.size()));
  children_.insert(children_.begin() + index, keep);
  changed();
}

void Clip::addChild(std::shared_ptr<Clip> c) {
  if (!c) return;
  // A clip has one parent at a time. Adding a clip that is already a child here therefore moves it
  // to the end.
  if (c->parent_) c->parent_->removeChild(c.get());
  c->parent_ = this;
  // The default slot has layer -1, which marks the clip as script-added, so rebuilding the
  // timeline leaves it in place.
  c->slot_ = Slot{};
  bool shown = c->visible_;
  children_.push_back(std::move(c));
  if (shown) changed();
}

void Clip::removeChild(Clip* c) {
  int at = childIndex(c);
  if (at < 0) return;
  // The parent is cleared before the erase, since the erase may release the last reference to the
  // clip.
  children_[at]->parent_ = nullptr;
  children_.erase(children_.begin() + at);
  changed();
}

// ------------------------------------------------------------------ timeline

std::string Clip::frameLabel() const { return symbol_ ? symbol_->labelOn(frame_) : std::string(); }
std::string Clip::currentLabel() const {
  return symbol_ ? symbol_->labelAtOrBefore(frame_) : std::string();
}

int Clip::frameOfLabel(const std::string& label) const {
  // Frames count from 1, so 0 is free to mean that there is no such label; a clip without a symbol
  // gives 0 as well.
  int f = symbol_ ? symbol_->frameOf(label) : 0;
  if (!f)
    stage_->fault("no label \"" + label + "\" in `" + (parent_ ? path() : std::string("root")) +
                  "` (" + (symbol_ ? symbol_->name : "no symbol") + ")");
  return f;
}

void Clip::gotoAndStop(int frame) { gotoFrame(frame, false); }
void Clip::gotoAndPlay(int frame) { gotoFrame(frame, true); }
void Clip::gotoAndStop(const std::string& label) {
  // An unknown label gives 0 and skips the goto, leaving both the playhead and the playing state
  // as they were.
  if (int f = frameOfLabel(label)) gotoFrame(f, false);
}
void Clip::gotoAndPlay(const std::string& label) {
  if (int f = frameOfLabel(label)) gotoFrame(f, true);
}

void Clip::gotoFrame(int frame, bool andPlay) {
  if (frame < 1 || frame > totalFrames()) {
    stage_->fault("frame " + std::to_string(frame) + " out of range 1.." +
                  std::to_string(totalFrames()) + " in `" +
                  (parent_ ? path() : std::string("root")) + "`; the goto does nothing");
    return;
  }
  // Set before the frame's script can run, so a play() or stop() in that script has the last word.
  playing_ = andPlay;
  enterFrame(frame);
  stage_->drainScripts();  // at once when called from outside any script; otherwise after it
}

void Clip::enterFrame(int frame) {
  // The number comes first because the rebuild and the tweens both read frame_. The script is
  // queued after them so that it finds the frame's children present and placed.
  frame_ = frame;
  if (kind_ != Kind::Movie) return;
  buildTimelineChildren(false);
  applyTweens();
  stage_->queueScript(*this, frame);
}

namespace {

bool sameInstance(const ElementDef& a, const ElementDef& b) {
  if (a.kind != b.kind) return false;
  // Unnamed elements never match across keys here, and neither do drawings, named or not. A placed
  // symbol has to be the same definition, while a text needs only the same name.
  if (a.name.empty() || a.name != b.name) return false;
  if (a.kind == ElementDef::Kind::Place) return a.symbol == b.symbol;
  return a.kind == ElementDef::Kind::Text;
}

// Whether an instance like `e` stands on every key of `layer` between `a` and `b` (either way
// round): then a jump from one to the other stays within one span of it.
bool spanUnbroken(const LayerDef& layer, const KeyDef* a, const KeyDef* b, const ElementDef& e) {
  // Subtracting the pointers gives key indexes, so both keys have to lie in this layer's vector.
  // Only keys strictly between are looked at: for indexes 1 and 4 these are 2 and 3, and
  // neighbouring keys pass at once.
  const KeyDef* first = layer.keys.data();
  auto lo = std::min(a, b) - first, hi = std::max(a, b) - first;
  for (auto i = lo + 1; i < hi; ++i) {
    const auto& between = layer.keys[static_cast<size_t>(i)].elements;
    if (std::none_of(between.begin(), between.end(),
                     [&](const ElementDef& o) { return sameInstance(o, e); }))
      return false;
  }
  return true;
}

void applyPlacement(Clip& c, const ElementDef& e) {
  c.setPosition(e.at.x, e.at.y);
  c.setScaleX(e.at.scaleX);
  c.setScaleY(e.at.scaleY);
  c.setRotation(e.at.rotation);
  c.setAlpha(e.at.alpha);
}

}  // namespace

void Clip::buildTimelineChildren(bool fresh) {
  if (!symbol_) return;
  const auto& layers = symbol_->layers;
  // One flag for each present child, by index. children_ must not change until
  // replaceTimelineChildren() has used the flags, which is why new clips are gathered separately.
  std::vector<bool> kept(children_.size(), false);
  std::vector<std::shared_ptr<Clip>> created;
  for (size_t li = 0; li < layers.size(); ++li) {
    const KeyDef* key = layers[li].keyAt(frame_);
    // Before its first key or on an empty key a layer shows nothing; its children stay unflagged
    // and so leave.
    if (!key) continue;
    for (size_t ei = 0; ei < key->elements.size(); ++ei) {
      const ElementDef& e = key->elements[ei];
      int layer = static_cast<int>(li), element = static_cast<int>(ei);
      if (int match = fresh ? -1 : continuingChild(layer, key, element, kept); match >= 0) {
        kept[static_cast<size_t>(match)] = true;
        Clip& c = *children_[static_cast<size_t>(match)];
        // Placement is applied only when the key changes, so on an untweened key a position set by
        // script survives until the next one. A new key without a mask leaves the current mask
        // standing.
        if (c.slot_.key != key) {
          c.slot_.key = key;
          c.slot_.element = element;
          applyPlacement(c, e);
          if (e.mask) c.setMask(e.mask);
        }
        continue;
      }
      std::shared_ptr<Clip> c = makeChild(e);
      if (!c) continue;
      c->slot_ = Slot{layer, element, key};
      applyPlacement(*c, e);
      created.push_back(std::move(c));
    }
  }
  replaceTimelineChildren(kept, std::move(created));
}

// An instance whose span goes on: the same key, or the same name and symbol in this key and in
// every key between its own and this one (a jump over an empty key starts a new span).
int Clip::continuingChild(int layer, const KeyDef* key, int element,
                          const std::vector<bool>& kept) const {
  const ElementDef& e = key->elements[static_cast<size_t>(element)];
  const LayerDef& def = symbol_->layers[static_cast<size_t>(layer)];
  for (size_t ci = 0; ci < children_.size(); ++ci) {
    const Slot& s = children_[ci]->slot_;
    // A child already claimed by another element is passed over, so two elements can't share one
    // clip. Script-added children fail the layer test, as theirs is -1.
    if (kept[ci] || s.layer != layer || !s.key) continue;
    // Within one key the element index is enough, which lets unnamed drawings go on too; across
    // keys the name has to match.
    if (s.key == key && s.element == element) return static_cast<int>(ci);
    if (s.key != key && sameInstance(s.key->elements[s.element], e) &&
        spanUnbroken(def, s.key, key, e))
      return static_cast<int>(ci);
  }
  return -1;
}

std::shared_ptr<Clip> Clip::makeChild(const ElementDef& e) {
  std::shared_ptr<Clip> c;
  switch (e.kind) {
    case ElementDef::Kind::Draw:
      // The constructor is private, so std::make_shared could not call it. The new clip has no
      // parent yet; insertOrdered() sets it.
      c = std::shared_ptr<Clip>(new Clip(*stage_, Kind::Shape));
      c->drawing_ = e.drawing;
      break;
    case ElementDef::Kind::Text:
      c = std::shared_ptr<Clip>(new Clip(*stage_, Kind::Text));
      c->name_ = e.name;
      c->text_ = std::make_unique<TextField>(*c, e.text);
      c->visible_ = e.visible;
      break;
    case ElementDef::Kind::Place:
      c = stage_->instantiate(*e.symbol, e.name);
      c->visible_ = e.visible;
      c->mask_ = e.mask;
      break;
  }
  return c;
}

void Clip::replaceTimelineChildren(const std::vector<bool>& kept,
                                   std::vector<std::shared_ptr<Clip>> created) {
  // Children whose span ended leave; script-added children stay.
  std::vector<std::shared_ptr<Clip>> next;
  next.reserve(children_.size() + created.size());
  for (size_t ci = 0; ci < children_.size(); ++ci) {
    if (children_[ci]->slot_.layer < 0 || kept[ci])
      next.push_back(children_[ci]);
    else
      children_[ci]->parent_ = nullptr;
  }
  bool removed = next.size() != children_.size();
  children_ = std::move(next);
  if (removed || !created.empty()) changed();
  for (auto& c : created) insertOrdered(std::move(c));
}

void Clip::insertOrdered(std::shared_ptr<Clip> c) {
  c->parent_ = this;
  // Script-added children never count as later ones. With layers 0, script, 2 present, a clip of
  // layer 1 goes in before layer 2 and so lands above the script-added one.
  auto before = [&](const Clip& o) {
    if (o.slot_.layer < 0) return false;
    if (o.slot_.layer != c->slot_.layer) return o.slot_.layer > c->slot_.layer;
    return o.slot_.element > c->slot_.element;
  };
  auto it =
      std::find_if(children_.begin(), children_.end(), [&](const auto& o) { return before(*o); });
  children_.insert(it, std::move(c));
}

void Clip::applyTweens() {
  for (auto& c : children_) {
    const Slot& s = c->slot_;
    if (s.layer < 0 || !s.key || !s.key->tween) continue;
    const LayerDef& layer = symbol_->layers[s.layer];
    const KeyDef* next = layer.nextKey(s.key);
    // The last key of a layer has nothing to move towards, so its children keep their placement.
    if (!next || next->frame <= s.key->frame) continue;
    const ElementDef& from = s.key->elements[s.element];
    const ElementDef* to = nullptr;
    // A named element finds its target by name. An unnamed one needs the same kind, symbol and
    // drawing, and both keys must hold equally many elements.
    for (const auto& e : next->elements)
      if (sameInstance(from, e) ||
          (from.name.empty() && e.kind == from.kind && e.symbol == from.symbol &&
           e.drawing == from.drawing && next->elements.size() == s.key->elements.size()))
        to = &e;
    if (!to) continue;
    // With keys on frames 10 and 20, frame 15 gives 0.5, which Ease::In turns into 0.25; an x
    // going from 0 to 100 is then 25. Every property is written anew each time, so script changes
    // to a tweened child don't last.
    double t =
        applyEase(s.key->ease, double(frame_ - s.key->frame) / double(next->frame - s.key->frame));
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    c->setPosition(mix(from.at.x, to->at.x), mix(from.at.y, to->at.y));
    c->setScaleX(mix(from.at.scaleX, to->at.scaleX));
    c->setScaleY(mix(from.at.scaleY, to->at.scaleY));
    c->setRotation(mix(from.at.rotation, to->at.rotation));
    c->setAlpha(mix(from.at.alpha, to->at.alpha));
  }
}

// ------------------------------------------------------------------ properties

// Only what can be seen asks for a render: a change inside a hidden clip shows when it is shown.
void Clip::changed() {
  const Clip* c = this;
  // The loop tests every clip below the top; the top's own visibility is tested after it. A
  // detached subtree reaches neither root and asks for nothing.
  for (; c->parent_; c = c->parent_)
    if (!c->visible_) return;
  if (c->visible_ && (c == stage_->root_.get() || c == stage_->overlay_.get())) stage_->markDirty();
}

// Setting the value a property already has returns early, so repeated assignments don't ask for a
// render.
#define HE_SETTER(fn, field) \
  void Clip::fn(double v) {  \
    if (field == v) return;  \
    field = v;               \
    changed();               \
  }
HE_SETTER(setX, x_)
HE_SETTER(setY, y_)
HE_SETTER(setScaleX, sx_)
HE_SETTER(setScaleY, sy_)
HE_SETTER(setRotation, rot_)
#undef HE_SETTER

void Clip::setAlpha(double v) {
  // Clamped before the comparison, so setting 1.5 on an opaque clip counts as no change.
  v = std::clamp(v, 0.0, 1.0);
  if (alpha_ == v) return;
  alpha_ = v;
  changed();
}

void Clip::setVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  // Marks the stage directly: changed() would see the clip already hidden and return, and the
  // hiding would never be drawn.
  stage_->markDirty();
}

double Clip::width() const { return bounds(parent_).w; }
double Clip::height() const { return bounds(parent_).h; }

void Clip::setWidth(double w) {
  // Measured in the clip's own coordinates, before its scale. A drawing 50 wide asked to be 100
  // gets scale 2; an empty clip has no size to divide by and is left alone.
  double own = bounds(this).w;
  if (own > 0) setScaleX(w / own);
}

void Clip::setHeight(double h) {
  double own = bounds(this).h;
  if (own > 0) setScaleY(h / own);
}

void Clip::setMask(std::optional<Rect> r) {
  mask_ = r;
  changed();
}

void Clip::setGlow(std::optional<Glow> g) {
  glow_ = g;
  changed();
}

// ------------------------------------------------------------------ geometry

Transform Clip::globalTransform() const {
  Transform t = localTransform();
  // Each container's transform goes on the left, so a point passes through the innermost clip
  // first and the outermost last.
  for (const Clip* p = parent_; p; p = p->parent_) t = p->localTransform() * t;
  return t;
}

namespace {

Rect boundsIn(const Clip& c, const Transform& toSpace) {
  if (std::optional<Rect> own = c.ownArea()) return toSpace.applyBounds(*own);
  Rect out;
  for (const auto& ch : c.children()) {
    if (!ch->visible()) continue;
    Rect r = boundsIn(*ch, toSpace * ch->localTransform());
    // A child's mask is in its parent's coordinates, so it is mapped without the child's own
    // transform. The symbol's mask below is in the symbol's own coordinates and cuts the union of
    // all children.
    if (ch->mask()) r = r.intersected(toSpace.applyBounds(*ch->mask()));
    out = out.united(r);
  }
  if (c.symbol() && c.symbol()->mask) out = out.intersected(toSpace.applyBounds(*c.symbol()->mask));
  return out;
}

}  // namespace

std::optional<Rect> Clip::ownArea() const {
  switch (kind_) {
    case Kind::Shape:
      return drawing_->bounds();
    case Kind::Text:
      return Rect{0, 0, text_->format().width, text_->format().height};
    case Kind::Movie:
      break;
  }
  return std::nullopt;
}

Rect Clip::bounds(const Clip* space) const {
  // The contents are boxed in local coordinates and that one box is then mapped. Under rotation
  // the result can therefore be larger than what is drawn, and this clip's own mask plays no part.
  Rect local = boundsIn(*this, Transform{});
  if (local.empty()) return {};
  Transform toStage = globalTransform();
  Transform toSpace = space ? space->globalTransform().inverse() * toStage : toStage;
  return toSpace.applyBounds(local);
}

bool Clip::hitTestObject(const Clip& other) const {
  return bounds(nullptr).intersects(other.bounds(nullptr));
}

// ------------------------------------------------------------------ events

void Clip::on(EventType t, const std::string& key, Handler h) { on(t, key, *this, std::move(h)); }
void Clip::on(EventType t, const std::string& key, Clip& owner, Handler h) {
  handlers_.offKey(t, key);  // one handler a key, whoever added it before
  // The owner is held weakly, so a handler doesn't keep it alive. It has to be managed by a
  // shared_ptr already, or the weak pointer is empty.
  handlers_.on(t, owner.weak_from_this(), key, std::move(h));
}
void Clip::off(EventType t, const std::string& key) { handlers_.offKey(t, key); }
bool Clip::has(EventType t, const std::string& key) const { return handlers_.hasKey(t, key); }
bool Clip::hasAny(EventType t) const { return handlers_.any(t); }

void Clip::startDrag(std::optional<Rect> b) {
  Point p = stage_->pointer();
  Point inParent = parent_ ? parent_->globalToLocal(p) : p;
  // The offset is the clip's position minus the pointer's, both in the parent's coordinates: x 100
  // grabbed at 90 keeps 10. The stage has one drag, so this replaces any other.
  stage_->drag_ = Stage::Drag{weak_from_this(), {x_ - inParent.x, y_ - inParent.y}, b};
}

void Clip::stopDrag() {
  // Only this clip's own drag is ended; one that another clip has since started goes on.
  if (stage_->drag_ && stage_->drag_->clip.lock().get() == this) stage_->drag_.reset();
}

// ------------------------------------------------------------------ text

void TextField::setText(std::string t) {
  if (text_ == t) return;
  text_ = std::move(t);
  owner_.stage().markDirty();
}

void TextField::setColor(unsigned rgb) {
  def_.color = rgb;
  owner_.stage().markDirty();
}

void TextField::setSelectable(bool s) {
  selectable_ = s;
  // A field that can no longer be selected must not keep the focus.
  if (!s && owner_.stage().focus() == &owner_) owner_.stage().setFocus(nullptr);
}

bool TextField::allowed(char32_t c) const {
  if (def_.restrict.empty()) return c >= 32;
  const std::string& r = def_.restrict;
  for (size_t i = 0; i < r.size(); ++i) {
    // In "0-9." the first three characters form a range and the dot stands for itself. A '-'
    // without a character on both sides is taken literally.
    if (i + 2 < r.size() && r[i + 1] == '-') {
      if (c >= static_cast<unsigned char>(r[i]) && c <= static_cast<unsigned char>(r[i + 2]))
        return true;
      i += 2;
    } else if (c == static_cast<unsigned char>(r[i])) {
      return true;
    }
  }
  return false;
}

static size_t utf8Count(const std::string& s) {
  size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which gives code points
  // rather than bytes.
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

bool TextField::playerType(const std::string& utf8) {
  if (!def_.input) return false;
  bool changedAny = false;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char ch = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length: 0xC3 shifted by 5 is 6, so two bytes; 0xE2 shifted by 4 is
    // 14, so three.
    size_t len = ch < 0x80 ? 1 : (ch >> 5) == 6 ? 2 : (ch >> 4) == 14 ? 3 : 4;
    std::string one = utf8.substr(i, len);
    char32_t cp = ch < 0x80 ? ch : 0x80;  // only ASCII restrictions are used
    i += len;
    // Refused characters are skipped and the rest still goes in. Any non-ASCII character is
    // refused once a restriction is set.
    if (!allowed(cp) || (def_.restrict.size() && ch >= 0x80)) continue;
    // Nothing later could fit either, so this stops, keeping what was already added.
    if (def_.maxChars > 0 && utf8Count(text_) >= static_cast<size_t>(def_.maxChars)) break;
    text_ += one;
    changedAny = true;
  }
  if (changedAny) owner_.stage().markDirty();
  return changedAny;
}

bool TextField::playerBackspace() {
  if (!def_.input || text_.empty()) return false;
  // Steps back over continuation bytes to the lead byte, so a character of several bytes goes as a
  // whole.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  text_.erase(i);
  owner_.stage().markDirty();
  return true;
}

// ------------------------------------------------------------------ behaviour

void Behaviour::runFrameScript(int frame) {
  // The frame's steps run before its script, in the order they are stored.
  if (auto st = steps_.find(frame); st != steps_.end())
    for (const auto& step : st->second) step();
  auto it = scripts_.find(frame);
  if (it != scripts_.end()) it->second();
}

void Behaviour::frameScript(const std::string& label, std::function<void()> fn) {
  int f = clip_.frameOfLabel(label);
  // The label is resolved once, here. A second script for the same frame replaces the first, and
  // an unknown label stores nothing.
  if (f) scripts_[f] = std::move(fn);
}

void Behaviour::ancestorMissing(const char* type) const {
  throw ScriptError(std::string(clip_.symbol() ? clip_.symbol()->name : "a clip") +
                    " has no container of type " + type +
                    (clip_.onStage() ? std::string() : " (it has left the stage)"));
}

std::optional<FieldValue> Behaviour::field(std::string_view name) const {
  auto it = fields_.find(name);
  if (it == fields_.end()) return std::nullopt;
  // The stored function is called on each request, so the value is computed at that moment.
  return it->second();
}

const char* eventName(EventType t) {
  switch (t) {
    case EventType::Tap:
      return "tap";
    case EventType::TouchBegin:
      return "touchBegin";
    case EventType::TouchEnd:
      return "touchEnd";
    case EventType::PointerDown:
      return "pointerDown";
    case EventType::PointerUp:
      return "pointerUp";
    case EventType::PointerOver:
      return "pointerOver";
    case EventType::PointerOut:
      return "pointerOut";
    case EventType::Click:
      return "click";
    case EventType::KeyDown:
      return "keyDown";
    case EventType::Resize:
      return "resize";
    case EventType::Activate:
      return "activate";
    case EventType::Deactivate:
      return "deactivate";
    case EventType::TextChange:
      return "textChange";
    case EventType::FocusIn:
      return "focusIn";
    case EventType::EnterFrame:
      return "enterFrame";
    case EventType::TwoFingerHold:
      return "twoFingerHold";
  }
  return "?";
}

}  // namespace he
