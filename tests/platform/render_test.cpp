// What asks for a render: a frame is drawn only when the picture differs from the last one drawn.
// Changes that cannot be seen — a clip off the stage, hidden, at alpha 0 or masked away — draw
// nothing, whatever they mark.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/renderer.h"
#include "tests/support/runtime_fixture.h"

namespace he {
namespace {

using runtime_test::Runtime;

// A software renderer over an 800 × 480 surface, as the headless host has: the renderer lays
// the pictures into the surface itself (`own`), or SDL does.
struct Target {
  explicit Target(bool own = true) {
    surf = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surf);
    renderer = std::make_unique<Renderer>(sdl);
    if (own) renderer->setSurface(surf);
  }
  ~Target() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surf);
  }
  // What a window does after a tick: draws when the stage asks and the picture changed.
  bool frame(Stage& st) {
    bool drew = st.needsRender() && renderer->render(st);
    st.markDrawn();
    return drew;
  }
  SDL_Surface* surf = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
};

struct Case {
  const char* what;
  std::function<void(Runtime&)> before;  // brings the clip where the case starts (drawn once)
  std::function<void(Runtime&)> change;
  bool draws;
};

TEST(Render, OnlyWhatCanBeSeenDraws) {
  const Case cases[] = {
      {"a box moves on the stage", nullptr, [](Runtime& r) { r.at("b").setX(130); }, true},
      {"a box moves off the stage", nullptr, [](Runtime& r) { r.at("b").setY(-600); }, true},
      {"a box off the stage moves", [](Runtime& r) { r.at("b").setY(-600); },
       [](Runtime& r) { r.at("b").setY(-700); }, false},
      {"a box left of the stage turns", [](Runtime& r) { r.at("b").setX(-400); },
       [](Runtime& r) { r.at("b").setRotation(20); }, false},
      {"a hidden box moves", nullptr, [](Runtime& r) { r.at("hidden").setX(130); }, false},
      {"a box at alpha 0 moves", nullptr, [](Runtime& r) { r.at("ghost").setX(250); }, false},
      {"a box at alpha 0 fades a little", nullptr,
       [](Runtime& r) { r.at("ghost").setAlpha(0.001); }, false},
      {"a box fades in", nullptr, [](Runtime& r) { r.at("ghost").setAlpha(0.5); }, true},
      {"a masked box moves within its mask", nullptr, [](Runtime& r) { r.at("masked").setX(350); },
       true},
      {"a box masked away moves", [](Runtime& r) { r.at("masked").setX(600); },
       [](Runtime& r) { r.at("masked").setX(620); }, false},
      {"a box is hidden", nullptr, [](Runtime& r) { r.at("b").setVisible(false); }, true},
      {"a box is hidden and shown again", nullptr,
       [](Runtime& r) {
         r.at("b").setVisible(false);
         r.at("b").setVisible(true);
       },
       false},
      {"a box moves and comes back", nullptr,
       [](Runtime& r) {
         r.at("b").setX(300);
         r.at("b").setX(120);
       },
       false},
  };
  for (const auto& c : cases) {
    Runtime rt("events");
    rt.start();
    Target t;
    if (c.before) c.before(rt);
    ASSERT_TRUE(t.frame(rt.stage())) << c.what;  // the first frame draws
    rt.frames(1);
    EXPECT_FALSE(t.frame(rt.stage())) << c.what << ": nothing changed";
    c.change(rt);
    EXPECT_EQ(t.frame(rt.stage()), c.draws) << c.what;
  }
}

TEST(Render, ALostPictureIsDrawnAgain) {
  Runtime rt("events");
  rt.start();
  Target t;
  ASSERT_TRUE(t.frame(rt.stage()));
  t.renderer->invalidate();
  rt.stage().markDirty();
  EXPECT_TRUE(t.frame(rt.stage()));
  rt.stage().markDirty();
  EXPECT_FALSE(t.frame(rt.stage()));
}

// Rows of the target that differ between two targets' pictures.
int differingRows(const Target& a, const Target& b) {
  EXPECT_EQ(a.surf->pitch, b.surf->pitch);
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    differing += std::memcmp(static_cast<char*>(a.surf->pixels) + y * a.surf->pitch,
                             static_cast<char*>(b.surf->pixels) + y * b.surf->pitch, 800 * 4) != 0;
  return differing;
}

