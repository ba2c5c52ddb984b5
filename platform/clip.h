// A clip: one node of the display list. An instance of a library symbol (with a timeline of
// frames, labels and children), a drawing of its parent, or a text field.
//
// Timeline rules (see docs/runtime.md):
// - Frames count from 1. Entering a frame (by playing into it or by a goto, also a goto to the
//   frame it is on) removes the children whose span ended, creates those whose span begins —
//   fresh, on their frame 1 — keeps those whose span continues, and queues the frame's script.
// - A goto moves the playhead and rebuilds the children at once; the frame's script runs after
//   the script or handler that called the goto has returned. A queued script whose clip has left
//   that frame by its turn is dropped.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content.h"
#include "events.h"
#include "geometry.h"

namespace he {

class Behaviour;
class Stage;
class TextField;

struct Glow {
  unsigned color = 0xffffff;
  double alpha = 1;
  double blurX = 6, blurY = 6;
  double strength = 2;
  int quality = 1;
};

class Clip : public std::enable_shared_from_this<Clip> {
 public:
  enum class Kind { Movie, Shape, Text };

  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const SymbolDef* symbol() const { return symbol_; }
  Stage& stage() const { return *stage_; }

  // ---- tree
  Clip* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Clip>>& children() const { return children_; }
  // The direct child with this instance name, or nullptr.
  Clip* child(std::string_view name) const;
  // A path of instance names joined by dots below this clip ("b2Win.b2.rHit"), or nullptr.
  Clip* find(std::string_view path) const;
  // Like find(), but reports "no child `x` in `a.b` (frame N)" through the stage's fault log.
  Clip* need(std::string_view path) const;
  // Dot path from the root (for messages): "gameAll.games.mc7".
  std::string path() const;
  bool onStage() const;
  int childIndex(const Clip* c) const;
  void setChildIndex(Clip* c, int index);
  void raiseToTop(Clip* c) { setChildIndex(c, static_cast<int>(children_.size()) - 1); }
  // Adds a clip made by script (not by the timeline); it stays until removed.
  void addChild(std::shared_ptr<Clip> c);
  void removeChild(Clip* c);

  // ---- timeline
  int currentFrame() const { return frame_; }
  int totalFrames() const { return symbol_ ? symbol_->frames : 1; }
  // The label standing on the current frame, or "".
  std::string frameLabel() const;
  // The latest label at or before the current frame, or "" (what a classic timeline reports).
  std::string currentLabel() const;
  bool isPlaying() const { return playing_; }
  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  void gotoAndStop(int frame);
  void gotoAndStop(const std::string& label);
  void gotoAndPlay(int frame);
  void gotoAndPlay(const std::string& label);
  // Frame number of a label of this clip, 0 when there is none (reported as a content fault).
  int frameOfLabel(const std::string& label) const;

  // ---- properties
  double x() const { return x_; }
  double y() const { return y_; }
  double scaleX() const { return sx_; }
  double scaleY() const { return sy_; }
  double rotation() const { return rot_; }
  double alpha() const { return alpha_; }
  bool visible() const { return visible_; }
  void setX(double v);
  void setY(double v);
  void setPosition(double px, double py) {
    setX(px);
    setY(py);
  }
  void setScaleX(double v);
  void setScaleY(double v);
  void setRotation(double v);
  void setAlpha(double v);
  void setVisible(bool v);
  // Displayed size in the parent's coordinates; setting it changes the scale.
  double width() const;
  double height() const;
  void setWidth(double w);
  void setHeight(double h);

  bool mouseEnabled() const { return mouseEnabled_; }
  bool mouseChildren() const { return mouseChildren_; }
  bool buttonMode() const { return buttonMode_; }
  void setMouseEnabled(bool v) { mouseEnabled_ = v; }
  void setMouseChildren(bool v) { mouseChildren_ = v; }
  void setButtonMode(bool v) { buttonMode_ = v; }

  // Clipping rectangle in the parent's coordinates (placed by content or set by code).
  void setMask(std::optional<Rect> r);
  const std::optional<Rect>& mask() const { return mask_; }
  void setGlow(std::optional<Glow> g);
  const std::optional<Glow>& glow() const { return glow_; }

