// The picture keeping its shape: the walkthrough player's overlay and the pointer it is given go
// through the same transform as the picture, and the keyboard's rectangle (a field's bounds on
// the stage) too.
#include "app/root.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

TEST(Fit, TheOverlayAndTheKeyboardRectangleFollowThePictureThatKeepsItsShape) {
  GameFixture game;
  ASSERT_EQ(game.run(kIntoTheRoom + "resize 2400 1080\n"), "");
  game.root().setKeepShape(true);  // 2.25 times, 300 px of band at each side
  game.video_.finishLoading();
  game.video_.becomeReady();
  ASSERT_EQ(game.run("tap gameAll.games.speedControl.helpBut\ntap gameAll.games.HelpMc.wthrwMc\nframes 1\n"), "");
  ASSERT_TRUE(game.video_.shown);
  EXPECT_DOUBLE_EQ(game.video_.where.x, 300 + 75 * 2.25);
  EXPECT_DOUBLE_EQ(game.video_.where.y, 15 * 2.25);
  EXPECT_DOUBLE_EQ(game.video_.where.w, 650 * 2.25);
  EXPECT_DOUBLE_EQ(game.video_.where.h, 390 * 2.25);  // the picture; the controls below it
  // A tap at the overlay's middle reaches the player at the middle of its own 650 x 450.
  ASSERT_EQ(game.run("tapat 1200 540\n"), "");
  ASSERT_FALSE(game.video_.pointers.empty());
  EXPECT_DOUBLE_EQ(game.video_.pointers[0].x, 325);
  EXPECT_DOUBLE_EQ(game.video_.pointers[0].y, 225);
  ASSERT_EQ(game.run("key back\nview f17\n"), "");
  // The digit lock's first field, as the window asks the keyboard to stay clear of it.
  Clip* field = game.stage().root().find("gameAll.games.dlock.txt1");
  ASSERT_NE(field, nullptr);
  Rect local = field->bounds(field), onStage = field->bounds(nullptr);
  Point corner = field->localToGlobal({local.x, local.y});
  EXPECT_DOUBLE_EQ(onStage.x, corner.x);
  EXPECT_DOUBLE_EQ(onStage.w, local.w * 2.25);
  EXPECT_GE(onStage.x, 300);
  EXPECT_LE(onStage.x + onStage.w, 2100);
}

}  // namespace
}  // namespace he::testing
