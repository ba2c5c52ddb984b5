// Behaviour bound to a content symbol by the symbol's name. One class per symbol that has
// behaviour; it lives exactly as long as its clip.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "clip.h"
#include "stage.h"

namespace he {

using FieldValue = std::variant<bool, double, std::string>;

class Behaviour {
 public:
  explicit Behaviour(Clip& c) : clip_(c) {}
  virtual ~Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  Clip& clip() const { return clip_; }
  Stage& stage() const { return clip_.stage(); }

  // Runs the script of `frame`, if there is one. Called by the stage.
  void runFrameScript(int frame);
  bool hasFrameScript(int frame) const {
    return scripts_.count(frame) != 0 || steps_.count(frame) != 0;
  }

  // A field by name, for the automation driver ("expect field").
  std::optional<FieldValue> field(std::string_view name) const;

 protected:
  // The script of a frame runs each time the frame is entered. Frame 1 is the set-up.
  void frameScript(int frame, std::function<void()> fn) { scripts_[frame] = std::move(fn); }
  void frameScript(const std::string& label, std::function<void()> fn);
  // A step that runs on entering `frame` beside its script, before it; steps add up, where a
  // second frameScript for a frame replaces the first (an input lock held over an animation is
  // written this way, whatever else its frames do).
  void frameStep(int frame, std::function<void()> fn) { steps_[frame].push_back(std::move(fn)); }

  void expose(const std::string& name, bool* v) {
    fields_[name] = [v] { return FieldValue{*v}; };
  }
  void expose(const std::string& name, int* v) {
    fields_[name] = [v] { return FieldValue{static_cast<double>(*v)}; };
  }
  void expose(const std::string& name, double* v) {
    fields_[name] = [v] { return FieldValue{*v}; };
  }
  void expose(const std::string& name, std::string* v) {
    fields_[name] = [v] { return FieldValue{*v}; };
  }
  void expose(const std::string& name, std::function<FieldValue()> get) {
    fields_[name] = std::move(get);
  }

  // The behaviour of the nearest container that is a T: object clips reach their scene, the
  // scene its shell, the shell the root this way, however deep they are drawn. A clip that has
  // left the stage has no containers: the call throws ScriptError, which ends the running
  // handler, timer or script (a repeating timer is cancelled) and is logged — the game goes on.
  template <class T>
  T& ancestor() const {
    T* t = clip_.ancestor<T>();
    if (!t) ancestorMissing(typeid(T).name());
    return *t;
  }

  // A child by path; reports a content fault (and returns nullptr) when it is missing.
  Clip* get(std::string_view path) const { return clip_.need(path); }

  // ---- callbacks that reach this behaviour, all owned by its clip (docs/runtime.md, Lifetimes).
  // Timers and tween completions keep the clip alive until they have run, so a sequence that was
  // started always finishes; a repeating timer stops once the clip has left the stage.
  TimerId after(double ms, std::function<void()> fn) {
    return stage().after(ms, clip_, std::move(fn));
  }
  TimerId every(double ms, std::function<void()> fn) {
    return stage().every(ms, clip_, std::move(fn));
  }
  TweenId tween(Clip& target, const TweenDef& def, std::function<void()> done = {}) {
    return stage().tween(target, def, clip_, std::move(done));
  }
  // Stage-wide listeners of this clip: they run while it is on the stage and go with it. Keys are
  // this clip's own: nobody else's listener under the same key is touched.
  void listen(EventType t, const std::string& key, Handler h) {
    stage().on(t, clip_, key, std::move(h));
  }
  // A listener of every display frame that has work only while `wanted` says so: the frames
  // still come while anything else moves, but this one alone keeps none coming.
  void listenWhile(EventType t, const std::string& key, std::function<bool()> wanted, Handler h) {
    stage().on(t, clip_, key, std::move(h), std::move(wanted));
  }
  void unlisten(EventType t, const std::string& key) { stage().off(t, clip_, key); }
  bool listening(EventType t, const std::string& key) const { return stage().has(t, clip_, key); }
  // A handler on another clip (a button, a hotspot) that reaches this behaviour.
  void handle(Clip& target, EventType t, const std::string& key, Handler h) {
    target.on(t, key, clip_, std::move(h));
  }
  // A service's completion (a download, a player's notice) that reaches this behaviour: it runs
  // only while the clip is on the stage, as a callback of the stage (faults caught, scripts run).
  // `bound<const HttpResult&>([this](const HttpResult& r) { ... })`: name the arguments.
  template <class... A, class F>
  std::function<void(A...)> bound(F fn) const {
    return [owner = clip_.weak_from_this(), fn = std::move(fn)](A... a) {
      auto c = owner.lock();
      if (c && c->onStage()) c->stage().deliver([&] { fn(a...); });
    };
  }

  // Work off the game's thread (decoding a downloaded picture): `work` takes its inputs by value
  // and reaches nothing of the game; its result goes to `done` on the game's thread, as a
  // service's completion does: only while this clip is on the stage.
  template <class R>
  void offThread(std::function<R()> work, std::function<void(R&)> done) const {
    auto result = std::make_shared<std::optional<R>>();
    stage().offThread([result, work = std::move(work)] { result->emplace(work()); },
                      [result, owner = clip_.weak_from_this(), done = std::move(done)] {
                        auto c = owner.lock();
                        if (c && c->onStage() && *result) done(**result);
                      });
  }

 private:
  [[noreturn]] void ancestorMissing(const char* type) const;

  Clip& clip_;
  std::map<int, std::function<void()>> scripts_;
  std::map<int, std::vector<std::function<void()>>> steps_;
  std::map<std::string, std::function<FieldValue()>, std::less<>> fields_;
};

// Maps symbol names to behaviours. Each symbol is bound once: binding one again is a mistake in
// the game's wiring, not something to settle quietly by keeping the last.
class BehaviourRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Behaviour>(Clip&)>;
  void add(const std::string& symbol, Factory f) {
    if (!factories_.emplace(symbol, std::move(f)).second)
      throw std::logic_error("behaviour for symbol \"" + symbol + "\" registered twice");
  }
  template <class T>
  void add(const std::string& symbol) {
    add(symbol, [](Clip& c) { return std::make_unique<T>(c); });
  }
  std::unique_ptr<Behaviour> create(const std::string& symbol, Clip& c) const {
    auto it = factories_.find(symbol);
    return it == factories_.end() ? nullptr : it->second(c);
  }
  bool has(const std::string& symbol) const { return factories_.count(symbol) != 0; }
  // The symbols bound, in name order.
  std::vector<std::string> symbols() const {
    std::vector<std::string> out;
    for (const auto& [symbol, f] : factories_) out.push_back(symbol);
    return out;
  }
  // The first bound symbol (in name order) that `lib` does not define, or "": a pack without one
  // of the game's symbols is not the game's pack.
  std::string firstUndefinedIn(const Library& lib) const {
    for (const auto& [symbol, f] : factories_)
      if (!lib.symbol(symbol)) return symbol;
    return "";
  }

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace he
