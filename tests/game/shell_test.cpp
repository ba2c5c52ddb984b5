// The shell around the game: the congratulations screen, the replay, the store link, the back key
// over the walkthrough, the pause toggle and the world state's resets.
#include <set>

#include "app/volume_panel.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

class ShellTest : public ::testing::Test {
 protected:
  void toGame() {
    ASSERT_EQ(game.run(kIntoTheRoom), "");
    ASSERT_NE(game.scene(), nullptr);
  }
  RoomScene& scene() { return GameFixture::must(game.scene(), "room scene"); }
  GameFixture game;
};

TEST_F(ShellTest, FinishingTheGameShowsTheCongratulationsScreen) {
  toGame();
  scene().callCong();
  EXPECT_EQ(game.run("expect screen cong\n"), "");
  EXPECT_EQ(game.stage().listeners(EventType::TouchEnd), 0u);
  EXPECT_EQ(game.stage().listeners(EventType::EnterFrame), 0u);
  int seconds = MyVar::gcount;
  EXPECT_EQ(game.run("wait 2000\n"), "");
  EXPECT_EQ(MyVar::gcount, seconds);  // the old scene's clock is gone with it

  // The quit button reacts to a click and opens the exit dialog; continuing comes back here.
  EXPECT_EQ(game.run("tap gameAll.QuitBtn\nexpect visible gameAll.exitBg true\nexpect music stopped\n"
                     "tap gameAll.exitBg.conBtn\nexpect screen cong\nexpect music playing\n"), "");
  EXPECT_EQ(game.run("tap gameAll.logoMc\n"), "");
  ASSERT_EQ(game.urls_.opened.size(), 1u);
  EXPECT_EQ(game.urls_.opened[0], GameFixture::offline().storePage(GameFixture::offline().featuredStoreId));
  EXPECT_NE(game.urls_.opened[0].find("https://"), std::string::npos);
  EXPECT_NE(game.urls_.opened[0].find("/store/apps/details?id="), std::string::npos);
}

TEST_F(ShellTest, ReplayClearsTheWorldStateAndStartsAFreshGame) {
  toGame();
  MyVar::gcount = 300;
  MyVar::yball1_Taken = MyVar::keys = MyVar::Check1 = MyVar::txtEntr1 = MyVar::rod2_Move = true;
  MyVar::gballs_Door = 2;
  MyVar::cframe = 11;
  game.shell().walkLoaded = true;
  game.shell().soundVolume = 0.3;
  scene().callCong();
  EXPECT_EQ(game.run("tap gameAll.plyAgain\nexpect screen start\nexpect field gameAll walkLoaded false\n"), "");
  for (const auto& f : MyVar::fields()) {
    if (f.name == "cframe") continue;
    if (auto b = std::get_if<bool*>(&f.ref)) EXPECT_FALSE(**b) << f.name;
    else EXPECT_EQ(*std::get<int*>(f.ref), 0) << f.name;
  }
  EXPECT_EQ(MyVar::cframe, 11);                // cleared by neither reset, and never read before written
  EXPECT_EQ(game.shell().soundVolume, 0.3);    // the shell's own fields stay
  EXPECT_EQ(game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nexpect view main\nexpect text gameAll.games.times 00:00\n"
                     "wait 1000\nexpect text gameAll.games.times 00:01\nexpect strip\n"), "");
}

TEST(WorldState, ResetchLeavesTheClockAndTheDrag) {
  MyVar::gcount = 77;
  MyVar::IsClick = true;
  MyVar::vballs = MyVar::box2_Hitted = true;
  MyVar::clothDraw = 1;
  MyVar::resetch();
  EXPECT_EQ(MyVar::gcount, 77);
  EXPECT_TRUE(MyVar::IsClick);
  EXPECT_FALSE(MyVar::vballs || MyVar::box2_Hitted);
  EXPECT_EQ(MyVar::clothDraw, 0);
  // Every field has its own name.
  std::set<std::string_view> names;
  for (const auto& f : MyVar::fields()) EXPECT_TRUE(names.insert(f.name).second) << f.name;
  EXPECT_EQ(names.size(), 30u * 2 + 21 + 10 + 3);
  MyVar::gcount = 0;
  MyVar::IsClick = false;
}

