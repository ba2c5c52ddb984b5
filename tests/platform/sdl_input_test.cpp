// What the SDL host makes of key presses: a held key's repeats are no presses of their own.
#include "platform/hosts/sdl_input.h"

#include <gtest/gtest.h>

namespace he {
namespace {

TEST(SdlInput, KeyPressesAndTheirRepeats) {
  struct Row {
    SDL_Keycode sym;
    Uint8 repeat;
    Key key;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  } rows[] = {
      {SDLK_ESCAPE, 0, Key::Back},
      {SDLK_ESCAPE, 1, Key::None},  // holding back does not exit
      {SDLK_AC_BACK, 0, Key::Back},
      {SDLK_AC_BACK, 1, Key::None},
      {SDLK_MENU, 0, Key::Menu},
      {SDLK_AC_SEARCH, 0, Key::Search},
      {SDLK_TAB, 0, Key::Tab},
      {SDLK_TAB, 1, Key::None},
      {SDLK_BACKSPACE, 0, Key::Backspace},
      {SDLK_BACKSPACE, 1, Key::None},  // a held Backspace clears one digit, not all
      {SDLK_RETURN, 0, Key::None},
      {SDLK_a, 0, Key::None},
      // A phone's back button whose key map gives it no key of its own.
      {SDLK_UNKNOWN, 0, Key::Back, SDL_SCANCODE_AC_BACK},
      {SDLK_UNKNOWN, 1, Key::None, SDL_SCANCODE_AC_BACK},
  };
  for (const auto& row : rows) {
    SDL_KeyboardEvent k{};
    k.type = SDL_KEYDOWN;
    k.keysym.sym = row.sym;
    k.keysym.scancode = row.scancode;
    k.repeat = row.repeat;
    EXPECT_EQ(pressedKey(k), row.key)
        << SDL_GetKeyName(row.sym) << SDL_GetScancodeName(row.scancode)
        << (row.repeat ? " (repeat)" : "");
  }
}

}  // namespace
}  // namespace he