  // ---- geometry
  Transform localTransform() const { return Transform::of(x_, y_, sx_, sy_, rot_); }
  Transform globalTransform() const;  // local coordinates -> stage coordinates
  Point localToGlobal(Point p) const { return globalTransform().apply(p); }
  Point globalToLocal(Point p) const { return globalTransform().inverse().apply(p); }
  // Bounds of everything drawn, in `space`'s coordinates (nullptr: the stage's).
  Rect bounds(const Clip* space) const;
  // The area a drawing or a text draws, in its own coordinates; nullopt for a timeline (whose
  // children draw).
  std::optional<Rect> ownArea() const;
  // Bounding boxes overlap on the stage.
  bool hitTestObject(const Clip& other) const;

  // ---- events. Each handler has an owner: the clip whose behaviour it reaches. By default that is
  // this clip — a handler may reach this clip and its containers, which live while it is on the
  // stage. A handler that reaches any other clip's behaviour names that clip as its owner. A
  // handler runs only while this clip and its owner are on the stage, and goes with its owner.
  // Adding a key twice keeps one handler (the latest); off() takes the key off, whoever owns it.
  void on(EventType t, const std::string& key, Handler h);
  void on(EventType t, const std::string& key, Clip& owner, Handler h);
  void off(EventType t, const std::string& key);
  bool has(EventType t, const std::string& key) const;
  bool hasAny(EventType t) const;

  // ---- dragging
  // Starts following the pointer, keeping the grab offset, optionally bounded (parent coords).
  void startDrag(std::optional<Rect> bounds = std::nullopt);
  void stopDrag();

  // ---- parts
  Behaviour* behaviour() const { return behaviour_.get(); }
  template <class T>
  T* as() const {
    return dynamic_cast<T*>(behaviour_.get());
  }
  // The behaviour of the nearest container whose behaviour is a T, or nullptr (also for a clip
  // that has left the stage, which has no containers).
  template <class T>
  T* ancestor() const {
    for (Clip* c = parent_; c; c = c->parent_)
      if (T* t = c->as<T>()) return t;
    return nullptr;
  }
  TextField* text() const { return text_.get(); }
  const Drawing* drawing() const { return drawing_.get(); }

 private:
  friend class Stage;
  friend class Renderer;
  Clip(Stage& s, Kind k);

  struct Slot {      // where a timeline child came from, to keep it while its span goes on
    int layer = -1;  // -1: added by script
    int element = 0;
    const KeyDef* key = nullptr;
  };

  void gotoFrame(int frame, bool andPlay);
  void enterFrame(int frame);  // rebuild children for `frame` and queue its script
  void buildTimelineChildren(bool fresh);
  // The child that goes on showing element `element` of `key` in layer `layer`, or -1.
  int continuingChild(int layer, const KeyDef* key, int element,
                      const std::vector<bool>& kept) const;
  std::shared_ptr<Clip> makeChild(const ElementDef& e);
  // Keeps the script-added children and those `kept`; adds those `created`, in timeline order.
  void replaceTimelineChildren(const std::vector<bool>& kept,
                               std::vector<std::shared_ptr<Clip>> created);
  void applyTweens();
  void insertOrdered(std::shared_ptr<Clip> c);
  void changed();

  Stage* stage_;
  Kind kind_;
  std::string name_;
  const SymbolDef* symbol_ = nullptr;
  Clip* parent_ = nullptr;
  std::vector<std::shared_ptr<Clip>> children_;
  Slot slot_;
  int frame_ = 1;
  bool playing_ = true;
  double x_ = 0, y_ = 0, sx_ = 1, sy_ = 1, rot_ = 0, alpha_ = 1;
  bool visible_ = true;
  bool mouseEnabled_ = true, mouseChildren_ = true, buttonMode_ = false;
  std::optional<Rect> mask_;
  std::optional<Glow> glow_;
  std::shared_ptr<Drawing> drawing_;
  std::unique_ptr<TextField> text_;
  std::unique_ptr<Behaviour> behaviour_;
  HandlerTable handlers_;
};

}  // namespace he
