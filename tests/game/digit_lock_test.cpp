// The digit lock and its clue, on the real content in the close-up "f17": where the focus goes
// after each edit, what a field accepts, which combinations open the lock, and the cloth that
// uncovers the clue.
#include "objects/digit_lock.h"

#include <algorithm>
#include <functional>

#include "platform/text_field.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

// Index i stands for field i + 1 throughout: field(0) and tapField(0) both mean txt1.
const char* const kFields[] = {"txt1", "txt2", "txt3", "txt4"};

// Puts the game in the close-up before each test. Tests act through scripts or straight on the
// stage, then compare texts(), focus(), view() and the sound counts. The lock's progress is held
// in the static flags of MyVar, which outlast a change of view, while typed digits do not.
class DigitLockTest : public InGameTest {
 protected:
  void SetUp() override {
    InGameTest::SetUp();
    show();
  }

 public:  // for the actions of the tables
  using InGameTest::game;
  // Going by way of "f3" makes each call a new showing, even when "f17" is already up.
  void show() {
    scene().showView("f3");
    scene().showView("f17");
    frames(1);
  }
  Clip& field(int i) {
    return GameFixture::must(at(std::string("dlock.") + kFields[i]), kFields[i]);
  }
  // There are always three commas, so an empty lock reads ",,," and a lone 4 in the second field
  // ",4,,".
  std::string texts() {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (i ? "," : "") + field(i).text()->text();
    return s;
  }
  std::string focus() {
    Clip* f = game.stage().focus();
    return f ? f->name() : "none";
  }
  // Returns what the script run reports, which is empty when the tap went through.
  std::string tapField(int i) {
    return game.run(std::string("tap gameAll.games.dlock.") + kFields[i] + "\n");
  }
  // At 30 frames a second the wait of 400 ms is 12 frames, enough for the cloth to go from frame 1
  // to frame 10, where the flag is set. A failed ASSERT here leaves only this helper, and the
  // calling test goes on.
  void uncoverClue() {
    ASSERT_EQ(game.run("tap gameAll.games.clue.clMve\nwait 400\nexpect flag numClue1 true\n"), "");
  }
};

// Each case: the focus given to a field, then the fields' texts set by code (as if typed before),
// one action, and the texts, the focus and the "type" sounds that follow.
TEST_F(DigitLockTest, TheFocusMovesToTheNextEmptyFieldAndAFocusedFieldIsEmptied) {
  using Act = std::function<void(DigitLockTest&)>;
  // Hands the whole string over in one call, so a longer one acts as a paste and not as separate
  // key presses.
  auto type = [](const char* s) -> Act {
    return [s](DigitLockTest& t) { t.game.stage().textInput(s); };
  };
  Act backspace = [](DigitLockTest& t) { t.game.stage().keyDown(Key::Backspace); };
  Act tab = [](DigitLockTest& t) { t.game.stage().keyDown(Key::Tab); };
  auto tapIt = [](int i) -> Act { return [i](DigitLockTest& t) { EXPECT_EQ(t.tapField(i), ""); }; };
  struct Case {
    const char* what;
    int focused;         // index of the field given the focus first
    const char* before;  // the four texts, set after the focus
    Act act;
    const char* after;
    const char* focus;
    int typeSounds;
  } cases[] = {
      {"left to right: the first", 0, ",,,", type("3"), "3,,,", "txt2", 1},
      {"left to right: the second", 1, "3,,,", type("8"), "3,8,,", "txt3", 1},
      {"left to right: the last takes the focus from all", 3, "3,8,5,", type("1"), "3,8,5,1",
       "none", 1},
      {"the next empty field after it, not before", 1, ",,,", type("4"), ",4,,", "txt3", 1},
      {"none after it: the first empty from the start", 2, ",,,4", type("2"), ",,2,4", "txt1", 1},
      {"the last field, an empty one before it", 3, "1,,3,", type("7"), "1,,3,7", "txt2", 1},
      {"deleting a digit keeps the focus there", 1, "1,2,,", backspace, "1,,,", "txt2", 1},
      {"Backspace on an empty field is no change", 1, "1,,,", backspace, "1,,,", "txt2", 0},
      {"tapping a filled field empties it, silently", 3, "1,2,3,", tapIt(2), "1,2,,", "txt3", 0},
      {"Tab moves on and empties the next field", 1, "1,,3,", tab, "1,,,", "txt3", 0},
      {"Tab past the last field wraps to the first", 3, "1,2,3,", tab, ",2,3,", "txt1", 0},
      {"a letter is refused", 0, ",,,", type("a"), ",,,", "txt1", 0},
      {"symbols and a space are refused", 0, ",,,", type("#- +."), ",,,", "txt1", 0},
      {"a non-ASCII digit-like letter is refused", 0, ",,,", type("\xd9\xa3"), ",,,", "txt1", 0},
      {"a paste keeps its first digit only", 0, ",,,",
       type("x38\xc3\xa9"
            "51"),
       "3,,,", "txt2", 1},
      {"a full field takes nothing more", 2, ",,9,", type("4"), ",,9,", "txt3", 0},
  };
  for (const Case& c : cases) {
    show();
    // The focus comes before the texts because a field that gains the focus is emptied. The other
    // way round, "1,2,," with the focus on txt2 would start as "1,,,".
    game.stage().setFocus(&field(c.focused));
    // Cuts one text off at each comma: "3,8,5," gives 3, 8 and 5, and the rest is then empty, so
    // the fourth field is cleared.
    std::string b = c.before;
    for (int i = 0; i < 4; ++i) {
      size_t comma = b.find(',');
      field(i).text()->setText(b.substr(0, comma));
      b = comma == std::string::npos ? "" : b.substr(comma + 1);
    }
    // Counted after the setup, so that only sounds of the action itself make the difference.
    int before = sounds("type");
    c.act(*this);
    EXPECT_EQ(texts(), c.after) << c.what;
    EXPECT_EQ(focus(), c.focus) << c.what;
    EXPECT_EQ(sounds("type") - before, c.typeSounds) << c.what;
    // The clue is covered in all these cases, so even 3,8,5,1 leaves the lock shut.
    EXPECT_FALSE(MyVar::txtEntr1) << c.what;
  }
}

