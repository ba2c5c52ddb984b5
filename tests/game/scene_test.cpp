// The room scene: swipes, the inventory strip, the clock, hotspots, pop-up returns, the HUD.
#include <sstream>

#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

class SceneTest : public InGameTest {
 protected:
  Clip* icon(const char* name) { return scene().icon(name); }
};

TEST_F(SceneTest, SwipesNeedMoreThanTheThresholdsAndStayInTheirBand) {
  struct Case {
    const char* from;
    int x1, y1, x2, y2;
    const char* to;
  } cases[] = {
      {"main", 500, 460, 349, 460, "f1"},    // finger left 151 px: the next wall to the right
      {"main", 500, 460, 350, 460, "main"},  // exactly 150 px is not a swipe
      {"main", 500, 460, 300, 361, "f1"},    // 99 px of drift is within the band
      {"main", 500, 460, 300, 360, "main"},  // exactly 100 px is not
      {"main", 300, 460, 500, 460, "main"},  // finger right in "main": no wall to the left
      {"f1", 300, 460, 500, 460, "main"},
      {"f2", 500, 460, 300, 460, "f3"},
      {"f3", 500, 460, 300, 460, "f3"},  // no wall right of "f3"
      {"f3", 300, 460, 451, 460, "f2"},
      {"f1", 400, 460, 400, 200, "f1"},    // upward swipe in a wall view: no down arrow
      {"f9", 250, 420, 250, 269, "main"},  // upward in a close-up: back to its wall
      {"f9", 250, 420, 250, 270, "f9"},    // exactly 150 px
      {"f9", 250, 420, 350, 200, "f9"},    // exactly 100 px of sideways drift
      {"f31", 250, 420, 349, 200, "f2"},
      {"f9", 250, 200, 250, 420, "f9"},    // downward: never
      {"f9", 500, 300, 200, 300, "f9"},    // sideways in a close-up: nothing
      {"f24", 500, 460, 300, 460, "f24"},  // pop-up: swipes do nothing
      {"f37", 400, 420, 400, 200, "f37"},
  };
  for (const auto& c : cases) {
    MyVar::cframe = 2;
    scene().showView(c.from);
    std::ostringstream s;
    s << "swipe " << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2 << "\n";
    EXPECT_EQ(game.run(s.str()), "");
    EXPECT_EQ(view(), c.to) << "from " << c.from << ": " << s.str();
  }
}

TEST_F(SceneTest, SwipesAreIgnoredWhileTheGameIsHeldLockedOrDragging) {
  const std::string left = "swipe 500 460 300 460\n";
  game.shell().Pause = true;
  EXPECT_EQ(game.run(left), "");
  EXPECT_EQ(view(), "main");
  game.shell().Pause = false;

  scene().DisabledFunc();
  scene().DisabledFunc();
  EXPECT_EQ(game.run(left), "");
  EXPECT_EQ(view(), "main");
  scene().EnabledFunc();  // one switch: a single release undoes any number of locks
  EXPECT_FALSE(scene().swipe);

  MyVar::IsClick = true;
  EXPECT_EQ(game.run(left), "");
  EXPECT_EQ(view(), "main");
  MyVar::IsClick = false;
  EXPECT_EQ(game.run(left), "");
  EXPECT_EQ(view(), "f1");
}

TEST_F(SceneTest, TheInputLockHoldsTapsButNotTheStageRelease) {
  scene().DisabledFunc();
  EXPECT_EQ(game.run("tapat 756 240\n"), "");  // the right arrow
  EXPECT_EQ(view(), "main");
  bool released = false;
  game.stage().on(EventType::PointerUp, game.stage().root(), "probe",
                  [&](Event&) { released = true; });
  EXPECT_EQ(game.run("tapat 756 240\n"), "");
  EXPECT_TRUE(released);
  scene().EnabledFunc();
  EXPECT_EQ(game.run("tap gameAll.games.rightbtn\nexpect view f1\nexpect sound Arrowsnd\n"), "");
}

// Positions of the strip's icons, left to right.
std::vector<double> xs(RoomScene& s) {
  std::vector<double> out;
  for (size_t k = 1; k < s.andInvArray.size(); ++k) out.push_back(s.andInvArray[k]->x());
  return out;
}