// What a GPU's back buffer holds after a present: anything.
void scribble(Target& t) { SDL_FillRect(t.surf, nullptr, SDL_MapRGB(t.surf->format, 255, 0, 255)); }

// Both ways of keeping a picture between frames: a target that keeps its pixels (a window's own
// surface), and the renderer's canvas over a target that keeps nothing (a GPU's back buffer,
// scribbled over here after every present). Either way a change repaints only where it was and
// where it is, and the picture is the one a whole redraw makes, pixel for pixel.
TEST(Render, AChangeRepaintsOnlyItsPartsAndShowsWhatAWholeRedrawShows) {
  struct Row {
    const char* what;
    std::function<void(Runtime&)> change;
    double most;  // the most of the stage repainted (1: any part, or all)
  };
  const Row rows[] = {
      {"a box moves a little", [](Runtime& r) { r.at("b").setX(135); }, 0.05},
      {"a box turns", [](Runtime& r) { r.at("b").setRotation(30); }, 0.08},
      {"a ball fades", [](Runtime& r) { r.at("ball").setAlpha(0.4); }, 0.05},
      {"a box over another goes", [](Runtime& r) { r.at("top").setVisible(false); }, 0.05},
      {"a masked box moves within its mask", [](Runtime& r) { r.at("masked").setX(340); }, 0.05},
      {"two boxes far apart move",
       [](Runtime& r) {
         r.at("a").setY(10);
         r.at("wide").setY(310);
       },
       0.12},
      {"everything moves", [](Runtime& r) { r.root().setX(40); }, 1},
      {"everything grows", [](Runtime& r) { r.root().setScaleX(2); }, 1},
  };
  for (bool canvas : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(canvas ? "on a canvas" : "on a target that keeps its pixels");
      Runtime rt("events");
      rt.start();
      Target kept;
      if (canvas) {
        ASSERT_TRUE(kept.renderer->setKeepCanvas(true));
      } else {
        kept.renderer->setTargetKeeps(true);
      }
      ASSERT_TRUE(kept.frame(rt.stage())) << row.what;
      EXPECT_FALSE(kept.renderer->partial()) << row.what << ": the first frame paints all";
      if (canvas) scribble(kept);
      std::uint64_t before = kept.renderer->paintedPixels();
      row.change(rt);
      ASSERT_TRUE(kept.frame(rt.stage())) << row.what;
      double share = static_cast<double>(kept.renderer->paintedPixels() - before) / (800.0 * 480.0);
      EXPECT_LE(share, row.most) << row.what;
      if (row.most < 1) {
        EXPECT_TRUE(kept.renderer->partial()) << row.what;
      }
      // Past half the stage it is painted whole.
      if (share > 0.5) {
        EXPECT_EQ(share, 1.0) << row.what;
      }
      Target whole(!canvas);  // a canvas is painted by SDL
      rt.stage().markDirty();
      ASSERT_TRUE(whole.frame(rt.stage())) << row.what;
      EXPECT_EQ(differingRows(kept, whole), 0)
          << row.what << ": rows that differ from a whole redraw";
      if (canvas) {
        // A new picture over the unchanged stage (the walkthrough's player) gets the kept stage
        // under it, nothing repainted.
        scribble(kept);
        std::uint64_t painted = kept.renderer->paintedPixels();
        ASSERT_TRUE(kept.renderer->showKept()) << row.what;
        EXPECT_EQ(kept.renderer->paintedPixels(), painted) << row.what;
        EXPECT_EQ(differingRows(kept, whole), 0) << row.what << ": the kept stage, copied again";
        // A lost canvas (the renderer's targets reset) is not copied, and the next frame is whole.
        kept.renderer->invalidate();
        EXPECT_FALSE(kept.renderer->showKept()) << row.what;
        rt.stage().markDirty();
        ASSERT_TRUE(kept.frame(rt.stage())) << row.what;
        EXPECT_FALSE(kept.renderer->partial()) << row.what;
      }
    }
  }
}