TEST_F(DigitLockTest, ShowingTheLockStartsWithTheFocusOnTheFirstEmptyField) {
  // No tap is needed: the showing has put the focus on txt1, so the 3 goes there and the 8 into
  // txt2.
  ASSERT_EQ(game.run("type 38\nexpect text gameAll.games.dlock.txt2 8\n"), "");
  show();
  EXPECT_EQ(texts(), ",,,") << "what was typed is not kept";
  EXPECT_EQ(focus(), "txt1");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(field(i).text()->tabIndex(), i + 1);
}

// Each case: whether the clue is uncovered, then fields tapped and typed, in order.
TEST_F(DigitLockTest, TheRightDigitsOpenTheLockOnlyWithTheClueUncovered) {
  struct Case {
    const char* what;
    bool clue;
    const char* keys;  // field digit pairs: "13" types 3 into txt1 (tapping it first)
    bool opens;
  } cases[] = {
      {"left to right", true, "13283541", true},
      {"in any order", true, "41352813", true},
      {"one digit wrong", true, "13283542", false},
      {"digits of the wrong fields", true, "11253841", false},
      {"the right digits, the clue covered", false, "13283541", false},
  };
  for (const Case& c : cases) {
    // The flags outlast a case. Without the reset, the lock opened by the first row would show
    // "f19" at once in the next, and the clue would already be uncovered in the last.
    MyVar::resetch();
    show();
    if (c.clue) uncoverClue();
    int fixes = sounds("puzzle fix");
    // Takes two characters at a time: "41" taps index '4' - '1' = 3, which is txt4, and types 1.
    // The tap also sets the focus, so the order of the pairs is free.
    for (const char* k = c.keys; *k; k += 2) {
      ASSERT_EQ(tapField(k[0] - '1'), "") << c.what;
      game.stage().textInput(std::string(1, k[1]));
    }
    EXPECT_EQ(MyVar::txtEntr1, c.opens) << c.what;
    EXPECT_EQ(sounds("puzzle fix") - fixes, c.opens ? 1 : 0) << c.what;
    frames(14);  // just under 500 ms
    EXPECT_EQ(view(), "f17") << c.what;
    // The fifteenth frame completes the 500 ms, when an opened lock gives way to "f19".
    frames(1);
    EXPECT_EQ(view(), c.opens ? "f19" : "f17") << c.what;
    // Seven characters are four digits and three commas, so no field was emptied.
    if (!c.opens) {
      EXPECT_EQ(texts().size(), 7u) << c.what << ": the digits stay as typed";
    }
  }
}