TEST_F(SceneTest, StripLayouts) {
  const char* names[] = {"Yball1", "Yball2", "Yball3", "Redkey",
                         "Gball1", "Gball2", "Gball3", "Bluekey"};
  size_t next = 0;
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Clip* ic = icon(names[next++]);
      ic->setVisible(true);
      scene().andInvFunc(ic);
    }
  };
  auto arrows = [&] {
    return std::vector<double>{game.stage().root().find("gameAll.games.Larrow")->alpha(),
                               game.stage().root().find("gameAll.games.Rarrow")->alpha()};
  };
  add(4);
  EXPECT_EQ(xs(scene()), (std::vector<double>{100, 200, 300, 400}));
  EXPECT_EQ(arrows(), (std::vector<double>{0.5, 0.5}));
  add(1);
  EXPECT_EQ(xs(scene()), (std::vector<double>{0, 100, 200, 300, 400}));
  EXPECT_EQ(arrows(), (std::vector<double>{1, 1}));
  for (size_t k = 1; k < scene().andInvArray.size(); ++k)
    EXPECT_EQ(scene().andInvArray[k]->y(), 30);

  // With five, removing any one leaves four at 100-400 and dims both arrows.
  scene().invSpliceFun(icon("Yball3"));
  EXPECT_EQ(xs(scene()), (std::vector<double>{100, 200, 300, 400}));
  EXPECT_EQ(scene().stripNames(),
            (std::vector<std::string>{"Yball1", "Yball2", "Redkey", "Gball1"}));
  EXPECT_EQ(arrows(), (std::vector<double>{0.5, 0.5}));

  // Six arranged from the right (-100..400): removing the first shifts the rest left ...
  add(2);
  EXPECT_EQ(xs(scene()), (std::vector<double>{-100, 0, 100, 200, 300, 400}));
  scene().invSpliceFun(icon("Yball1"));
  EXPECT_EQ(xs(scene()), (std::vector<double>{-100, 0, 100, 200, 300}));
  EXPECT_EQ(arrows(), (std::vector<double>{1, 1}));
  // ... and with six again, removing the last moves nothing: the slot at 400 stays empty.
  add(1);
  EXPECT_EQ(xs(scene()), (std::vector<double>{-100, 0, 100, 200, 300, 400}));
  scene().invSpliceFun(scene().andInvArray.back());
  EXPECT_EQ(xs(scene()), (std::vector<double>{-100, 0, 100, 200, 300}));
  EXPECT_EQ(game.run("press gameAll.games.Rarrow\nframes 5\nrelease\n"), "");
  EXPECT_EQ(xs(scene()),
            (std::vector<double>{-100, 0, 100, 200, 300}));  // the right arrow cannot scroll
}

TEST_F(SceneTest, RemovingAnIconThatIsNotInTheStrip) {
  const char* names[] = {"Yball1", "Yball2", "Yball3", "Redkey", "Gball1", "Gball2", "Gball3"};
  for (const char* n : names) scene().andInvFunc(icon(n));
  scene().invSpliceFun(icon("Key1"));  // seven: unchanged
  EXPECT_EQ(xs(scene()), (std::vector<double>{-200, -100, 0, 100, 200, 300, 400}));
  for (int i = 0; i < 4; ++i) scene().invSpliceFun(scene().andInvArray[1]);
  scene().invSpliceFun(icon("Key1"));  // three: arranged from the left
  EXPECT_EQ(xs(scene()), (std::vector<double>{100, 200, 300}));
}

