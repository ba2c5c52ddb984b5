// The walkthrough panel `wthrough1` as those that hold it see it: the shell's back key and the
// room scene's close button close its video, and both have the player follow the panel when they
// show or hide it. The panel is the room scene's child and is found by its instance name; what it
// loads and plays is its own (panels/walkthrough.h).
#pragma once

namespace he {

class WalkthroughPanel {
 public:
  // Closes the video and cues it again for the next opening; nothing before a player has loaded.
  virtual void delVideoFun() = 0;
  // Puts the player where the panel shows it now, or out of sight while the panel is hidden.
  virtual void follow() = 0;

 protected:
  ~WalkthroughPanel() = default;
};

}  // namespace he
