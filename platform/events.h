// Events of the display list and the stage.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace he {

class Clip;

enum class EventType {
  Tap,         // press and release on the same object without moving away
  TouchBegin,  // a touch (or mouse press) began; stage coordinates
  TouchEnd,    // a touch ended
  PointerDown,
  PointerUp,
  PointerOver,
  PointerOut,
  Click,       // press and release on the same object
  KeyDown,     // stage only
  Resize,      // stage only
  Activate,    // stage only
  Deactivate,  // stage only
  TextChange,  // an input field changed by the player's own edit
  FocusIn,     // an input field got the keyboard focus
  EnterFrame,  // stage only: once a display frame, before the timelines advance
  // stage only: two fingers held still together on a touch screen (platform/touch.h)
  TwoFingerHold,
};

enum class Key { None, Back, Menu, Search, Tab, Backspace, Enter, Other };

struct Event {
  EventType type = EventType::Tap;
  Clip* target = nullptr;         // the object the event happened to (nullptr for stage events)
  Clip* currentTarget = nullptr;  // the object whose handler runs now (nullptr: the stage)
  double stageX = 0, stageY = 0;
  Key key = Key::None;
  bool defaultPrevented = false;  // keys: the handler consumed the key
  bool propagationStopped = false;

  void preventDefault() { defaultPrevented = true; }
  void stopPropagation() { propagationStopped = true; }
};

using Handler = std::function<void(Event&)>;

// One handler, with the key it was added under and its owner: the clip whose behaviour the handler
// reaches. The owner is held weakly; a handler whose owner is gone never runs.
struct Listener {
  std::string key;
  std::weak_ptr<Clip> owner;
  bool removed = false;  // taken off while a dispatch held it
  Handler fn;
  // For a listener of every display frame: whether it has work this frame. Empty: always. A
  // still screen runs no frames unless something wants them; one that has none only waits.
  std::function<bool()> wanted;

  bool ownedBy(const std::weak_ptr<Clip>& o) const {
    return !owner.owner_before(o) && !o.owner_before(owner);
  }
  // The owner, kept alive for the call; nullptr when the owner is gone.
  std::shared_ptr<Clip> holdOwner() const { return owner.lock(); }
  bool ownerGone() const { return owner.expired(); }
};

// Handlers by event type. A handler is found by its owner and key together: adding the same key
// twice for one owner keeps one handler (the latest); another owner's handler under the same key
// is another handler, so one owner can never take another's handler off.
class HandlerTable {
 public:
  using List = std::vector<std::shared_ptr<Listener>>;

  void on(EventType t, const std::weak_ptr<Clip>& owner, const std::string& key, Handler h,
          std::function<bool()> wanted = {}) {
    auto& list = lists_[t];
    prune(list);
    for (auto& l : list)
      if (l->key == key && l->ownedBy(owner)) {
        l->fn = std::move(h);
        l->wanted = std::move(wanted);
        return;
      }
    list.push_back(
        std::make_shared<Listener>(Listener{key, owner, false, std::move(h), std::move(wanted)}));
  }
  void off(EventType t, const std::weak_ptr<Clip>& owner, const std::string& key) {
    auto it = lists_.find(t);
    if (it == lists_.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& l) {
                                bool hit = l->key == key && l->ownedBy(owner);
                                if (hit) l->removed = true;
                                return hit;
                              }),
               list.end());
  }
  bool has(EventType t, const std::weak_ptr<Clip>& owner, const std::string& key) const {
    auto it = lists_.find(t);
    return it != lists_.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](const auto& l) {
             return l->key == key && l->ownedBy(owner) && !l->ownerGone();
           });
  }
  // Whatever its owner: a clip's handlers are that clip's own business.
  void offKey(EventType t, const std::string& key) {
    auto it = lists_.find(t);
    if (it == lists_.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& l) {
                                if (l->key == key) l->removed = true;
                                return l->key == key;
                              }),
               list.end());
  }
  bool hasKey(EventType t, const std::string& key) const {
    auto it = lists_.find(t);
    return it != lists_.end() &&
           std::any_of(it->second.begin(), it->second.end(),
                       [&](const auto& l) { return l->key == key && !l->ownerGone(); });
  }
  std::size_t live(EventType t) const {
    auto it = lists_.find(t);
    return it == lists_.end() ? 0
                              : static_cast<std::size_t>(
                                    std::count_if(it->second.begin(), it->second.end(),
                                                  [](const auto& l) { return !l->ownerGone(); }));
  }
  // Whether a handler of this type that would run wants to run now (see Listener::wanted): one
  // whose owner is alive and `runs` (on the stage). A wish that throws is no wish: the handler
  // itself runs guarded whenever frames run for another reason.
  template <typename Runs>
  bool wanted(EventType t, Runs runs) const {
    auto it = lists_.find(t);
    return it != lists_.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](const auto& l) {
             auto owner = l->holdOwner();
             if (!owner || !runs(*owner)) return false;
             if (!l->wanted) return true;
             try {
               return l->wanted();
             } catch (...) {
               return false;
             }
           });
  }
  bool any(EventType t) const {
    auto it = lists_.find(t);
    return it != lists_.end() && !it->second.empty();
  }
  // The handlers to call now, in the order they were added; the caller checks `removed` before
  // each call (a handler may take later ones off). Handlers of owners that are gone are dropped.
  List snapshot(EventType t) {
    auto it = lists_.find(t);
    if (it == lists_.end()) return {};
    prune(it->second);
    return it->second;
  }
  void clear() {
    for (auto& [t, list] : lists_)
      for (auto& l : list) l->removed = true;
    lists_.clear();
  }

 private:
  static void prune(List& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& l) {
                                bool gone = l->ownerGone();
                                if (gone) l->removed = true;
                                return gone;
                              }),
               list.end());
  }
  std::map<EventType, List> lists_;
};

const char* eventName(EventType t);

}  // namespace he
