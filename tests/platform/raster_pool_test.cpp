// Pictures drawn ahead on worker threads are the pictures the main thread would draw.
#include "platform/raster_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <thread>

namespace he {
namespace {

std::shared_ptr<Drawing> picture(const char* fill) {
  std::string svg =
      std::string(
          "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30' viewBox='-20 -15 40 30'>"
          "<defs><linearGradient id='g'><stop offset='0' stop-color='#fff'/><stop offset='1' "
          "stop-color='") +
      fill +
      "'/></linearGradient></defs><circle r='14' fill='url(#g)' opacity='0.8'/>"
      "<text y='5' font-family='Lato' font-size='12'>A</text></svg>";
  return Drawing::fromData(svg, "test.svg");
}

// A picture asked for as a waiting frame asks (takeOrHurry), asked again until it is done (a
// few seconds at most): nullopt if it never came.
std::optional<Raster> hurried(RasterPool& pool, const std::shared_ptr<Drawing>& d, int pw, int ph,
                              const std::string& key) {
  std::optional<Raster> r;
  for (int i = 0; i < 2000 && !r; ++i) {
    r = pool.takeOrHurry(d, pw, ph, key);
    if (!r) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r;
}

TEST(RasterPool, DrawsWhatTheMainThreadDraws) {
  RasterPool pool(3);
  std::vector<std::shared_ptr<Drawing>> ds = {picture("#d7263d"), picture("#3da35d"),
                                              picture("#7b4fbf")};
  struct Size {
    int w, h;
  } sizes[] = {{40, 30}, {80, 60}, {133, 45}};
  for (size_t i = 0; i < ds.size(); ++i)
    for (const auto& s : sizes)
      pool.request(ds[i], s.w, s.h, std::to_string(i) + ":" + std::to_string(s.w));
  // Give the workers time to start, so that most pictures come from them.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int compared = 0;
  for (size_t i = 0; i < ds.size(); ++i)
    for (const auto& s : sizes) {
      std::string key = std::to_string(i) + ":" + std::to_string(s.w);
      auto r = pool.take(key);
      if (!r) continue;  // still queued: taken back, the caller draws it
      ++compared;
      Raster here = ds[i]->rasterisePixels(s.w, s.h);
      EXPECT_EQ(r->width, s.w);
      EXPECT_EQ(r->height, s.h);
      EXPECT_TRUE(r->rgba == here.rgba) << key;
      EXPECT_FALSE(pool.known(key));
    }
  EXPECT_GT(compared, 0);
  EXPECT_FALSE(pool.take("never asked"));
}

TEST(RasterPool, FinishedPicturesAreHandedOverOnce) {
  RasterPool pool(1);
  auto d = picture("#2e6fd8");
  pool.request(d, 50, 40, "a");
  pool.request(d, 50, 40, "a");  // asked twice: drawn once
  std::vector<std::pair<std::string, Raster>> done;
  for (int i = 0; i < 5000 && done.empty(); ++i) {
    done = pool.takeFinished();
    if (done.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].first, "a");
  EXPECT_EQ(done[0].second.width, 50);
  EXPECT_TRUE(pool.takeFinished().empty());
  EXPECT_FALSE(pool.take("a"));  // handed over already
  EXPECT_FALSE(pool.known("a"));
}

// The parse that draws a picture builds the drawing's hit mask too, so that a first tap finds it
// built; a drawing never drawn in the background gets its mask alone. Both answer as the mask
// the main thread builds on its own.
TEST(RasterPool, BuildsHitMasksWithThePictures) {
  RasterPool pool(2);
  auto drawn = picture("#d7263d"), alone = picture("#3da35d"), here = picture("#7b4fbf");
  pool.request(drawn, 80, 60, "drawn");
  pool.requestMask(alone);
  for (int i = 0; i < 5000 && pool.pending() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(pool.pending(), 0u);
  EXPECT_TRUE(drawn->hitMaskReady());
  EXPECT_TRUE(alone->hitMaskReady());
  EXPECT_FALSE(here->hitMaskReady());
  ASSERT_TRUE(pool.take("drawn"));
  for (double y = -15; y < 15; y += 1.5)
    for (double x = -20; x < 20; x += 1.5) {
      bool want = here->hits({x, y});
      EXPECT_EQ(drawn->hits({x, y}), want) << x << "," << y;
      EXPECT_EQ(alone->hits({x, y}), want) << x << "," << y;
    }
  EXPECT_TRUE(here->hits({0, 0}));
  EXPECT_FALSE(here->hits({19, 14}));  // outside the circle
}

// A hit mask is a bit a cell, and a drawing the size of the stage gets fewer cells than pixels.
TEST(HitMask, StaysSmallForLargeDrawings) {
  struct Size {
    int w, h;
    bool fullResolution;
  } sizes[] = {{40, 30, true}, {300, 300, true}, {800, 480, false}, {2400, 1080, false}};
  for (const auto& s : sizes) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(s.w) +
                      "' height='" + std::to_string(s.h) +
                      "'><rect x='10' y='10' width='20' height='20'/></svg>";
    auto d = Drawing::fromData(svg, "size.svg");
    EXPECT_TRUE(d->hits({20, 20}));
    EXPECT_FALSE(d->hits({5, 20}));
    EXPECT_FALSE(d->hits({40, 40}));
    EXPECT_LE(d->hitMaskWidth() * d->hitMaskHeight(), Drawing::kHitCells) << s.w;
    EXPECT_EQ(d->hitMaskWidth() == s.w, s.fullResolution) << s.w;
  }
}

// Pictures queued for views that are no longer next are dropped when new next views are named;
// masks stay queued (a drawing on screen needs its mask). A pool without workers keeps its queue
// still for the test.
TEST(RasterPool, DroppingTheQueueKeepsMasksAndForgetsPictures) {
  RasterPool pool(0);
  auto a = picture("#d7263d"), b = picture("#3da35d");
  pool.request(a, 40, 30, "a");
  pool.request(b, 80, 60, "b");
  pool.requestMask(a);
  EXPECT_EQ(pool.pending(), 3u);
  pool.dropQueued();
  EXPECT_FALSE(pool.known("a"));
  EXPECT_FALSE(pool.known("b"));
  EXPECT_EQ(pool.pending(), 1u);  // the mask
  EXPECT_EQ(pool.heldBytes(), 0u);
  pool.request(b, 80, 60, "b");  // named again: queued again
  EXPECT_TRUE(pool.known("b"));
}

// A picture a frame waits for is first in line, survives the dropping of the queued neighbours'
// pictures, and is handed over once drawn.
TEST(RasterPool, APictureAFrameWaitsForIsNeverDropped) {
  RasterPool pool(1);
  auto d = picture("#d7263d");
  for (int i = 0; i < 6; ++i) pool.request(d, 400 + i, 300, "next" + std::to_string(i));
  EXPECT_FALSE(pool.takeOrHurry(d, 80, 60, "now"));
  pool.dropQueued();
  EXPECT_TRUE(pool.known("now")) << "the waited-for picture was dropped with the queued ones";
  EXPECT_FALSE(pool.known("next5"));
  std::optional<Raster> r = hurried(pool, d, 80, 60, "now");
  ASSERT_TRUE(r) << "the picture a frame waits for never came";
  EXPECT_EQ(r->width, 80);
  EXPECT_EQ(r->height, 60);
}

// Pictures handed back after their upload are let go of by the pool, every one, with or without
// workers; an empty one is nothing to let go of. The arenas' memory goes back to the system there.
TEST(RasterPool, DiscardedPicturesAreLetGoOf) {
  for (int threads : {0, 2}) {
    RasterPool pool(threads);
    auto d = picture("#3da35d");
    for (int i = 0; i < 3; ++i) pool.discard(d->rasterisePixels(200 + i, 100));
    pool.discard(Raster{});
    for (int i = 0; i < 2000 && pool.discarded() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pool.discarded(), 3u) << threads << " workers";
    // A trim asked for is done there too.
    pool.trimSoon();
    for (int i = 0; i < 2000 && pool.trims() < 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pool.trims(), 1u) << threads << " workers";
  }
}

// A job whose drawing throws (out of memory on a huge picture) ends alone: its picture is handed
// over empty, the worker goes on with the next jobs, and nothing waits for it forever.
TEST(RasterPool, AJobThatThrowsLeavesThePoolWorking) {
  // Refuses pictures 13 px wide, as a huge picture would be refused.
  RasterPool pool(1, [](const Drawing& d, void* h, int pw, int ph, PixelRect crop) {
    if (pw == 13) throw std::bad_alloc();
    return d.rasteriseWith(h, pw, ph, crop);
  });
  auto d = picture("#d7263d");
  struct Row {
    const char* key;
    int pw;
    bool drawn;
  } rows[] = {{"refused", 13, false},
              {"after", 40, true},
              {"refused again", 13, false},
              {"last", 80, true}};
  for (const auto& row : rows) pool.request(d, row.pw, 30, row.key);
  pool.waitIdle();  // every job done: the worker went on past each refusal
  EXPECT_EQ(pool.pending(), 0u);
  EXPECT_EQ(pool.failed(), 2u);
  for (const auto& row : rows) {
    auto r = pool.take(row.key);
    ASSERT_TRUE(r) << row.key;
    EXPECT_EQ(r->width, row.drawn ? row.pw : 0) << row.key;
    EXPECT_EQ(r->rgba.empty(), !row.drawn) << row.key;
    EXPECT_FALSE(pool.known(row.key)) << row.key;
  }
  EXPECT_EQ(pool.heldBytes(), 0u);
  // The worker is still there, and a refused picture asked for again is tried again.
  EXPECT_FALSE(pool.takeOrHurry(d, 13, 30, "refused"));
  std::optional<Raster> r = hurried(pool, d, 13, 30, "refused");
  ASSERT_TRUE(r) << "the worker stopped after a job threw";
  EXPECT_EQ(r->width, 0);
  EXPECT_EQ(pool.failed(), 3u);
}

}  // namespace
}  // namespace he
