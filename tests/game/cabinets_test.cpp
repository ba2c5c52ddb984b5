// Cabinets and their display copies, on the real content: the door counter and the input lock
// through an opening, a closing and a reopening; the item collected closes the cabinet for good;
// a taken item is not armed; the copies follow the counter silently.
#include <algorithm>

#include "objects/cabinets.h"
#include "state/items.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

struct Placed {
  const char* symbol;
  const char* view;
  const char* host;  // the clip that holds it on its frame 2, or nullptr
};
const Placed kPlaced[] = {
    {"Symbol25_471", "f7", nullptr},      {"Symbol34copy2_481", "f12", nullptr},
    {"Symbol43_493", "f16", nullptr},     {"Symbol53_505", "f21", nullptr},
    {"Symbol57_508", "f23", nullptr},     {"Symbol39copy_487", "f13", nullptr},
    {"Symbol47_499", "f18", nullptr},     {"Symbol67_356", "f25", "Symbol66_348"},
    {"Symbol67copy2_87", "f20", "Symbol66copy_79"}, {"Symbol70_540", "f28", nullptr},
    {"Symbol87_557", "f35", "Symbol86_550"},
};

class CabinetsTest : public InGameTest {
 protected:
  static const Placed& placed(const std::string& symbol) {
    for (const auto& p : kPlaced)
      if (symbol == p.symbol) return p;
    throw std::runtime_error("not placed: " + symbol);
  }
  // Shows the cabinet's view (and its host's frame 2) and returns the cabinet, set up.
  Clip* show(const Placed& p) {
    scene().showView("f1");
    scene().showView(p.view);
    frames(1);
    if (p.host) {
      Clip* h = findSymbol(scene().clip(), p.host);
      if (!h) return nullptr;
      if (h->currentFrame() != 2) {  // the diamond board stands there by itself once the set is done
        game.stage().deliver([h] { h->gotoAndStop(2); });
        frames(1);  // a frame for its set-up, as for a view
      }
    }
    return findSymbol(scene().clip(), p.symbol);
  }
  static bool armed(Clip* c, const char* child, const char* key) {
    Clip* a = c->child(child);
    return a && a->buttonMode() && a->has(EventType::Tap, key);
  }
  // Steps frame by frame until `c` rests on `rest`, checking the lock and the counter on the way:
  // locked on frames [from, rest-2], released at rest-1, the counter unchanged until `rest`.
  void playTo(Clip* c, const CabinetMember& m, int from, int rest, int counterBefore, bool lockExpected = true) {
    int guard = 0;
    while (c->currentFrame() != rest && guard++ < 40) {
      int f = c->currentFrame();
      if (f >= from) {
        EXPECT_EQ(scene().swipe, lockExpected && f <= rest - 2) << m.symbol << " frame " << f;
        EXPECT_EQ(*m.door, counterBefore) << m.symbol << " frame " << f;
      }
      frames(1);
    }
    ASSERT_EQ(c->currentFrame(), rest) << m.symbol;
    EXPECT_FALSE(scene().swipe) << m.symbol;
  }
};

