// What the panels over a dimmed screen cost as pictures: the dim is a drawing of its own, of one
// colour throughout (the renderer keeps such a picture as a single pixel), and the panel's
// drawing covers the panel, not the screen. One drawing holding both would be a picture of the
// whole stage for every panel open (10 MiB each at 2400x1080).
#include <gtest/gtest.h>

#include <cstring>

#include "build_settings.h"
#include "platform/content.h"
#include "platform/svg.h"

namespace he {
namespace {

struct Panel {
  const char* symbol;
  double mostOfStage;  // the largest share of the design stage its other drawings may cover
};

// clang-format off
const Panel kPanels[] = {
    {"HelpMenu",      0.65},
    {"CategoryMenu",  0.75},
    {"dgr15dcopy_17", 0.55},  // the volume panel
    {"ExitDialog",    0.5},
    {"RatePrompt",    0.5},
    {"PauseOverlay",  0.15},
};
// clang-format on

constexpr double kStageW = 800, kStageH = 480;

bool oneColour(const Raster& r) {
  for (std::size_t i = 4; i + 4 <= r.rgba.size(); i += 4)
    if (std::memcmp(&r.rgba[i], &r.rgba[0], 4) != 0) return false;
  return !r.rgba.empty();
}

TEST(PanelPictures, TheDimIsOneColourAndThePanelItsOwnSize) {
  std::unique_ptr<Library> lib;
  ASSERT_NO_THROW(lib = loadContent(build::kContentDir, build::kSoundDir));
  for (const Panel& p : kPanels) {
    SCOPED_TRACE(p.symbol);
    const SymbolDef* s = lib->symbol(p.symbol);
    ASSERT_NE(s, nullptr);
    int dims = 0, panels = 0;
    for (const auto& layer : s->layers) {
      const KeyDef* k = layer.keyAt(1);
      if (!k) continue;
      for (const auto& e : k->elements) {
        if (e.kind != ElementDef::Kind::Draw) continue;
        const Rect& b = e.drawing->bounds();
        if (b.w * e.at.scaleX >= kStageW && b.h * e.at.scaleY >= kStageH) {
          // Drawn at a phone's size, so that a stray detail cannot hide between pixels.
          EXPECT_TRUE(oneColour(e.drawing->rasterisePixels(2400, 1080))) << e.drawing->source();
          ++dims;
        } else {
          EXPECT_LE(b.w * b.h, p.mostOfStage * kStageW * kStageH) << e.drawing->source();
          ++panels;
        }
      }
    }
    EXPECT_EQ(dims, 1);
    EXPECT_GE(panels, 1);
  }
}

}  // namespace
}  // namespace he
