// Pictures drawn ahead on worker threads are the pictures the main thread would draw.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/raster_pool.h"

namespace he {
namespace {

std::shared_ptr<Drawing> picture(const char* fill) {
  std::string svg =
      std::string("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30' viewBox='-20 -15 40 30'>"
                  "<defs><linearGradient id='g'><stop offset='0' stop-color='#fff'/><stop offset='1' stop-color='") +
      fill + "'/></linearGradient></defs><circle r='14' fill='url(#g)' opacity='0.8'/>"
             "<text y='5' font-family='Lato' font-size='12'>A</text></svg>";
  return Drawing::fromData(svg, "test.svg");
}

TEST(RasterPool, DrawsWhatTheMainThreadDraws) {
  RasterPool pool(3);
  std::vector<std::shared_ptr<Drawing>> ds = {picture("#d7263d"), picture("#3da35d"), picture("#7b4fbf")};
  struct Size {
    int w, h;
  } sizes[] = {{40, 30}, {80, 60}, {133, 45}};
  for (size_t i = 0; i < ds.size(); ++i)
    for (const auto& s : sizes) pool.request(ds[i], s.w, s.h, std::to_string(i) + ":" + std::to_string(s.w));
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

}  // namespace
}  // namespace he
