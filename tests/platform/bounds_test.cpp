// Bounds in stage or another clip's coordinates, hitTestObject for drops, and sizing a clip by
// width and height (fixture pack tests/data/bounds: "Bar" is 100 x 50 from its origin, "Dot"
// 60 x 60 centred on it, "Backdrop" 800 x 480).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

std::string str(const Rect& r) {
  auto n = [](double v) {
    std::string s = std::to_string(std::round(v * 1000) / 1000);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  return n(r.x) + " " + n(r.y) + " " + n(r.w) + " " + n(r.h);
}

TEST(Bounds, OfWhatIsDrawnInStageOrAnotherClipsSpace) {
  struct Row {
    const char* clip;
    const char* space;   // nullptr: the stage
    const char* bounds;  // x y w h
  } rows[] = {
      {"plain", nullptr, "10 20 100 50"},          {"scaled", nullptr, "200 20 200 25"},
      {"turned", nullptr, "450 100 50 100"},  // a quarter turn about its origin
      {"centred", nullptr, "370 270 60 60"},  // the viewBox puts the origin in the middle
      {"pair", nullptr, "0 300 200 125"},     // both visible children; the hidden one is left out
      {"pair.small", nullptr, "150 400 50 25"},    {"pair.small", "pair", "150 100 50 25"},
      {"pair", "pair.small", "-300 -200 400 250"},
  };
  Runtime rt("bounds");
  rt.start();
  for (const auto& row : rows) {
    const Clip* space = row.space ? &rt.at(row.space) : nullptr;
    EXPECT_EQ(str(rt.at(row.clip).bounds(space)), row.bounds)
        << row.clip << " in " << (row.space ? row.space : "the stage");
  }
}

TEST(Bounds, HitTestObjectComparesBoundingBoxesOnTheStage) {
  struct Row {
    const char *a, *b;
    bool hit;
  } rows[] = {
      {"plain", "overlapping", true}, {"plain", "touching", false},  // edges meet, nothing overlaps
      {"plain", "scaled", false},     {"turned", "scaled", false},   {"centred", "pair", false},
      {"pair", "pair.hidden", false}, {"backdrop", "centred", true}, {"plain", "plain", true},
  };
  Runtime rt("bounds");
  rt.start();
  for (const auto& row : rows) {
    EXPECT_EQ(rt.at(row.a).hitTestObject(rt.at(row.b)), row.hit) << row.a << " and " << row.b;
    EXPECT_EQ(rt.at(row.b).hitTestObject(rt.at(row.a)), row.hit) << row.b << " and " << row.a;
  }
}

TEST(Bounds, WidthAndHeightSetTheScale) {
  struct Row {
    double w, h;    // the stage's size, given to the backdrop
    double sx, sy;  // the backdrop's scale that follows
  } rows[] = {{1200, 600, 1.5, 1.25}, {400, 960, 0.5, 2}, {800, 480, 1, 1}};
  Runtime rt("bounds");
  rt.start();
  Clip& back = rt.at("backdrop");
  for (const auto& row : rows) {
    rt.stage().resize(row.w, row.h);
    back.setWidth(rt.stage().width());
    back.setHeight(rt.stage().height());
    EXPECT_DOUBLE_EQ(back.scaleX(), row.sx) << "stage " << row.w << "x" << row.h;
    EXPECT_DOUBLE_EQ(back.scaleY(), row.sy) << "stage " << row.w << "x" << row.h;
    EXPECT_DOUBLE_EQ(back.width(), row.w) << "stage " << row.w << "x" << row.h;
    EXPECT_DOUBLE_EQ(back.height(), row.h) << "stage " << row.w << "x" << row.h;
  }
  // A drawing centred on its origin grows about it.
  Clip& dot = rt.at("centred");
  dot.setWidth(120);
  EXPECT_DOUBLE_EQ(dot.scaleX(), 2);
  EXPECT_EQ(str(dot.bounds(nullptr)), "340 270 120 60");
}

// The automation driver taps a stage point inside an object's drawn shape.
TEST(Bounds, PointInsideFindsAPointOnTheDrawnShape) {
  Runtime rt("bounds");
  rt.start();
  for (const char* name : {"plain", "turned", "centred", "pair.small"}) {
    auto p = rt.stage().pointInside(rt.at(name));
    ASSERT_TRUE(p) << name;
    Rect b = rt.at(name).bounds(nullptr);
    EXPECT_NEAR(p->x, b.x + b.w / 2, 1e-9) << name << ": its centre is on the shape";
    EXPECT_NEAR(p->y, b.y + b.h / 2, 1e-9) << name;
  }
  // Pair's centre is between its bars: the point found is on one of them.
  auto p = rt.stage().pointInside(rt.at("pair"));
  ASSERT_TRUE(p);
  Clip* hit = rt.stage().hitTest(*p);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->parent(), &rt.at("pair")) << "hit " << hit->path();
  EXPECT_FALSE(rt.stage().pointInside(rt.at("pair.hidden")))
      << "nothing of it is drawn on the stage";
}

}  // namespace
}  // namespace he::runtime_test