// The renderer lays pictures into a software target itself and leaves turned ones to SDL: the
// picture is SDL's own, within its rounding, and in the order listed (a ball under a box, one of
// them turned, the other faded).
TEST(Render, PicturesLaidByTheRendererShowWhatSdlShows) {
  struct Row {
    const char* what;
    std::function<void(Runtime&)> change;
  };
  const Row rows[] = {
      {"as it starts", [](Runtime&) {}},
      {"a faded box over a turned one, a ball under both",
       [](Runtime& r) {
         r.at("ball").setX(60);
         r.at("ball").setY(340);
         r.at("bottom").setRotation(20);
         r.at("top").setAlpha(0.5);
       }},
      {"a faded ball and a turned box over it",
       [](Runtime& r) {
         r.at("ball").setX(60);
         r.at("ball").setY(340);
         r.at("ball").setAlpha(0.6);
         r.at("top").setRotation(-15);
         r.at("top").setX(30);
       }},
      {"everything grows and moves past the edge",
       [](Runtime& r) {
         r.root().setScaleX(1.5);
         r.root().setX(-60);
       }},
  };
  for (const auto& row : rows) {
    Runtime rt("events");
    rt.start();
    row.change(rt);
    Target own(true), sdl(false);
    ASSERT_TRUE(own.frame(rt.stage())) << row.what;
    rt.stage().markDirty();
    ASSERT_TRUE(sdl.frame(rt.stage())) << row.what;
    SDL_RenderFlush(own.sdl);
    SDL_RenderFlush(sdl.sdl);
    int worst = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 800; ++x) {
        const auto at = [&](const Target& t) {
          return reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(t.surf->pixels) +
                                                        y * t.surf->pitch)[x];
        };
        for (int c = 0; c < 24; c += 8)
          worst = std::max(worst, std::abs(static_cast<int>((at(own) >> c) & 0xffu) -
                                           static_cast<int>((at(sdl) >> c) & 0xffu)));
      }
    EXPECT_LE(worst, 3) << row.what;
  }
}

// A view after a view: pictures of one size come and go past the cache's budget (a large box
// moved in steps of 64 px, so that each frame shows another part of it, of the same size). The
// pictures let go lend their textures to the next ones, and each frame still shows its own
// picture, as a renderer of its own draws it.
TEST(Render, APictureLetGoLendsItsTextureToTheNextOfItsSize) {
  Runtime rt("events");
  rt.start();
  Target t;
  Clip& big = rt.at("outline");  // 4000 × 4000 px: only its top stroke shows, not one colour
  big.setScaleX(40);
  big.setScaleY(40);
  const int frames = 40;  // at about 1.6 MiB a picture, well past the 24 MiB budget
  for (int i = 0; i < frames; ++i) {
    big.setX(-64.0 * i);
    ASSERT_TRUE(t.frame(rt.stage())) << "frame " << i;
    Target fresh;
    rt.stage().markDirty();
    ASSERT_TRUE(fresh.frame(rt.stage()));
    ASSERT_EQ(differingRows(t, fresh), 0) << "frame " << i;
  }
  EXPECT_LT(t.renderer->texturesMade(), static_cast<std::uint64_t>(frames) - 10);
}

// Without a canvas a target that keeps nothing is painted whole at every change.
TEST(Render, ATargetThatKeepsNothingIsPaintedWhole) {
  Runtime rt("events");
  rt.start();
  Target t;
  ASSERT_TRUE(t.frame(rt.stage()));
  std::uint64_t before = t.renderer->paintedPixels();
  rt.at("b").setX(135);
  ASSERT_TRUE(t.frame(rt.stage()));
  EXPECT_FALSE(t.renderer->partial());
  EXPECT_EQ(t.renderer->paintedPixels() - before, 800u * 480u);
  EXPECT_FALSE(t.renderer->showKept());
}

// A frame whose pictures are not drawn yet is held back, not drawn on the spot: the target keeps
// the last frame until the workers have them, then the frame is painted whole and right.
TEST(Render, AFrameWaitsForItsPicturesWithoutDrawingThemItself) {
  Runtime rt("events");
  rt.start();
  Target t;
  t.renderer->setWaitForPictures(false);
  rt.stage().markDirty();
  ASSERT_FALSE(t.renderer->render(rt.stage()));
  EXPECT_TRUE(t.renderer->holding());
  EXPECT_EQ(t.renderer->renders(), 0u) << "nothing painted while pictures are missing";
  t.renderer->finishPrepared();
  ASSERT_TRUE(t.renderer->render(rt.stage()));
  EXPECT_FALSE(t.renderer->holding());
  Target whole;
  rt.stage().markDirty();
  ASSERT_TRUE(whole.frame(rt.stage()));
  EXPECT_EQ(std::memcmp(t.surf->pixels, whole.surf->pixels,
                        static_cast<std::size_t>(t.surf->pitch) * 480),
            0);
}