TEST_F(ShellTest, BackClosesAnOpenWalkthroughInsteadOfOpeningTheDialog) {
  toGame();
  Clip* panel = game.stage().root().find("gameAll.games.wthrough1");
  ASSERT_NE(panel, nullptr);
  panel->setVisible(true);
  game.root().wthrw = true;
  game.shell().Pause = game.shell().gameDisable = true;
  game.shell().pauseSoundStop();
  EXPECT_EQ(game.run("key back\nexpect visible gameAll.exitBg false\nexpect visible gameAll.games.wthrough1 false\n"
                     "expect field . wthrw false\nexpect field gameAll Pause false\nexpect field gameAll gameDisable false\n"
                     "expect music playing\nswipe 500 460 300 460\nexpect view f1\n"), "");
  // The panel's player had not come up yet: nothing to release, nothing cued.
  EXPECT_EQ(game.video_.destroys, 0);
  EXPECT_TRUE(game.video_.cues.empty());
  EXPECT_FALSE(game.life_.exited);
}

TEST_F(ShellTest, ThePauseToggleHoldsAndReleasesTheGame) {
  toGame();
  scene().pauseit();
  EXPECT_EQ(game.run("expect visible gameAll.games.pausemc true\nexpect field gameAll Pause true\n"
                     "expect field gameAll gameDisable true\nexpect music stopped\n"), "");
  int seconds = MyVar::gcount;
  EXPECT_EQ(game.run("wait 3000\n"), "");
  EXPECT_EQ(MyVar::gcount, seconds);
  scene().pauseit();
  EXPECT_EQ(game.run("expect visible gameAll.games.pausemc false\nexpect field gameAll Pause false\nexpect music playing\n"
                     "wait 990\n"), "");
  EXPECT_EQ(MyVar::gcount, seconds);  // the next tick comes a full period after the restart
  EXPECT_EQ(game.run("wait 20\n"), "");
  EXPECT_EQ(MyVar::gcount, seconds + 1);
}

TEST_F(ShellTest, EffectsPlayAtTheirOwnVolumeAndFollowTheSlider) {
  toGame();
  game.shell().soundVolume = 0;
  game.shell().setCurVolume();
  scene().playSound("collect");
  const auto* e = game.sound_.find(game.shell().scm);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, "collect");
  EXPECT_EQ(e->volume, 0.5);
  EXPECT_EQ(e->loops, 0);
  // Moving the effects slider changes the effect still playing, at once.
  EXPECT_EQ(game.run("tap gameAll.games.speedControl.helpBut\ntap gameAll.games.HelpMc.musicMc\n"
                     "press gameAll.soundMc.sound_mc.slider_mc\nmove 0 0\nframes 1\n"), "");
  EXPECT_EQ(game.sound_.find(game.shell().scm)->volume, 0);
  EXPECT_EQ(game.run("release\n"), "");
  // A third of the usable width reads 33.
  EXPECT_EQ(VolumePanel::label(1.0 / 3), "33");
  EXPECT_EQ(VolumePanel::label(0.005), "1");  // halves round up
  EXPECT_EQ(VolumePanel::label(0.004999), "0");
  // Stopping all sounds cuts effects too.
  game.shell().pauseSoundStop();
  EXPECT_FALSE(game.sound_.playing(game.shell().scm));
}

TEST_F(ShellTest, AStartOfTheLoopWhileItPlaysRestartsTheOneLoop) {
  // Deactivate and activate under the exit dialog, then continue: the loop starts twice.
  EXPECT_EQ(game.run("key back\ndeactivate\nactivate\ntap gameAll.exitBg.conBtn\n"), "");
  int playing = 0;
  for (const auto& e : game.sound_.log())
    if (e.id == "bg" && !e.stopped) ++playing;
  EXPECT_EQ(playing, 1);
  EXPECT_EQ(game.sound_.find(game.shell().sc)->loops, 2147483647);
}

}  // namespace
}  // namespace he::testing