TEST_F(SceneTest, ScrollingWhileAnArrowIsHeld) {
  const char* names[] = {"Yball1", "Yball2", "Yball3", "Redkey",
                         "Gball1", "Gball2", "Gball3", "Bluekey"};
  for (int i = 0; i < 7; ++i) scene().andInvFunc(icon(names[i]));
  scene().invArrangeFun();  // scrolled fully left: 100..700
  scene().andInvFunc(icon(names[7]));
  EXPECT_EQ(xs(scene()).front(), -300);
  EXPECT_EQ(xs(scene()).back(), 400);

  // Holding the left arrow from -300 takes 40 display frames, then snaps to the slots.
  EXPECT_EQ(game.run("press gameAll.games.Larrow\nframes 39\n"), "");
  EXPECT_EQ(xs(scene()).front(), 90);
  EXPECT_EQ(scene().invMoveNum, 1);
  EXPECT_EQ(game.run("frames 1\n"), "");
  EXPECT_EQ(xs(scene()), (std::vector<double>{100, 200, 300, 400, 500, 600, 700, 800}));
  EXPECT_EQ(scene().invMoveNum, 0);
  EXPECT_EQ(game.run("release\n"), "");

  // The right arrow, released halfway: the strip stops between slots.
  EXPECT_EQ(game.run("press gameAll.games.Rarrow\nframes 5\nrelease\nframes 5\n"), "");
  EXPECT_EQ(xs(scene()).front(), 50);
  EXPECT_EQ(scene().invMoveNum, 0);

  // With four or fewer icons an arrow does nothing.
  while (scene().andInvArray.size() > 4) scene().invSpliceFun(scene().andInvArray[1]);
  auto before = xs(scene());
  EXPECT_EQ(game.run("press gameAll.games.Larrow\nframes 10\nrelease\n"), "");
  EXPECT_EQ(xs(scene()), before);
}

TEST(Clock, Formats) {
  struct {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"},   {59, "00:59"},   {60, "01:00"},   {425, "07:05"},
               {600, "10:00"}, {5999, "99:59"}, {6000, "100:00"}};
  for (const auto& c : cases) EXPECT_EQ(RoomScene::clockText(c.seconds), c.text) << c.seconds;
}

TEST_F(SceneTest, TheClockCountsPlayAndHoldsWhileTheHelpMenuIsOpen) {
  MyVar::gcount = 424;
  // The next tick of the clock counts the 425th second.
  EXPECT_EQ(game.run("wait 1000\nexpect text gameAll.games.times 07:05\n"), "");
  int before = MyVar::gcount;
  EXPECT_EQ(game.run("tap gameAll.games.speedControl.helpBut\nwait 3000\nswipe 500 460 300 460\n"),
            "");
  EXPECT_EQ(MyVar::gcount, before);
  EXPECT_EQ(view(), "main");
  EXPECT_EQ(game.run("tap gameAll.games.HelpMc.clsBtn\nexpect visible gameAll.games.HelpMc "
                     "false\nwait 1000\n"),
            "");
  EXPECT_EQ(MyVar::gcount, before + 1);
  // Opening the menu again doubles nothing: one tap on its close button closes it.
  EXPECT_EQ(
      game.run("tap gameAll.games.speedControl.helpBut\ntap gameAll.games.speedControl.helpBut\n"
               "expect visible gameAll.games.HelpMc true\ntap gameAll.games.HelpMc.clsBtn\n"
               "expect visible gameAll.games.HelpMc false\nexpect field gameAll Pause false\n"),
      "");
}

struct HotspotCase {
  const char* spot;
  const char* wall;
  bool* flag;
  const char* opens;
};

