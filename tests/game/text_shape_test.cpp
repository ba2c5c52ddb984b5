// Text reads the same at every window shape. The game is stretched to the window on each axis;
// a screen drawn at W×H and brought back to the design size must look like the screen drawn at
// the design size, about as closely as the design-size screen itself survives the same round
// trip. Text laid out for the stretched size (wrapped, run together, digits on top of each
// other, clipped) moves whole words and fails this by far.
#include <SDL.h>

#include <algorithm>
#include <ostream>
#include <tuple>
#include <vector>

#include "platform/renderer.h"
#include "platform/resample.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

constexpr int kW = 800, kH = 480;  // the design size
constexpr int kTile = 16;

struct Image {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;  // RGBA, opaque
};

// The stage drawn by a renderer of its own into a w × h picture.
Image draw(Stage& stage, int w, int h) {
  stage.resize(w, h);
  Image img{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* sdl = surf ? SDL_CreateSoftwareRenderer(surf) : nullptr;
  if (!sdl) {
    ADD_FAILURE() << "no software renderer: " << SDL_GetError();
    if (surf) SDL_FreeSurface(surf);
    return img;
  }
  {
    Renderer renderer(sdl);
    renderer.draw(stage);
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ABGR8888, img.px.data(), w * 4);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surf);
  return img;
}

Image resized(const Image& a, int w, int h) {
  Image out{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
  resamplePixels(a.px.data(), a.w, a.h, a.w * 4, a.w, a.h, out.px.data(), w, h, w * 4);
  return out;
}

// Softened by a blur of about two design pixels (a 5-pixel box, twice): what a different
// rasterisation of the same layout changes (hinting, antialiasing, a sub-pixel offset) mostly
// goes; a word out of place does not.
Image blurred(const Image& a) {
  constexpr int r = 2;
  Image out = a, tmp = a;
  auto at = [](const Image& im, int x, int y, int c) {
    return im.px[(static_cast<size_t>(y) * im.w + x) * 4 + c];
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int d = -r; d <= r; ++d) sum += at(out, std::clamp(x + d, 0, a.w - 1), y, c);
          tmp.px[(static_cast<size_t>(y) * a.w + x) * 4 + c] =
              static_cast<std::uint8_t>(sum / (2 * r + 1));
        }
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int d = -r; d <= r; ++d) sum += at(tmp, x, std::clamp(y + d, 0, a.h - 1), c);
          out.px[(static_cast<size_t>(y) * a.w + x) * 4 + c] =
              static_cast<std::uint8_t>(sum / (2 * r + 1));
        }
  }
  return out;
}

// The worst kTile × kTile tile: its mean difference (0..255, over red, green and blue) from the
// same tile of `ref`, at the best of the offsets up to a pixel each way. Taking the worst tile
// makes one word out of place stand out however calm the rest of the screen is.
struct Worst {
  double diff = 0;
  int x = 0, y = 0;  // the tile's corner
};
Worst worstTile(const Image& a, const Image& ref) {
  Worst worst;
  for (int ty = 0; ty < a.h; ty += kTile)
    for (int tx = 0; tx < a.w; tx += kTile) {
      double best = 1e9;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          double sum = 0;
          int n = 0;
          for (int y = ty; y < std::min(a.h, ty + kTile); ++y)
            for (int x = tx; x < std::min(a.w, tx + kTile); ++x, ++n) {
              size_t i = (static_cast<size_t>(std::clamp(y + dy, 0, a.h - 1)) * a.w +
                          std::clamp(x + dx, 0, a.w - 1)) *
                         4;
              size_t j = (static_cast<size_t>(y) * a.w + x) * 4;
              for (int c = 0; c < 3; ++c) sum += std::abs(int(a.px[i + c]) - int(ref.px[j + c]));
            }
          best = std::min(best, sum / (3.0 * n));
        }
      if (best > worst.diff) worst = {best, tx, ty};
    }
  return worst;
}

struct Screen {
  const char* name;
  const char* script;  // from the start screen to the screen
};
struct Shape {
  int w, h;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
void PrintTo(const Shape& s, std::ostream* os) { *os << s.w << "x" << s.h; }

constexpr const char* kInGame = "tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 3000\n";
const Screen kScreens[] = {
    {"start", ""},
    {"howto", "screen ins\n"},
    {"intro_caption", "tap gameAll.playbtn\nwait 4000\n"},
    {"clock", kInGame},
    {"help_menu", "@ingame tap gameAll.games.speedControl.helpBut\n"},
    {"volume_panel",
     "@ingame tap gameAll.games.speedControl.helpBut\ntap gameAll.games.HelpMc.musicMc\n"},
    {"exit_dialog", "@ingame key back\n"},
};
const Shape kShapes[] = {{2400, 1080}, {1080, 2400}, {1920, 600}, {480, 800}, {1280, 720}};

class TextAtEveryShape : public ::testing::TestWithParam<std::tuple<Screen, Shape>> {};

TEST_P(TextAtEveryShape, ReadsAsAtTheDesignSize) {
  auto [screen, shape] = GetParam();
  GameFixture game;
  std::string script = screen.script;
  if (script.rfind("@ingame ", 0) == 0) script = kInGame + script.substr(8);
  ASSERT_EQ(game.run(script), "");

  Image r = draw(game.stage(), kW, kH);
  Image s = resized(draw(game.stage(), shape.w, shape.h), kW, kH);
  Image roundTrip = resized(resized(r, shape.w, shape.h), kW, kH);
  Image ref = blurred(r);
  Worst got = worstTile(blurred(s), ref), yardstick = worstTile(blurred(roundTrip), ref);
  EXPECT_LE(got.diff, 2 * yardstick.diff + 6)
      << "the tile at " << got.x << "," << got.y << " differs by " << got.diff
      << "; the round trip's worst tile by " << yardstick.diff;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Screen, Shape>>& info) {
  auto [screen, shape] = info.param;
  return std::string(screen.name) + "_" + std::to_string(shape.w) + "x" + std::to_string(shape.h);
}

INSTANTIATE_TEST_SUITE_P(Screens, TextAtEveryShape,
                         ::testing::Combine(::testing::ValuesIn(kScreens),
                                            ::testing::ValuesIn(kShapes)),
                         caseName);

}  // namespace
}  // namespace he::testing