// The colour at a point of the target, as 0xRRGGBB.
std::uint32_t colourAt(const Target& t, int x, int y) {
  std::uint32_t p;
  std::memcpy(&p, static_cast<char*>(t.surf->pixels) + y * t.surf->pitch + x * 4, 4);
  return p & 0xffffffu;
}

// The views pack: the first view shown, its panel hidden as a game hides its menus.
void startViews(Runtime& rt, Target& t) {
  rt.start();
  rt.at("panel").setVisible(false);
  rt.stage().markDirty();
  if (!t.renderer->render(rt.stage())) {  // a window's first frame waits for its pictures
    t.renderer->finishPrepared();
    ASSERT_TRUE(t.renderer->render(rt.stage()));
  }
  rt.stage().markDrawn();
}

// The views one step away are prepared for what they add to the stage: not a layer that keeps
// its key from view to view (a panel the game holds hidden), not a picture off the stage.
// A window presents what render() painted before the workers are asked for the next views
// (their memory traffic slowed the display server's copy of the frame): the prefetch a painted
// frame takes waits for afterPresent().
TEST(Render, APaintedFramesPrefetchWaitsForItsPresent) {
  Runtime rt("views");
  Target t;
  startViews(rt, t);
  t.renderer->setPrefetchAfterPresent(true);
  const std::uint64_t made = t.renderer->texturesMade();
  rt.stage().prefetch(rt.root(), 2);
  rt.stage().markDirty();
  rt.root().setX(1);
  ASSERT_TRUE(t.frame(rt.stage()));
  t.renderer->finishPrepared();
  t.renderer->absorbPrepared();
  EXPECT_EQ(t.renderer->texturesMade(), made) << "nothing asked for before the present";
  t.renderer->afterPresent(rt.stage());
  t.renderer->afterPresent(rt.stage());  // once only
  t.renderer->finishPrepared();
  t.renderer->absorbPrepared();
  EXPECT_EQ(t.renderer->texturesMade(), made + 2) << "the second view's backdrop and card";
  // A frame that paints nothing takes its prefetch at once: no present follows it.
  rt.stage().prefetch(rt.root(), 3);
  EXPECT_FALSE(t.renderer->render(rt.stage()));
  t.renderer->finishPrepared();
  t.renderer->absorbPrepared();
  EXPECT_GT(t.renderer->texturesMade(), made + 2) << "the third view's pictures";
}

TEST(Render, APrefetchPreparesWhatTheNextViewAdds) {
  Runtime rt("views");
  Target t;
  startViews(rt, t);
  const std::uint64_t made = t.renderer->texturesMade();
  rt.stage().prefetch(rt.root(), 2);
  EXPECT_FALSE(t.renderer->render(rt.stage()));  // nothing changed: the prefetch is taken
  t.renderer->finishPrepared();
  t.renderer->absorbPrepared();
  EXPECT_EQ(t.renderer->texturesMade(), made + 2) << "the second view's backdrop and card alone";
  rt.root().gotoAndStop(2);
  ASSERT_TRUE(t.frame(rt.stage()));
  EXPECT_EQ(t.renderer->texturesMade(), made + 2) << "the view finds its pictures prepared";
}

