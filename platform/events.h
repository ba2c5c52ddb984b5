// Events of the display list and the stage.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace he {

class Clip;

enum class EventType {
  Tap,          // press and release on the same object without moving away
  TouchBegin,   // a touch (or mouse press) began; stage coordinates
  TouchEnd,     // a touch ended
  PointerDown,
  PointerUp,
  PointerOver,
  PointerOut,
  Click,        // press and release on the same object
  KeyDown,      // stage only
  Resize,       // stage only
  Activate,     // stage only
  Deactivate,   // stage only
  TextChange,   // an input field changed by the player's own edit
  FocusIn,      // an input field got the keyboard focus
  EnterFrame,   // stage only: once a display frame, before the timelines advance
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

// Handlers by event type, each under a key: adding a key twice keeps one handler (the latest).
class HandlerTable {
 public:
  using List = std::vector<std::pair<std::string, Handler>>;

  void on(EventType t, const std::string& key, Handler h) {
    auto& list = lists_[t];
    for (auto& [k, fn] : list)
      if (k == key) {
        fn = std::move(h);
        return;
      }
    list.emplace_back(key, std::move(h));
  }
  void off(EventType t, const std::string& key) {
    auto it = lists_.find(t);
    if (it == lists_.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; }), list.end());
  }
  bool has(EventType t, const std::string& key) const {
    auto it = lists_.find(t);
    return it != lists_.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](const auto& p) { return p.first == key; });
  }
  bool any(EventType t) const {
    auto it = lists_.find(t);
    return it != lists_.end() && !it->second.empty();
  }
  // A copy to iterate over while handlers add and remove handlers.
  List snapshot(EventType t) const {
    auto it = lists_.find(t);
    return it == lists_.end() ? List{} : it->second;
  }
  void clear() { lists_.clear(); }

 private:
  std::map<EventType, List> lists_;
};

const char* eventName(EventType t);

}  // namespace he
