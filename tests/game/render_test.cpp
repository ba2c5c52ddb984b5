// Renders an idle game asks for, drawn as a window draws (after each tick, when the picture
// changed): the start screen none; the room's main view once a clock second, for the clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include "game_fixture.h"
#include "platform/renderer.h"

namespace he::testing {
namespace {

class IdleRenders : public ::testing::Test {
 protected:
  IdleRenders() {
    surf_ = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surf_);
    renderer_ = std::make_unique<Renderer>(sdl_);
  }
  ~IdleRenders() override {
    renderer_.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surf_);
  }
  // Runs `ms` of game time a frame at a time; returns the frames drawn.
  std::uint64_t idle(double ms) {
    Stage& st = game_.stage();
    frame();
    std::uint64_t before = renderer_->renders();
    for (double t = 0; t < ms - 1e-6; t += st.frameMs()) {
      game_.step(st.frameMs());
      frame();
    }
    return renderer_->renders() - before;
  }
  void frame() {
    Stage& st = game_.stage();
    if (st.needsRender()) renderer_->render(st);
    st.markDrawn();
  }

  GameFixture game_;
  SDL_Surface* surf_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(IdleRenders, TheStartScreenDrawsNothing) {
  ASSERT_EQ(game_.run("expect screen start\nwait 1000\n"), "");
  EXPECT_EQ(idle(5000), 0u);
}

TEST_F(IdleRenders, TheMainViewDrawsOnceAClockSecond) {
  ASSERT_EQ(game_.run(kIntoTheRoom + "expect view main\nexpect visible gameAll.bLoader false\n"),
            "");
  std::uint64_t n = idle(5000);
  EXPECT_GE(n, 4u);
  EXPECT_LE(n, 6u);
}

}  // namespace
}  // namespace he::testing
