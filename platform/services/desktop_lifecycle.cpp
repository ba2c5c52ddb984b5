// The desktop's lifecycle: the game's wish to stay awake holds the screen saver off; its request
// to end is kept for the host's loop.
#include <SDL.h>

#include "../services.h"

namespace he {

namespace {

class DesktopLifecycle final : public HostLifecycle {
 public:
  // Without SDL's video (the headless host) there is no screen to keep on: SDL does nothing then.
  void keepAwake(bool on) override {
    if (on)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
};

}  // namespace

std::unique_ptr<HostLifecycle> makeDesktopLifecycle() {
  return std::make_unique<DesktopLifecycle>();
}

}  // namespace he