TEST_F(SceneTest, HotspotsOpenTheirCloseUpWhileTheirFlagIsFalse) {
  const HotspotCase cases[] = {
      {"mc1", "main", &MyVar::gball1_Taken, "f9"},   {"mc2", "main", &MyVar::redarr1_Taken, "f12"},
      {"mc3", "main", &MyVar::rball1_Taken, "f13"},  {"mc4", "main", &MyVar::vball1_Taken, "f21"},
      {"mc5", "main", &MyVar::box1_Taken, "f23"},    {"mc7", "f1", &MyVar::yball1_Taken, "f4"},
      {"mc8", "f1", &MyVar::yball3_Taken, "f6"},     {"mc9", "f1", &MyVar::gball2_Taken, "f10"},
      {"mc10", "f1", &MyVar::gball3_Taken, "f11"},   {"mc11", "f1", &MyVar::rball2_Taken, "f14"},
      {"mc12", "f1", &MyVar::redarr2_Taken, "f16"},  {"mc13", "f1", &MyVar::key1_Taken, "f20"},
      {"mc14", "f1", &MyVar::vball3_Taken, "f25"},   {"mc15", "f2", &MyVar::redarr3_Taken, "f18"},
      {"mc16", "f2", &MyVar::diamond3_Taken, "f31"}, {"mc17", "f2", &MyVar::diamond4_Taken, "f32"},
      {"mc18", "f2", &MyVar::diamond5_Taken, "f33"}, {"mc19", "f2", &MyVar::diamond6_Taken, "f34"},
      {"mc20", "f2", &MyVar::redarr5_Taken, "f35"},  {"mc21", "f2", &MyVar::box2_Taken, "f36"},
      {"mc22", "f3", &MyVar::yball2_Taken, "f5"},    {"mc23", "f3", &MyVar::redkey_Taken, "f7"},
      {"mc24", "f3", &MyVar::diamond1_Taken, "f29"}, {"mc25", "f3", &MyVar::rball3_Taken, "f15"},
      {"mc26", "f3", &MyVar::txtEntr1, "f17"},       {"mc27", "f3", &MyVar::key2_Taken, "f22"},
      {"mc28", "f3", &MyVar::redarr4_Taken, "f27"},  {"mc29", "f3", &MyVar::bluekey_Taken, "f8"},
      {"mc30", "f3", &MyVar::diamond2_Taken, "f30"}, {"mc31", "f3", &MyVar::vball2_Taken, "f26"},
  };
  for (const auto& c : cases) {
    std::string tap = std::string("tap gameAll.games.") + c.spot + "\n";
    *c.flag = true;
    scene().showView(c.wall);
    EXPECT_EQ(game.run(tap), "");
    EXPECT_EQ(view(), c.wall) << c.spot << " with its flag set";
    *c.flag = false;
    scene().showView(c.wall);
    EXPECT_EQ(game.run(tap), "");
    EXPECT_EQ(view(), c.opens) << c.spot;
  }
  // mc6 is live in every state; mc28 chooses at the tap.
  MyVar::keys = false;
  scene().showView("main");
  EXPECT_EQ(game.run("tap gameAll.games.mc6\nexpect view f38\n"), "");
  MyVar::vballs = true;
  scene().showView("f3");
  EXPECT_EQ(game.run("tap gameAll.games.mc28\nexpect view f28\n"), "");
}

TEST_F(SceneTest, PopUpsReturnToTheViewTheyWereOpenedFrom) {
  struct {
    const char* from;
    const char* popup;
    bool* done;
    const char* icon;
  } cases[] = {{"f9", "f24", &MyVar::Check1, "Box1"},
               {"f3", "f24", &MyVar::Check1, "Box1"},
               {"f12", "f37", &MyVar::greenkey_Taken, "Box2"}};
  for (const auto& c : cases)
    for (bool done : {false, true}) {
      *c.done = done;
      scene().showView(c.from);
      MyVar::cframe = scene().clip().currentFrame();
      icon(c.icon)->setVisible(false);
      scene().showView(c.popup);
      EXPECT_EQ(game.run("tap gameAll.games.closebtn\nexpect sound Arrowsnd\n"), "");
      EXPECT_EQ(view(), c.from) << c.popup;
      EXPECT_EQ(icon(c.icon)->visible(), !done) << c.popup << (done ? " done" : " not done");
    }
}

TEST_F(SceneTest, AnArrowTappedTwiceBeforeTheViewChangesMovesOnce) {
  Clip* right = game.stage().root().find("gameAll.games.rightbtn");
  ASSERT_TRUE(right->has(EventType::Tap, "rightbtnFun"));
  scene().rightbtnFun();
  EXPECT_EQ(view(), "f1");
  EXPECT_TRUE(right->has(EventType::Tap, "rightbtnFun"));  // armed again by "f1"
  scene().showView("f3");
  EXPECT_FALSE(right->visible());
}

TEST_F(SceneTest, TheExitSequenceStartsWhenMainIsShownWithTheKeysIn) {
  MyVar::keys = true;
  scene().showView("f1");
  scene().showView("main");
  Clip* md1 = game.stage().root().find("gameAll.games.md.md1");
  ASSERT_NE(md1, nullptr);
  EXPECT_EQ(md1->currentFrame(), 2);
  EXPECT_FALSE(md1->isPlaying());
  Clip* md2 = md1->child("md2");
  ASSERT_NE(md2, nullptr);
  EXPECT_EQ(md2->currentFrame(), 2);
  EXPECT_TRUE(md2->isPlaying());
}

}  // namespace
}  // namespace he::testing