// In a window (frames do not draw what is missing) the views one step away are prepared first
// as previews. A frame whose sharp picture is not there yet shows the preview stretched to its
// place at once, the right colours where they belong (what shows through it too); an unchanged
// frame with that preview paints nothing; the sharp picture's arrival repaints exactly its part,
// and the frame is then the one a waiting renderer draws, pixel for pixel.
TEST(Render, APreviewShowsAtOnceAndItsSharpPictureRepaintsItsPart) {
  Runtime rt("views");
  Target t;
  t.renderer->setWaitForPictures(false);
  t.renderer->setTargetKeeps(true);
  startViews(rt, t);
  t.renderer->allowPictures(0);
  rt.stage().prefetch(rt.root(), 2);
  t.renderer->render(rt.stage());
  // In line: the previews of the backdrop and the card, then their sharp pictures.
  t.renderer->allowPictures(3);
  t.renderer->waitAllowed();
  t.renderer->absorbPrepared();
  rt.root().gotoAndStop(2);
  ASSERT_TRUE(t.frame(rt.stage())) << "painted at once";
  EXPECT_FALSE(t.renderer->holding());
  EXPECT_TRUE(t.renderer->stretched());
  EXPECT_EQ(t.renderer->stretchedFrames(), 1u);
  const struct {
    int x, y;
    std::uint32_t colour;
  } points[] = {
      {600, 300, 0xe0c020}, {100, 400, 0x30a030},  // the backdrop, sharp
      {80, 150, 0xffffff},  {320, 150, 0x000000},  // the card's halves, from its preview
      {100, 235, 0x30a030},                        // through its see-through corner
      {40, 40, 0x30a030},   {420, 260, 0xe0c020},  // round the card
  };
  for (const auto& p : points) EXPECT_EQ(colourAt(t, p.x, p.y), p.colour) << p.x << "," << p.y;
  rt.frames(1);
  rt.stage().markDirty();
  EXPECT_FALSE(t.frame(rt.stage())) << "the same preview again: nothing painted";
  t.renderer->allowPictures(SIZE_MAX);
  t.renderer->finishPrepared();
  ASSERT_TRUE(t.renderer->render(rt.stage())) << "the sharp card repaints";
  EXPECT_FALSE(t.renderer->stretched());
  ASSERT_TRUE(t.renderer->partial());
  ASSERT_EQ(t.renderer->damage().size(), 1u);
  const PixelRect card{49, 49, 302, 202};  // with its pixel of margin
  EXPECT_EQ(t.renderer->damage()[0], card);
  EXPECT_FALSE(t.renderer->render(rt.stage()));
  Target waiting;
  rt.stage().markDirty();
  ASSERT_TRUE(waiting.frame(rt.stage()));
  EXPECT_EQ(differingRows(t, waiting), 0);
}

// A picture placed a hair above or left of a whole pixel lands on that pixel, not one before it
// (SDL's software renderer cuts a place to whole pixels): none of its rows or columns is lost.
TEST(Render, APictureLandsOnTheNearestPixel) {
  struct Row {
    const char* what;
    float dx, dy;  // from the card's own place, 50, 50
  } rows[] = {{"a hair above", 0, -0.0004f},
              {"a hair left", -0.0004f, 0},
              {"in place", 0, 0},
              {"a hair below", 0, 0.0004f}};
  for (const auto& row : rows) {
    Runtime rt("views");
    Target t;
    startViews(rt, t);
    rt.root().gotoAndStop(2);
    rt.at("card").setX(50 + row.dx);
    rt.at("card").setY(50 + row.dy);
    rt.stage().markDirty();
    ASSERT_TRUE(t.frame(rt.stage())) << row.what;
    const struct {
      int x, y;
      std::uint32_t colour;
    } points[] = {
        {80, 49, 0x30a030},   {80, 50, 0xffffff},    // above its top row, its top row
        {320, 249, 0x000000}, {320, 250, 0x30a030},  // its bottom row, below it
        {49, 100, 0x30a030},  {50, 100, 0xffffff},   // left of it, its left column
        {349, 100, 0x000000}, {350, 100, 0x30a030},  // its right column, right of it
    };
    for (const auto& p : points)
      EXPECT_EQ(colourAt(t, p.x, p.y), p.colour) << row.what << " at " << p.x << "," << p.y;
  }
}

