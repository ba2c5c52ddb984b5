// Events of the display list and the stage.
#pragma once

#include <functional>
#include <string>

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

const char* eventName(EventType t);

}  // namespace he
