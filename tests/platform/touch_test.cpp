// The touch screen's fingers on the stage (platform/touch.h): the two-finger hold against the
// one-finger gestures it must not also be.
#include "platform/touch.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

// Runs a row's fingers on the events pack (the box `a` covers 0..100 on both axes) and returns
// what the stage made of them: a's press, release, click and tap, the stage's touch ends (where a
// swipe is measured) and the hold. Steps: "dF X Y" down, "mF X Y" move, "uF" up, "w MS" wait.
std::string play(const std::string& steps, double w = 800, double h = 480) {
  Runtime rt("events");
  rt.start();
  rt.stage().resize(w, h);
  Clip& a = rt.at("a");
  for (EventType t :
       {EventType::PointerDown, EventType::PointerUp, EventType::Click, EventType::Tap})
    a.on(t, "log", [&rt](Event& e) { rt.trace.push_back(std::string("a:") + eventName(e.type)); });
  rt.stage().on(EventType::TouchEnd, rt.root(), "log", [&rt](Event& e) {
    rt.trace.push_back("end " + std::to_string(static_cast<int>(e.stageX)) + "," +
                       std::to_string(static_cast<int>(e.stageY)));
  });
  rt.stage().on(EventType::TwoFingerHold, rt.root(), "log",
                [&rt](Event&) { rt.trace.push_back("HOLD"); });
  Fingers fingers;
  std::map<int, Point> at;
  std::istringstream in(steps);
  for (std::string step; in >> step;) {
    char what = step[0];
    if (what == 'w') {
      double ms = 0;
      in >> ms;
      rt.wait(ms);
      continue;
    }
    int f = std::stoi(step.substr(1));
    if (what == 'u') {
      fingers.apply(rt.stage(), TouchPhase::Up, f, at[f].x, at[f].y);
      continue;
    }
    in >> at[f].x >> at[f].y;
    fingers.apply(rt.stage(), what == 'd' ? TouchPhase::Down : TouchPhase::Move, f, at[f].x,
                  at[f].y);
  }
  return joined(rt.take());
}

TEST(Fingers, TheTwoFingerHoldAndTheGesturesItIsNot) {
  const std::string tap = "a:pointerDown | a:pointerUp | end 50,50 | a:click | a:tap";
  struct Row {
    const char* what;
    const char* steps;
    std::string trace;
  } rows[] = {
      {"one finger: a tap", "d1 50 50 w 600 u1", tap},
      {"held: the press is let go where it began, with no click or tap",
       "d1 50 50 d2 300 300 w 500 u2 u1", "a:pointerDown | a:pointerUp | end 50,50 | HOLD"},
      {"not yet held", "d1 50 50 d2 300 300 w 400 u2 u1", tap},
      {"the second lifts early, the first taps", "d1 50 50 d2 300 300 w 300 u2 w 300 u1", tap},
      {"the first lifts early: its tap, and the second moves nothing",
       "d1 50 50 d2 300 300 w 300 u1 w 300 m2 600 300 u2", tap},
      {"the second strays past the tap slop", "d1 50 50 d2 300 300 m2 331 300 w 600 u2 u1", tap},
      {"the second stays within it", "d1 50 50 d2 300 300 m2 329 300 w 600 u2 u1",
       "a:pointerDown | a:pointerUp | end 50,50 | HOLD"},
      {"the first strays: a drag of its own", "d1 50 50 d2 300 300 m1 250 50 w 600 u1 u2",
       "a:pointerDown | end 250,50"},
      {"the first had strayed before the second came",
       "d1 50 50 m1 250 50 m1 60 50 d2 300 300 w 600 u1 u2",
       "a:pointerDown | a:pointerUp | end 60,50 | a:click | a:tap"},
      {"a third finger", "d1 50 50 d2 300 300 d3 400 300 w 600 u3 u2 u1", tap},
      {"a finger that was never down lifts, and moves: the hold goes on",
       "d1 50 50 d2 300 300 w 200 u9 m8 600 300 w 300 u2 u1",
       "a:pointerDown | a:pointerUp | end 50,50 | HOLD"},
      {"nor does it count as a finger down", "d1 50 50 m8 600 300 d2 300 300 w 500 u2 u1",
       "a:pointerDown | a:pointerUp | end 50,50 | HOLD"},
      {"after the hold nothing of the touch is seen until every finger is up",
       "d1 50 50 d2 300 300 w 500 m1 600 50 m2 700 300 u1 d1 60 60 u1 u2 d1 50 50 u1",
       "a:pointerDown | a:pointerUp | end 50,50 | HOLD | " + tap},
      {"one hold a touch", "d1 50 50 d2 300 300 w 500 w 2000 u1 u2",
       "a:pointerDown | a:pointerUp | end 50,50 | HOLD"},
      {"the slop grows with the stage (30 px x 2.25)", "d1 50 50 d2 300 300 m2 367 300 w 600 u2 u1",
       "a:pointerDown | a:pointerUp | end 50,50 | HOLD"},
  };
  for (const auto& row : rows) {
    const bool big = std::string(row.what).find("grows") != std::string::npos;
    EXPECT_EQ(play(row.steps, big ? 2400 : 800, big ? 1080 : 480), row.trace)
        << row.what << ": " << row.steps;
  }
}

// The hold's timer reaches only what the fingers share with it: fingers gone before their hold
// is up leave a timer that does nothing.
TEST(Fingers, AHoldOutlivedByItsTimerDoesNothing) {
  Runtime rt("events");
  rt.start();
  int holds = 0;
  rt.stage().on(EventType::TwoFingerHold, rt.root(), "count", [&](Event&) { ++holds; });
  {
    Fingers fingers;
    fingers.apply(rt.stage(), TouchPhase::Down, 1, 50, 50);
    fingers.apply(rt.stage(), TouchPhase::Down, 2, 300, 300);
    EXPECT_TRUE(fingers.holding());
  }
  rt.wait(1000);
  EXPECT_EQ(holds, 0);
  EXPECT_TRUE(rt.stage().pointerIsDown());
}

}  // namespace
}  // namespace he::runtime_test
