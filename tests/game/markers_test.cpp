// Taken markers: in every view that holds one, a marker shows exactly while the item the content
// names it for is not taken.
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

// The item a marker shows, as the content names the marker where it places it: the item's name,
// alone or followed by "Mark" or "Marker" (`yball1Mark`, `gball1Marker`, `rball2`).
std::string itemNamed(const std::string& instance) {
  for (const char* suffix : {"Marker", "Mark"}) {
    const std::string s = suffix;
    if (instance.size() > s.size() && instance.ends_with(s))
      return instance.substr(0, instance.size() - s.size());
  }
  return instance;
}

// Every item but the green key (collected in a box window) has a marker, each marker shows the item
// the content names it for, and only the red ball's stops on its frame 1 (the others loop).
TEST(Markers, EachShowsExactlyWhileItsItemIsNotTaken) {
  GameFixture game;
  ASSERT_EQ(game.run(kIntoTheRoom), "");
  RoomScene& scene = GameFixture::must(game.scene(), "room scene");
  const SymbolDef& views = *scene.clip().symbol();
  auto show = [&](const std::string& view) {
    EXPECT_EQ(scene.showViewDirect(view), "");
    game.step(3 * game.stage().frameMs());  // a looping marker passes frame 1 again
  };
  // Which views hold which markers, and which item the content names each for.
  std::map<std::string, std::vector<std::string>> where;
  std::map<std::string, std::string> itemOf;
  MyVar::resetch();
  for (int f = 2; f <= views.frames; ++f) {
    show(views.labelOn(f));
    for (const auto& m : TakenMarker::members()) {
      std::vector<Clip*> found;
      find(scene.clip(), m.symbol, found);
      if (!found.empty()) where[m.symbol].push_back(views.labelOn(f));
      for (Clip* c : found) {
        const std::string named = itemNamed(c->name());
        EXPECT_TRUE(itemOf.emplace(m.symbol, named).first->second == named)
            << m.symbol << " is placed as " << itemOf[m.symbol] << " and as " << named;
      }
    }
  }
  std::vector<std::string> marked, expected;
  for (const auto& [symbol, item] : itemOf) marked.push_back(item);
  for (const Item& i : items())
    if (i.name != "greenkey") expected.emplace_back(i.name);
  std::ranges::sort(marked);
  std::ranges::sort(expected);
  EXPECT_EQ(marked, expected);

  for (const auto& m : TakenMarker::members()) {
    ASSERT_FALSE(where[m.symbol].empty()) << m.symbol << " stands in no view";
    const std::string& shows = itemOf[m.symbol];
    const bool stops = shows == "rball3";
    for (const auto& view : where[m.symbol])
      for (bool taken : {true, false}) {
        MyVar::resetch();
        *he::item(shows).taken = taken;
        show(view == "f38" ? "f4" : "f38");  // away first: a view shown again gets new clips
        show(view);
        std::vector<Clip*> found;
        find(scene.clip(), m.symbol, found);
        for (Clip* c : found) {
          EXPECT_EQ(c->visible(), !taken) << m.symbol << " (" << shows << ") in " << view
                                          << (taken ? ", taken" : ", not taken");
          EXPECT_EQ(c->isPlaying(), !stops) << m.symbol << " in " << view;
        }
      }
  }
  MyVar::resetch();
}

}  // namespace
}  // namespace he::testing
