// The intro before the game: a short animated scene that plays once and rests on its last frame.
#pragma once

#include "platform/behaviour.h"

namespace he {

class IntroScene final : public Behaviour {
 public:
  explicit IntroScene(Clip& c) : Behaviour(c) {
    frameScript("end", [this] { clip().stop(); });
  }
};

}  // namespace he
