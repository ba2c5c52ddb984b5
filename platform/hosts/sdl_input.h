// Internal to the SDL host: what a key press from SDL means to the game, and a way to keep the
// system libraries' own complaints off the terminal while SDL probes for a display.
#pragma once

#include <SDL.h>

#include <string>

#include "../events.h"

namespace he {

// The game's key for a key press; Key::None for one it has no use for, and for the repeats a
// held key sends (holding the back key is one press, not an exit).
Key pressedKey(const SDL_KeyboardEvent& k);

// Whether the screen is a phone's: a touch screen under a Wayland compositor, which frames no
// window (the compositor of a phone shows one application at a time over the whole screen; a
// window's frame, where there is one, is drawn by SDL itself). On X11 a window manager frames
// windows and a screen without one is a kiosk's, which asks for --fullscreen.
bool phoneScreen(const std::string& videoDriver);

// Whether the machine has a GPU to draw with (a DRI render node); without one the SDL host uses
// SDL's software renderer, not OpenGL drawn in software.
bool hasGpu();

// While one lives, writes to standard error go nowhere (the display probe's libraries print
// their own lines; the game says what it has to say in one line of its own, afterwards).
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace he