// A renderer that waits for its pictures (scripts, shots) never shows a preview, even one it
// holds: it draws the sharp picture itself.
TEST(Render, AWaitingRendererNeverShowsAPreview) {
  Runtime rt("views");
  Target t;
  t.renderer->setWaitForPictures(false);
  startViews(rt, t);
  t.renderer->allowPictures(0);
  rt.stage().prefetch(rt.root(), 2);
  t.renderer->render(rt.stage());
  t.renderer->allowPictures(2);  // the two previews
  t.renderer->waitAllowed();
  t.renderer->absorbPrepared();
  t.renderer->setWaitForPictures(true);
  rt.root().gotoAndStop(2);
  ASSERT_TRUE(t.frame(rt.stage()));
  EXPECT_FALSE(t.renderer->stretched());
  EXPECT_EQ(t.renderer->stretchedFrames(), 0u);
  t.renderer->allowPictures(SIZE_MAX);
  Target waiting;
  rt.stage().markDirty();
  ASSERT_TRUE(waiting.frame(rt.stage()));
  EXPECT_EQ(differingRows(t, waiting), 0);
}

// Scales nested in scales multiply past any picture or screen: such a frame draws what it can and
// goes on, with no out-of-range conversion on the way (the sanitizer build checks that). Scaled
// back, the stage draws as one that was never blown up. In a window, whose frames wait for the
// worker threads' pictures, a picture that cannot be drawn (past cairo's limits) is shown as
// nothing: the frame is painted once the workers are done, and not held back for it again.
TEST(Render, HugeAndNestedScalesDrawSafely) {
  Runtime plain("events");
  plain.start();
  Target never;
  ASSERT_TRUE(never.frame(plain.stage()));
  struct Row {
    const char* what;
    double outer, inner;
  } rows[] = {
      {"a box blown up past cairo's limit", 1, 1000},
      {"scales nested in scales", 1000, 1000},  // and the root's below: 100 px × 10^9
      {"turned and blown up", -1000, 1000},
      {"squashed to nothing", 1e-9, 1e-9},
  };
  for (const auto& row : rows)
    for (bool window : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (window ? ", in a window" : ""));
      Runtime rt("events");
      rt.start();
      Target t;
      rt.at("group").setScaleX(row.outer);
      rt.at("group").setScaleY(row.outer);
      rt.at("group.inner").setScaleX(row.inner);
      rt.at("group.inner").setScaleY(row.inner);
      if (row.outer < 0) rt.at("group").setRotation(30);
      rt.root().setScaleX(1000);
      rt.root().setScaleY(1000);
      if (window) {
        t.renderer->setWaitForPictures(false);
        rt.stage().markDirty();
        bool drew = false;
        for (int i = 0; i < 4 && !drew; ++i) {
          drew = t.renderer->render(rt.stage());
          t.renderer->finishPrepared();
        }
        EXPECT_TRUE(drew) << "held back for a picture that cannot be drawn";
        EXPECT_FALSE(t.renderer->holding());
        EXPECT_FALSE(t.renderer->render(rt.stage())) << "the same frame again";
        EXPECT_FALSE(t.renderer->holding());
        t.renderer->setWaitForPictures(true);
      } else {
        t.renderer->draw(rt.stage());
      }
      rt.stage().pointerDown(50, 200);  // a hit test through the same transforms
      rt.stage().pointerUp(50, 200);
      for (Clip* c : {&rt.root(), &rt.at("group"), &rt.at("group.inner")}) {
        c->setScaleX(1);
        c->setScaleY(1);
      }
      rt.at("group").setRotation(0);
      rt.stage().markDirty();
      ASSERT_TRUE(t.frame(rt.stage())) << row.what;
      EXPECT_EQ(std::memcmp(t.surf->pixels, never.surf->pixels,
                            static_cast<std::size_t>(t.surf->pitch) * 480),
                0)
          << row.what;
    }
}

// A text field blown up far past the stage is drawn only for the part the stage shows, as a
// drawing is: its picture costs about the stage, not the field's 16,000 x 4,000 pixels.
TEST(Render, ATextFieldLargerThanTheStageDrawsOnlyWhatShows) {
  Runtime rt("text");
  rt.start();
  Target t;
  Clip& note = rt.at("note");  // 200 x 50
  note.setScaleX(80);
  note.setScaleY(80);
  note.setPosition(-3000, -1000);
  rt.stage().markDirty();
  ASSERT_TRUE(t.frame(rt.stage()));
  EXPECT_GT(t.renderer->largestPicture(), 0u);
  EXPECT_LE(t.renderer->largestPicture(), std::uint64_t{(800 + 128) * (480 + 128)});
}

}  // namespace
}  // namespace he