// Every cabinet: opened by its own trigger, closed, reopened; the counter 0, 1, 2, 1.
TEST_F(CabinetsTest, TheCounterGoesOneTwoOneUnderTheLockWithDoorSounds) {
  ASSERT_EQ(cabinetMembers().size(), std::size(kPlaced));
  for (const CabinetMember& m : cabinetMembers()) {
    MyVar::resetch();
    const Placed& p = placed(m.symbol);
    Clip* c = show(p);
    ASSERT_NE(c, nullptr) << m.symbol;
    frames(3);
    EXPECT_EQ(c->currentFrame(), 1) << m.symbol << ": closed until its trigger";
    EXPECT_FALSE(armed(c, m.reopenArea, "openFun")) << m.symbol;
    int doors = sounds("door");

    if (m.trigger) {
      *const_cast<bool*>(m.trigger) = true;
      c = show(p);  // its set-up plays on from frame 1
    } else if (m.other == CabinetMember::Other::Cloth) {
      ASSERT_TRUE(armed(c, "cloth", "clothFun"));
      ASSERT_EQ(tap(*c->child("cloth")), "");
      frames(1);
    } else {
      game.stage().deliver([c] { c->gotoAndPlay(2); });  // as the scene's set check does
    }
    ASSERT_EQ(c->currentFrame(), 2) << m.symbol;
    EXPECT_TRUE(scene().swipe) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 1) << m.symbol;
    playTo(c, m, 2, m.openRest, 0);
    EXPECT_EQ(*m.door, 1) << m.symbol;
    EXPECT_EQ(c->frameLabel(), "open");
    ASSERT_TRUE(armed(c, m.closeArea, "closeFun")) << m.symbol;
    EXPECT_TRUE(c->child(m.item)->has(EventType::Tap, "collect")) << m.symbol;
    frames(5);
    EXPECT_EQ(c->currentFrame(), m.openRest) << m.symbol << ": rests open";

    ASSERT_EQ(tap(*c->child(m.closeArea)), "");
    frames(1);
    EXPECT_EQ(c->currentFrame(), m.openRest + 1) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 2) << m.symbol;
    playTo(c, m, m.openRest + 1, m.closedRest, 1);
    EXPECT_EQ(*m.door, 2) << m.symbol;
    ASSERT_TRUE(armed(c, m.reopenArea, "openFun")) << m.symbol;

    ASSERT_EQ(tap(*c->child(m.reopenArea)), "");
    EXPECT_EQ(c->currentFrame(), 2) << m.symbol;
    EXPECT_TRUE(scene().swipe) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 3) << m.symbol;
    playTo(c, m, 2, m.openRest, 2);
    EXPECT_EQ(*m.door, 1) << m.symbol;

    // Entered again: at rest at once, no sound, no lock.
    c = show(p);
    frames(1);
    EXPECT_EQ(c->currentFrame(), m.openRest) << m.symbol;
    EXPECT_FALSE(scene().swipe) << m.symbol;
    EXPECT_EQ(sounds("door"), doors + 3) << m.symbol;
  }
}

// A set's cabinet whose first opening is left in the one frame without the lock before its open
// rest (a swipe there) opens at the next showing: the set is done, and nothing else would open it.
TEST_F(CabinetsTest, AnOpeningLeftBeforeItsRestOpensAtTheNextShowing) {
  const std::pair<const char*, bool*> sets[] = {{"Symbol25_471", &MyVar::yballs},
                                                {"Symbol34copy2_481", &MyVar::gballs},
                                                {"Symbol43_493", &MyVar::rballs},
                                                {"Symbol53_505", &MyVar::key1},
                                                {"Symbol57_508", &MyVar::key2}};
  for (const auto& [symbol, set] : sets) {
    MyVar::resetch();
    const CabinetMember& m = *std::find_if(cabinetMembers().begin(), cabinetMembers().end(),
                                           [&](const CabinetMember& x) { return x.symbol == std::string(symbol); });
    Clip* c = show(placed(symbol));
    ASSERT_NE(c, nullptr) << symbol;
    *set = true;  // as the set check sets it, then plays the cabinet
    game.stage().deliver([c] { c->gotoAndPlay(2); });
    for (int guard = 0; c->currentFrame() != m.openRest - 1 && guard < 40; ++guard) frames(1);
    ASSERT_FALSE(scene().swipe) << symbol << ": free a frame before its rest";
    scene().showView("f1");
    frames(2);
    EXPECT_EQ(*m.door, 0) << symbol;
    c = show(placed(symbol));
    for (int guard = 0; c->currentFrame() != m.openRest && guard < 40; ++guard) frames(1);
    EXPECT_EQ(c->frameLabel(), "open") << symbol;
    EXPECT_EQ(*m.door, 1) << symbol;
  }
}

