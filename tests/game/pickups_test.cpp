// Pickup clips and the collect sequence, on the real content: set-up by the taken flag, the
// sequence's timing and lock, pose frames, absolute growth, the pillow, and a sequence whose view
// goes before it ends.
#include <algorithm>

#include "objects/pickups.h"
#include "state/items.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// The plain pickups as the house's design lists them, written here from the design and not from
// the game's table, so that a wrong row there fails: the item each holds, the close-up it lies in,
// the growth target of its collect sequence and the frame it stands on from the tap (0: none).
// Every one pauses 100 ms between growing and fading.
struct Designed {
  const char* symbol;
  const char* item;
  const char* closeUp;
  double scale;
  int poseFrame;
};
const Designed kDesigned[] = {
    {"Symbol19_465", "yball1", "f4", 1.2, 0},    {"Symbol17copy2_466", "yball2", "f5", 1.2, 0},
    {"Symbol129_467", "yball3", "f6", 1.2, 0},   {"Symbol31_477", "gball1", "f9", 1.2, 0},
    {"Symbol32_478", "gball2", "f10", 1.2, 0},   {"Symbol33_479", "gball3", "f11", 1.2, 0},
    {"Symbol30_476", "bluekey", "f8", 1.2, 0},   {"Symbol42_492", "rball3", "f15", 1.2, 0},
    {"Symbol52_504", "key1", "f20", 1.2, 0},     {"Symbol69_533", "vball2", "f26", 1.2, 0},
    {"Symbol56_507", "key2", "f22", 1, 2},       {"Symbol13_542", "diamond1", "f29", 1.2, 0},
    {"Symbol78_543", "diamond2", "f30", 1.2, 0}, {"Symbol79_544", "diamond3", "f31", 1.2, 0},
    {"Symbol80_546", "diamond4", "f32", 1.2, 0}, {"Symbol3copy9_547", "diamond5", "f33", 1.2, 0},
    {"Symbol82_548", "diamond6", "f34", 1.2, 0}, {"Symbol89_558", "box2", "f36", 1, 2},
};

class PickupsTest : public InGameTest {
 protected:
  // The pickup clip of `symbol` in the view on screen.
  Clip* pickup(const std::string& symbol) {
    for (const auto& c : scene().clip().children())
      if (c->symbol() && c->symbol()->name == symbol) return c.get();
    return nullptr;
  }
  // The close-up where the content places a member: one view, and not a wall.
  std::string viewOf(const std::string& symbol) {
    auto views = viewsPlacing(*scene().clip().symbol(), symbol);
    if (views.size() != 1) throw std::runtime_error(symbol + " is not in one view");
    return views[0];
  }
};

// Every pickup the design lists is placed where it says, and armed there: none is missing from
// the game's table, and the game binds no other.
TEST_F(PickupsTest, EveryPlainMemberIsPlacedInItsCloseUp) {
  EXPECT_EQ(pickupMembers().size(), std::size(kDesigned));
  for (const Designed& m : kDesigned) {
    const std::string view = viewOf(m.symbol);
    EXPECT_EQ(view, m.closeUp) << m.symbol;
    EXPECT_EQ(RoomScene::kindOf(view), RoomScene::ViewKind::Closeup) << m.symbol;
    scene().showView(view);
    frames(1);
    Clip* c = pickup(m.symbol);
    ASSERT_NE(c, nullptr) << m.symbol << " in " << view;
    Clip* item = c->child(m.item);
    ASSERT_NE(item, nullptr) << m.symbol;
    EXPECT_TRUE(item->visible()) << m.symbol;
    EXPECT_TRUE(item->buttonMode()) << m.symbol;
    EXPECT_TRUE(item->has(EventType::Tap, "collect")) << m.symbol;
    EXPECT_EQ(c->currentFrame(), 1) << m.symbol;
  }
}

TEST_F(PickupsTest, ATakenItemIsHiddenAndItsPlaceDoesNothing) {
  for (const Designed& m : kDesigned) {
    const std::string view = m.closeUp;
    *he::item(m.item).taken = true;
    scene().showView(view);
    frames(1);
    Clip* c = pickup(m.symbol);
    ASSERT_NE(c, nullptr) << m.symbol;
    Clip* item = c->child(m.item);
    ASSERT_NE(item, nullptr) << m.symbol;
    EXPECT_FALSE(item->visible()) << m.symbol;
    EXPECT_FALSE(item->has(EventType::Tap, "collect")) << m.symbol;
    Point at = item->localToGlobal({0, 0});
    EXPECT_EQ(game.run("tapat " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)) + "\nwait 1000\n"), "");
    EXPECT_EQ(sounds("collect"), 0) << m.symbol;
    EXPECT_TRUE(scene().stripNames().empty()) << m.symbol;
    EXPECT_EQ(scene().clip().frameLabel(), view) << m.symbol;
  }
}

