// Taken markers: in every view that holds one, a marker shows exactly while its item is not taken.
#include <map>

#include "objects/markers.h"
#include "state/MyVar.h"
#include "state/items.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// The clips of `symbol` under `c`, at any depth.
void find(Clip& c, const std::string& symbol, std::vector<Clip*>& out) {
  for (const auto& ch : c.children()) {
    if (ch->symbol() && ch->symbol()->name == symbol) out.push_back(ch.get());
    find(*ch, symbol, out);
  }
}

TEST(Markers, EachShowsExactlyWhileItsItemIsNotTaken) {
  GameFixture game;
  ASSERT_EQ(game.run(kIntoTheRoom), "");
  RoomScene& scene = GameFixture::must(game.scene(), "room scene");
  const SymbolDef& views = *scene.clip().symbol();
  auto show = [&](const std::string& view) {
    EXPECT_EQ(scene.showViewDirect(view), "");
    game.step(3 * game.stage().frameMs());  // a looping marker passes frame 1 again
  };
  // Which views hold which markers: every marker stands in one at least.
  std::map<std::string, std::vector<std::string>> where;
  MyVar::resetch();
  for (int f = 2; f <= views.frames; ++f) {
    show(views.labelOn(f));
    for (const auto& m : TakenMarker::members()) {
      std::vector<Clip*> found;
      find(scene.clip(), m.symbol, found);
      if (!found.empty()) where[m.symbol].push_back(views.labelOn(f));
    }
  }
  for (const auto& m : TakenMarker::members()) {
    ASSERT_FALSE(where[m.symbol].empty()) << m.symbol << " (" << m.item << ") stands in no view";
    for (const auto& view : where[m.symbol])
      for (bool taken : {true, false}) {
        MyVar::resetch();
        *he::item(m.item).taken = taken;
        show(view == "f38" ? "f4" : "f38");  // away first: a view shown again gets new clips
        show(view);
        std::vector<Clip*> found;
        find(scene.clip(), m.symbol, found);
        for (Clip* c : found) {
          EXPECT_EQ(c->visible(), !taken) << m.symbol << " in " << view << (taken ? ", taken" : ", not taken");
          if (m.stops) {
            EXPECT_FALSE(c->isPlaying()) << m.symbol;
          }
        }
      }
  }
  MyVar::resetch();
}

}  // namespace
}  // namespace he::testing