TEST_F(CabinetsTest, CollectingTheItemClosesTheCabinetForGood) {
  std::vector<std::string> strip;
  for (const CabinetMember& m : cabinetMembers()) {
    if (std::string(m.symbol) == "Symbol67copy2_87") continue;  // one item for both colour cabinets
    *m.door = 1;
    const Placed& p = placed(m.symbol);
    Clip* c = show(p);
    frames(1);
    ASSERT_NE(c, nullptr) << m.symbol;
    Clip* item = c->child(m.item);
    ASSERT_NE(item, nullptr) << m.symbol;
    double x = item->x(), y = item->y();
    ASSERT_EQ(tap(*item), "") << m.symbol;
    EXPECT_TRUE(*he::item(m.item).taken);
    ASSERT_TRUE(item->glow()) << m.symbol;
    EXPECT_EQ(item->glow()->blurX, 12);
    EXPECT_EQ(item->glow()->strength, 2);
    EXPECT_EQ(item->glow()->quality, 3);
    frames(9);
    EXPECT_DOUBLE_EQ(item->scaleX(), 1.5) << m.symbol;
    if (m.other == CabinetMember::Other::RedKeyMove) {
      EXPECT_EQ(item->x(), -22);
      EXPECT_EQ(item->y(), -6);
    } else {
      EXPECT_EQ(item->x(), x) << m.symbol;
      EXPECT_EQ(item->y(), y) << m.symbol;
    }
    int toStrip = 9 + static_cast<int>(m.pauseMs / game.stage().frameMs() + 0.5) + 9;
    frames(toStrip - 10);
    EXPECT_EQ(c->currentFrame(), m.openRest) << m.symbol << ": open until the icon is in the strip";
    frames(2);
    strip.push_back(he::item(m.item).icon());
    EXPECT_EQ(scene().stripNames(), strip) << m.symbol;
    playTo(c, m, m.openRest + 1, m.closedRest, 1);
    EXPECT_EQ(*m.door, 2) << m.symbol;
    EXPECT_FALSE(armed(c, m.reopenArea, "openFun")) << m.symbol;

    c = show(p);
    frames(3);
    EXPECT_EQ(c->frameLabel(), "close") << m.symbol;
    EXPECT_FALSE(armed(c, m.reopenArea, "openFun")) << m.symbol;
  }
}

TEST_F(CabinetsTest, ATakenItemIsNotArmed) {
  for (const CabinetMember& m : cabinetMembers()) {
    MyVar::resetch();
    *m.door = 1;
    *he::item(m.item).taken = true;
    Clip* c = show(placed(m.symbol));
    frames(1);
    ASSERT_NE(c, nullptr) << m.symbol;
    EXPECT_EQ(c->frameLabel(), "open") << m.symbol;
    EXPECT_FALSE(c->child(m.item)->has(EventType::Tap, "collect")) << m.symbol;
    EXPECT_FALSE(c->child(m.item)->buttonMode()) << m.symbol;
    EXPECT_TRUE(armed(c, m.closeArea, "closeFun")) << m.symbol;
  }
}

TEST_F(CabinetsTest, DisplayCopiesFollowTheCounterSilently) {
  for (const CabinetCopyMember& m : cabinetCopyMembers()) {
    const std::string symbol = m.symbol;
    const auto views = viewsPlacing(*scene().clip().symbol(), symbol);
    ASSERT_FALSE(views.empty()) << symbol << " stands in no view";
    const std::string& view = views[0];
    int doors = sounds("door");
    for (int counter : {0, 1, 2}) {
      MyVar::resetch();
      *m.door = counter;
      scene().showView("f4");
      scene().showView(view);
      frames(2);
      Clip* c = findSymbol(scene().clip(), symbol);
      ASSERT_NE(c, nullptr) << symbol;
      EXPECT_EQ(c->currentFrame(), counter == 0 ? 1 : counter == 1 ? m.openRest : m.closedRest) << symbol;
    }
    if (m.trigger) {
      MyVar::resetch();
      *const_cast<bool*>(m.trigger) = true;
      MyVar::vball2_Hitted = true;
      scene().showView("f4");
      scene().showView(view);
      frames(1);
      Clip* c = findSymbol(scene().clip(), symbol);
      ASSERT_NE(c, nullptr) << symbol;
      EXPECT_EQ(c->currentFrame(), 2) << symbol << ": opens by itself";
      for (int i = 0; i < 30 && c->currentFrame() != m.openRest; ++i) {
        EXPECT_FALSE(scene().swipe) << symbol;
        EXPECT_EQ(*m.door, 0) << symbol;
        frames(1);
      }
      EXPECT_EQ(c->currentFrame(), m.openRest) << symbol;
      EXPECT_EQ(*m.door, 1) << symbol;
      if (m.placedBalls) {
        EXPECT_FALSE(c->child("a1")->visible());
        EXPECT_TRUE(c->child("a2")->visible());
        EXPECT_FALSE(c->child("a3")->visible());
      }
    }
    EXPECT_EQ(sounds("door"), doors) << symbol;
    EXPECT_FALSE(scene().swipe) << symbol;
  }
}

}  // namespace
}  // namespace he::testing