// Each member in turn, in one game: the icons line up in the order of collection.
TEST_F(PickupsTest, TheSequenceRecordsAtTheTapAndJoinsTheStripAfterItsPause) {
  std::vector<std::string> strip;
  for (const Designed& m : kDesigned) {
    scene().showView(m.closeUp);
    frames(1);
    Clip* c = pickup(m.symbol);
    ASSERT_NE(c, nullptr);
    Clip* item = c->child(m.item);
    ASSERT_NE(item, nullptr);
    Clip* icon = scene().icon(he::item(m.item).icon());
    ASSERT_NE(icon, nullptr);
    const int before = sounds("collect");

    ASSERT_EQ(tap(*item), "") << m.symbol;
    EXPECT_TRUE(*he::item(m.item).taken) << m.symbol;
    EXPECT_EQ(sounds("collect"), before + 1) << m.symbol;
    EXPECT_TRUE(scene().swipe) << m.symbol << ": the lock is taken";
    EXPECT_FALSE(item->has(EventType::Tap, "collect")) << m.symbol;
    ASSERT_TRUE(item->glow()) << m.symbol;
    EXPECT_EQ(item->glow()->blurX, 7);
    EXPECT_EQ(item->glow()->strength, 5);
    EXPECT_EQ(c->childIndex(item), static_cast<int>(c->children().size()) - 1) << m.symbol;
    EXPECT_EQ(c->currentFrame(), m.poseFrame ? m.poseFrame : 1) << m.symbol;
    EXPECT_EQ(c->child(m.item), item) << m.symbol << ": the pose frame keeps the instance";
    double x = item->x(), y = item->y();

    frames(3);
    tap(*item);  // a second tap while the sequence runs
    frames(6);   // 300 ms: grown
    EXPECT_DOUBLE_EQ(item->scaleX(), m.scale) << m.symbol;
    EXPECT_DOUBLE_EQ(item->scaleY(), m.scale) << m.symbol;
    EXPECT_EQ(item->x(), x);
    EXPECT_EQ(item->y(), y);
    EXPECT_EQ(item->alpha(), 1) << m.symbol << ": still pausing";

    frames(11);  // 667 ms from the tap
    EXPECT_EQ(scene().stripNames(), strip) << m.symbol;
    EXPECT_FALSE(icon->visible()) << m.symbol;
    EXPECT_TRUE(scene().swipe) << m.symbol;
    EXPECT_LT(item->alpha(), 0.3) << m.symbol;

    frames(1);  // 700 ms
    strip.push_back(he::item(m.item).icon());
    EXPECT_EQ(scene().stripNames(), strip) << m.symbol;
    EXPECT_TRUE(icon->visible()) << m.symbol;
    EXPECT_FALSE(item->visible()) << m.symbol;
    EXPECT_FALSE(scene().swipe) << m.symbol << ": the lock is released";
    frames(30);
    EXPECT_EQ(scene().stripNames(), strip) << m.symbol << ": one icon for two taps";
    EXPECT_EQ(sounds("collect"), before + 1) << m.symbol;
  }
}

TEST_F(PickupsTest, GrowthTargetsAnAbsoluteScale) {
  scene().showView("f4");
  frames(1);
  Clip* item = pickup("Symbol19_465")->child("yball1");
  item->setScaleX(0.5);
  item->setScaleY(0.5);
  ASSERT_EQ(tap(*item), "");
  frames(4);
  EXPECT_NEAR(item->scaleX(), 0.5 + 0.7 * 4 / 9, 1e-9);  // on its way from 0.5 to 1.2, past 0.6
  frames(5);
  EXPECT_DOUBLE_EQ(item->scaleX(), 1.2);
  EXPECT_DOUBLE_EQ(item->scaleY(), 1.2);
}

