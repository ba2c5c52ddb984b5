// When the next tick has anything to do (Stage::msUntilDue): what the window host sleeps until.
// Fixture pack tests/data/due, 10 fps: a display frame is 100 ms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

TEST(Due, OnlyWhatMovesWhatCanBeSeenOrRunsScriptsWantsFrames) {
  struct Row {
    const char* what;
    bool scriptedBehaviour;  // the Scripted clip has a behaviour of its own
    std::function<void(Runtime&)> set;
    std::optional<double> due;  // ms of game time; nullopt: nothing is due
  };
  const Row rows[] = {
      {"a still screen: timelines hidden, faded, off the stage, masked away, stopped", false,
       [](Runtime&) {}, std::nullopt},
      {"a timeline that shows", false, [](Runtime& rt) { rt.at("shown").setVisible(true); }, 100.0},
      {"a timeline moved into its mask", false,
       [](Runtime& rt) { rt.at("masked").setPosition(600, 300); }, 100.0},
      {"a stopped timeline set playing", false, [](Runtime& rt) { rt.at("resting").play(); },
       100.0},
      {"a hidden timeline with a script", true, [](Runtime&) {}, 100.0},
      {"a timer: the tick at or after it", false,
       [](Runtime& rt) { rt.stage().after(250, rt.root(), [] {}); }, 300.0},
      {"a repeating timer", false, [](Runtime& rt) { rt.stage().every(1000, rt.root(), [] {}); },
       1000.0},
      {"a tween", false,
       [](Runtime& rt) {
         rt.stage().tween(rt.at("hidden"), TweenDef{.seconds = 1, .x = 5.0}, rt.root(), {});
       },
       100.0},
      {"a frame listener", false,
       [](Runtime& rt) { rt.stage().on(EventType::EnterFrame, rt.root(), "f", [](Event&) {}); },
       100.0},
      {"a frame listener with no work", false,
       [](Runtime& rt) {
         rt.stage().on(
             EventType::EnterFrame, rt.root(), "f", [](Event&) {}, [] { return false; });
       },
       std::nullopt},
      {"a frame listener with work", false,
       [](Runtime& rt) {
         rt.stage().on(
             EventType::EnterFrame, rt.root(), "f", [](Event&) {}, [] { return true; });
       },
       100.0},
      {"a frame listener whose wish throws", false,
       [](Runtime& rt) {
         rt.stage().on(
             EventType::EnterFrame, rt.root(), "f", [](Event&) {},
             []() -> bool { throw ScriptError("no"); });
       },
       std::nullopt},
  };
  for (const auto& row : rows) {
    Runtime rt("due");
    if (row.scriptedBehaviour) rt.record("Scripted");
    rt.start();
    rt.frames(1);
    row.set(rt);
    EXPECT_EQ(rt.stage().msUntilDue(), row.due) << row.what;
  }
}

std::uint64_t clipsIn(const Clip& c) {
  std::uint64_t n = 1;
  for (const auto& ch : c.children()) n += clipsIn(*ch);
  return n;
}

// Asking what is due walks the display list once: each clip visited once, however many playing
// timelines (hidden, off the stage, nested in one another) ask what lies below them and where it
// shows. Something due ends the walk where it is found.
TEST(Due, AStillScreenIsWalkedOnce) {
  Runtime rt("due");
  rt.start();
  rt.frames(1);
  const std::uint64_t clips = clipsIn(rt.root()) + clipsIn(*rt.stage().overlay());
  std::uint64_t before = rt.stage().dueVisits();
  EXPECT_EQ(rt.stage().msUntilDue(), std::nullopt);
  EXPECT_EQ(rt.stage().dueVisits() - before, clips);

  rt.at("shown").setVisible(true);
  before = rt.stage().dueVisits();
  EXPECT_EQ(rt.stage().msUntilDue(), 100.0);
  EXPECT_LT(rt.stage().dueVisits() - before, clips);
}

// An owner taken off the stage but still held (a one-shot timer of its own pending) runs no frame
// handler, so its wish is never asked: it may reach containers the clip no longer has.
TEST(Due, AFrameListenerOfAnOwnerOffTheStageIsNotAsked) {
  Runtime rt("due");
  rt.start();
  rt.frames(1);
  Clip& owner = rt.at("hidden");
  const std::shared_ptr<Clip> kept = owner.shared_from_this();
  int asked = 0;
  rt.stage().on(
      EventType::EnterFrame, owner, "f", [](Event&) {},
      [&] {
        ++asked;
        if (!kept->onStage()) throw ScriptError("the clip has no containers");
        return true;
      });
  EXPECT_EQ(rt.stage().msUntilDue(), 100.0);
  ASSERT_EQ(asked, 1);
  owner.parent()->removeChild(&owner);
  EXPECT_EQ(rt.stage().msUntilDue(), std::nullopt);
  EXPECT_EQ(asked, 1);
}

TEST(Due, TheTimeLeftShrinksAsTheClockMovesAndEndsWithTheTimer) {
  Runtime rt("due");
  rt.start();
  int fired = 0;
  rt.stage().after(450, rt.root(), [&] { ++fired; });
  EXPECT_EQ(rt.stage().msUntilDue(), 500.0);
  rt.wait(230);  // between frames: the frames at 100 and 200 ms ran
  EXPECT_EQ(rt.stage().msUntilDue(), 270.0);
  rt.wait(270);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(rt.stage().msUntilDue(), std::nullopt);
}

TEST(Due, AHiddenTimelineStillMovesOnWhenTheClockCatchesUp) {
  // Nothing wakes the host for it, but the frames that came due run when the clock next moves.
  Runtime rt("due");
  rt.start();
  ASSERT_EQ(rt.stage().msUntilDue(), std::nullopt);
  rt.wait(200);
  EXPECT_EQ(rt.at("hidden").currentFrame(), 3);
}

}  // namespace
}  // namespace he::runtime_test
