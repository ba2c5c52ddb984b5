// Renders an idle game asks for, drawn as a window draws (after each tick, when the picture
// changed): the start screen none; the room's main view once a clock second, for the clock. And
// what a still screen's wake-up costs: one walk of the display list to ask what is due.
#include <SDL.h>
#include <gtest/gtest.h>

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

std::uint64_t clipsIn(const Clip& c) {
  std::uint64_t n = 1;
  for (const auto& ch : c.children()) n += clipsIn(*ch);
  return n;
}

// The window's loop asks what is due once a wake-up; on a still screen (nothing due but the
// room's clock) that visits each clip of the display list once.
TEST_F(IdleRenders, AStillScreensWakeUpWalksTheDisplayListOnce) {
  struct Row {
    const char* what;
    std::string script;
  } rows[] = {
      {"the start screen", "expect screen start\nwait 1000\n"},
      {"the main view", kIntoTheRoom + "expect view main\nexpect visible gameAll.bLoader false\n"},
  };
  for (const Row& row : rows) {
    GameFixture game;
    ASSERT_EQ(game.run(row.script), "") << row.what;
    game.step(2000);  // whatever entering played has ended
    Stage& st = game.stage();
    std::uint64_t clips = clipsIn(st.root()) + clipsIn(*st.overlay());
    ASSERT_GT(clips, 20u) << row.what;
    std::uint64_t before = st.dueVisits();
    std::optional<double> due = st.msUntilDue();
    EXPECT_TRUE(!due || *due > st.frameMs()) << row.what << ": something moves";
    EXPECT_EQ(st.dueVisits() - before, clips) << row.what;
  }
}

}  // namespace
}  // namespace he::testing