TEST_F(DigitLockTest, UncoveringTheClueAfterTheDigitsNeedsOneFieldRetyped) {
  ASSERT_EQ(game.run("type 3851\n"), "");
  EXPECT_FALSE(MyVar::txtEntr1);
  uncoverClue();
  EXPECT_FALSE(MyVar::txtEntr1) << "no test without a change";
  // The tap empties txt3, and typing its 5 again is the change that gets the digits tested, now
  // with the clue uncovered.
  ASSERT_EQ(tapField(2), "");
  game.stage().textInput("5");
  EXPECT_TRUE(MyVar::txtEntr1);
}

TEST_F(DigitLockTest, AnOpenedLockIsFrozenAndShowsItsViewAtOnceAfterwards) {
  uncoverClue();
  ASSERT_EQ(game.run("tap gameAll.games.dlock.txt1\ntype 3851\n"), "");
  ASSERT_TRUE(MyVar::txtEntr1);
  EXPECT_EQ(focus(), "none");
  // Counted after the four digits were typed, so that any sound from the taps and keys below would
  // show.
  int types = sounds("type");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tapField(i), "");
    EXPECT_EQ(focus(), "none") << kFields[i] << " takes no focus";
  }
  game.stage().keyDown(Key::Tab);
  EXPECT_EQ(focus(), "none");
  game.stage().textInput("9");
  game.stage().keyDown(Key::Backspace);
  EXPECT_EQ(texts(), "3,8,5,1") << "the digits stay shown";
  EXPECT_EQ(sounds("type"), types);
  frames(15);
  ASSERT_EQ(view(), "f19");
  EXPECT_EQ(sounds("puzzle fix"), 1) << "one opening only";

  // Counts sounds of every kind, so the second showing has to be silent altogether, not just free
  // of the opening sound.
  int all = static_cast<int>(game.sound_.played());
  show();
  EXPECT_EQ(view(), "f19");
  EXPECT_EQ(static_cast<int>(game.sound_.played()), all) << "no sound";
}

// The change to "f19" is still due when the player goes back to "f3". Waiting 600 ms goes past the
// 500 ms delay, and the view must not move; the lock counts as opened all the same.
TEST_F(DigitLockTest, LeavingTheCloseUpBeforeTheDelayStaysWhereThePlayerWent) {
  uncoverClue();
  ASSERT_EQ(game.run("tap gameAll.games.dlock.txt1\ntype 3851\ntap gameAll.games.downbtn\nexpect "
                     "view f3\nwait 600\nexpect view f3\n"),
            "");
  EXPECT_TRUE(MyVar::txtEntr1);
}

TEST_F(DigitLockTest, TheClothMovesUnderTheInputLockAndUncoversTheClueAtItsEnd) {
  Clip* clue = at("clue");
  ASSERT_NE(clue, nullptr);
  EXPECT_EQ(clue->currentFrame(), 1);
  size_t heard = game.sound_.played();
  ASSERT_EQ(game.run("tap gameAll.games.clue.clMve\n"), "");
  EXPECT_TRUE(MyVar::clothMove) << "at the tap";
  EXPECT_FALSE(MyVar::numClue1);
  // Stops the loop after 20 rounds if the cloth stands still; the check for the label "end" then
  // fails instead of the test hanging.
  int guard = 0;
  while (clue->currentFrame() < 10 && guard++ < 20) {
    frames(1);
    int f = clue->currentFrame();
    // The input lock holds from frame 2 to frame 8 and is off again at 9, one frame before the
    // clue counts as uncovered at 10.
    EXPECT_EQ(scene().swipe, f >= 2 && f <= 8) << "frame " << f;
    EXPECT_EQ(MyVar::numClue1, f == 10) << "frame " << f;
  }
  EXPECT_EQ(clue->frameLabel(), "end");
  EXPECT_EQ(game.sound_.played(), heard) << "no sound";
  frames(5);
  EXPECT_EQ(clue->currentFrame(), 10) << "rests uncovered";
}

TEST_F(DigitLockTest, AClothCutShortEndsUncoveredAtTheNextShowing) {
  // Three frames are too few to reach the end, so leaving for "f2" finds the cloth started but the
  // clue not yet uncovered.
  ASSERT_EQ(game.run("tap gameAll.games.clue.clMve\nframes 3\nview f2\n"), "");
  EXPECT_TRUE(MyVar::clothMove);
  EXPECT_FALSE(MyVar::numClue1);
  show();  // through the wall "f3", which shows the clue too
  // `clothMove` is already set, so the next showing puts the cloth at its end, sets the clue's
  // flag and leaves input free, with no second tap.
  EXPECT_EQ(at("clue")->frameLabel(), "end");
  EXPECT_TRUE(MyVar::numClue1);
  EXPECT_FALSE(scene().swipe);
}

}  // namespace
}  // namespace he::testing
