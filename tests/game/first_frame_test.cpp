// A window's first frame: the start screen's pictures are drawn on worker threads before the
// renderer has a target (while the window's renderer is being made); that frame must be the one
// a plain draw makes, and a picture saved of it must be a PNG.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/renderer.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

struct Target {
  Target() {
    surf = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surf);
  }
  ~Target() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surf);
  }
  bool same(const Target& o) const {
    return std::memcmp(surf->pixels, o.surf->pixels, static_cast<size_t>(surf->pitch) * surf->h) ==
           0;
  }
  SDL_Surface* surf;
  SDL_Renderer* sdl;
};

TEST(FirstFrame, PicturesPreparedBeforeTheRendererHasATargetMakeThePlainFrame) {
  GameFixture g;
  ASSERT_EQ(g.probe().screen(), "start");
  Target early, plain;
  ASSERT_TRUE(early.sdl && plain.sdl);
  {
    Renderer r(nullptr);
    r.prepare(g.stage());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // most pictures from the workers
    r.attach(early.sdl);
    r.draw(g.stage());
    SDL_RenderPresent(early.sdl);
  }
  {
    Renderer r(plain.sdl);
    r.draw(g.stage());
    SDL_RenderPresent(plain.sdl);
  }
  EXPECT_TRUE(early.same(plain));
  Target blank;
  SDL_RenderClear(blank.sdl);
  SDL_RenderPresent(blank.sdl);
  EXPECT_FALSE(early.same(blank)) << "the start screen drew nothing";
}

TEST(FirstFrame, ASavedPictureIsAPng) {
  GameFixture g;
  Target t;
  Renderer r(t.sdl);
  r.draw(g.stage());
  std::string path = ::testing::TempDir() + "/first-frame.png";
  ASSERT_TRUE(r.savePng(path, 800, 480));
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  EXPECT_EQ(std::string(head, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_FALSE(r.savePng(::testing::TempDir() + "/no/such/folder/x.png", 800, 480));
}

}  // namespace
}  // namespace he::testing