// However far the sequence has come when the view goes, it ends: lock off, icon shown, in the strip.
TEST_F(PickupsTest, ASequenceWhoseViewGoesStillPutsTheIconInTheStrip) {
  for (int leaveAfter : {0, 5, 10, 15}) {  // frames: growing, grown, pausing, fading
    MyVar::yball1_Taken = false;
    for (Clip* ic : std::vector<Clip*>(scene().andInvArray.begin() + 1, scene().andInvArray.end()))
      scene().invSpliceFun(ic);
    scene().showView("f4");
    frames(1);
    Clip* item = pickup("Symbol19_465")->child("yball1");
    ASSERT_EQ(tap(*item), "");
    frames(leaveAfter);
    scene().showView("f1");
    EXPECT_EQ(pickup("Symbol19_465"), nullptr);
    frames(21 - leaveAfter);
    EXPECT_EQ(scene().stripNames(), std::vector<std::string>{"Yball1"}) << leaveAfter;
    EXPECT_TRUE(scene().icon("Yball1")->visible()) << leaveAfter;
    EXPECT_FALSE(scene().swipe) << leaveAfter;
    EXPECT_TRUE(MyVar::yball1_Taken);
  }
}

TEST_F(PickupsTest, ThePillowMovesUnderTheLockThenItsBallIsCollected) {
  scene().showView("f14");
  frames(1);
  Clip* c = pickup("Symbol40_491");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->totalFrames(), 23);
  EXPECT_EQ(c->currentFrame(), 1);
  Clip* ball = c->child("rball2");
  ASSERT_NE(ball, nullptr);
  EXPECT_FALSE(ball->has(EventType::Tap, "collect")) << "the ball is covered";
  frames(15);
  EXPECT_EQ(c->currentFrame(), 1) << "the pickup rests until tapped";

  ASSERT_EQ(tap(*c->child("pillow")), "");
  EXPECT_TRUE(MyVar::pillowMove);
  EXPECT_EQ(sounds("collect"), 0) << "moving the pillow is silent";
  EXPECT_EQ(c->currentFrame(), 2);
  EXPECT_FALSE(c->child("pillow")->has(EventType::Tap, "pillowFun"));
  frames(19);
  EXPECT_EQ(c->currentFrame(), 21);
  EXPECT_TRUE(scene().swipe) << "locked while the pillow moves";
  frames(1);
  EXPECT_EQ(c->currentFrame(), 22);
  EXPECT_FALSE(scene().swipe) << "released on frame 22";
  frames(1);
  EXPECT_EQ(c->frameLabel(), "end");
  frames(15);
  EXPECT_EQ(c->frameLabel(), "end") << "it stops there";
  ASSERT_EQ(c->child("rball2"), ball) << "the ball stays the same instance throughout";
  EXPECT_TRUE(ball->has(EventType::Tap, "collect"));

  // Left and entered again: the moved pillow at once, no lock, the ball still there.
  scene().showView("f1");
  scene().showView("f14");
  frames(1);
  c = pickup("Symbol40_491");
  EXPECT_EQ(c->frameLabel(), "end");
  EXPECT_FALSE(scene().swipe);
  ball = c->child("rball2");
  EXPECT_TRUE(ball->visible());
  ASSERT_TRUE(ball->has(EventType::Tap, "collect"));

  ASSERT_EQ(tap(*ball), "");
  EXPECT_TRUE(MyVar::rball2_Taken);
  EXPECT_EQ(sounds("collect"), 1);
  frames(9);
  EXPECT_DOUBLE_EQ(ball->scaleX(), 1.3);
  frames(14);  // 767 ms: the longer pause is not over
  EXPECT_TRUE(scene().stripNames().empty());
  frames(1);   // 800 ms
  EXPECT_EQ(scene().stripNames(), std::vector<std::string>{"Rball2"});
  EXPECT_FALSE(scene().swipe);

  scene().showView("f1");
  scene().showView("f14");
  frames(1);
  c = pickup("Symbol40_491");
  EXPECT_EQ(c->frameLabel(), "end");
  EXPECT_FALSE(c->child("rball2")->visible());
  EXPECT_FALSE(c->child("rball2")->has(EventType::Tap, "collect"));
}

// A pack whose pillow lacks its "end" label: the span the input lock would cover has no end, so
// the pickup takes no lock at all (and says why once), rather than one that never comes free.
TEST(PickupsPack, APillowWithoutItsEndLabelNeverLocksTheRoom) {
  PackCopy pack("pillow_end");
  pack.edit("scene/views/f14.xml", "<label frame=\"23\" name=\"end\"/>", "");
  GameFixture game(GameFixture::offline(), nullptr, GamePack{pack.dir(), {}});
  ASSERT_EQ(game.run(kIntoTheRoom + "view f14\n"
                                    "tap gameAll.games.pillowPickup.pillow\nwait 500\n"),
            "");
  ASSERT_NE(game.scene(), nullptr);
  EXPECT_FALSE(game.scene()->swipe) << "the room is locked";
  const auto faults = game.stage().faults();
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults.back().find("input lock"), std::string::npos) << faults.back();
}

}  // namespace
}  // namespace he::testing
