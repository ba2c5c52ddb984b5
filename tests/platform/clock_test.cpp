// The tick and the game clock: the order of a tick's phases, timers, tweens, and timers and
// tweens that outlive their clip's stay on the stage (fixture pack tests/data/clock; 10 fps, so
// a display frame is 100 ms).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/catch_up.h"
#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

std::string num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

TEST(Clock, OneTickRunsItsPhasesInOrder) {
  Runtime rt("clock");
  rt.record("Kid");
  rt.onFrame("Main", 2, [&rt](Recorder& r) { r.log("kid.x=" + num(rt.at("kid").x())); });
  rt.start();
  Stage& st = rt.stage();
  auto mainFrame = [&rt] { return std::to_string(rt.root().currentFrame()); };
  st.after(0, rt.root(), [&] {
    rt.trace.push_back("timer: main on " + mainFrame());
    rt.at("kid").gotoAndStop(2);  // its script runs right after this callback
  });
  st.on(EventType::EnterFrame, rt.root(), "phase",
        [&](Event&) { rt.trace.push_back("enterFrame: main on " + mainFrame()); });
  st.tween(rt.at("kid"), TweenDef{.seconds = 0.1, .x = 50.0}, rt.root(), [&] {
    rt.trace.push_back("tween done: main on " + mainFrame() + ", kid.x=" + num(rt.at("kid").x()));
  });
  rt.take();

  rt.frames(1);
  EXPECT_EQ(joined(without(rt.take(), '-')),
            "timer: main on 1 | kid@2 | enterFrame: main on 1 | root@2 | kid.x=0 | "
            "tween done: main on 2, kid.x=50");
  rt.frames(1);
  EXPECT_EQ(joined(without(rt.take(), '-')), "enterFrame: main on 2 | root@1");
}

TEST(Clock, TimersFireOnTheGameClock) {
  struct Row {
    const char* what;
    bool repeat;
    double ms;
    const char* fired;  // game times of the calls within the first second
  } rows[] = {
      {"every 100", true, 100, "100 200 300 400 500 600 700 800 900 1000"},
      {"every 250: on the first frame due, without drift", true, 250, "300 500 800 1000"},
      {"every 30: at most once a frame", true, 30, "100 200 300 400 500 600 700 800 900 1000"},
      {"after 250", false, 250, "300"},
      {"after 0: on the next frame", false, 0, "100"},
  };
  for (const auto& row : rows) {
    Runtime rt("clock");
    rt.start();
    std::string fired;
    auto fn = [&] { fired += (fired.empty() ? "" : " ") + num(rt.stage().now()); };
    TimerId id = row.repeat ? rt.stage().every(row.ms, rt.root(), fn)
                            : rt.stage().after(row.ms, rt.root(), fn);
    rt.wait(1000);
    EXPECT_EQ(fired, row.fired) << row.what;
    EXPECT_EQ(rt.stage().active(id), row.repeat) << row.what;
  }
}

TEST(Clock, TimersCancelledFromCallbacks) {
  Runtime rt("clock");
  rt.start();
  Stage& st = rt.stage();
  std::vector<std::string> calls;
  TimerId self = 0, victim = 0;
  self = st.every(100, rt.root(), [&] {
    calls.push_back("self at " + num(st.now()));
    if (calls.size() == 2) st.cancel(self);  // its own timer, from inside its call
  });
  st.after(300, rt.root(), [&] {
    calls.push_back("killer at " + num(st.now()));
    st.cancel(victim);  // due on the same frame, later in the queue
  });
  victim = st.after(300, rt.root(), [&] { calls.push_back("victim at " + num(st.now())); });
  rt.wait(1000);
  EXPECT_EQ(calls, (std::vector<std::string>{"self at 100", "self at 200", "killer at 300"}));
  EXPECT_FALSE(st.active(self));
  EXPECT_FALSE(st.active(victim));
}

TEST(Clock, TweensStepEachFrameAndCompleteOnce) {
  struct Row {
    Ease ease;
    const char* what;
    const char* xs;  // x after each of four frames
  } rows[] = {
      {Ease::Linear, "linear", "30 60 90 90"},
      {Ease::In, "in", "10 40 90 90"},
      {Ease::Out, "out", "50 80 90 90"},
      {Ease::InOut, "inout", "20 70 90 90"},
  };
  for (const auto& row : rows) {
    Runtime rt("clock");
    rt.start();
    Clip& kid = rt.at("kid");
    kid.setY(7);
    int done = 0;
    rt.stage().tween(kid, TweenDef{.seconds = 0.3, .ease = row.ease, .x = 90.0}, rt.root(),
                     [&] { ++done; });
    std::string xs;
    std::vector<int> doneAfter;
    for (int i = 0; i < 4; ++i) {
      rt.frames(1);
      xs += (xs.empty() ? "" : " ") + num(std::round(kid.x() * 1e6) / 1e6);
      doneAfter.push_back(done);
    }
    EXPECT_EQ(xs, row.xs) << row.what;
    EXPECT_EQ(doneAfter, (std::vector<int>{0, 0, 1, 1}))
        << row.what << ": the completion runs once, at the end";
    EXPECT_EQ(kid.y(), 7) << row.what << ": a property without a target is left alone";
    EXPECT_FALSE(rt.stage().tweening(kid)) << row.what;
  }
}

TEST(Clock, ACancelledTweenStopsWhereItIsWithoutItsCompletion) {
  Runtime rt("clock");
  rt.start();
  Clip& kid = rt.at("kid");
  bool done = false;
  TweenId id = rt.stage().tween(kid, TweenDef{.seconds = 0.4, .alpha = 0.0}, rt.root(),
                                [&] { done = true; });
  rt.frames(2);
  EXPECT_TRUE(rt.stage().tweening(kid));
  rt.stage().cancelTween(id);
  rt.frames(5);
  EXPECT_DOUBLE_EQ(kid.alpha(), 0.5);
  EXPECT_FALSE(done);
  EXPECT_FALSE(rt.stage().tweening(kid));
}

// A collect sequence or a delay can end after its view was left. The callback still runs, on a
// clip that is off the stage and has no parent any more, and the clip lives until it returns.
TEST(Clock, TimersAndTweensOutliveTheViewTheirClipWasIn) {
  enum class By { Timer, Tween };
  struct Row {
    const char* what;
    By by;
  } rows[] = {{"a 500 ms delay", By::Timer}, {"a 0.3 s tween", By::Tween}};
  for (const auto& row : rows) {
    Runtime rt("clock");
    rt.record("View");
    rt.onFrame("Main", 1, [](Recorder& r) { r.clip().stop(); });
    rt.onFrame("Item", 1, [&](Recorder& r) {
      if (r.entries() > 1) return;
      auto finish = [&r] {
        Clip& c = r.clip();
        r.log(std::string("finished ") + (c.onStage() ? "on stage" : "off stage") + ", " +
              (c.parent() ? "with a parent" : "without a parent") + ", x=" + num(c.x()));
        c.gotoAndStop(1);  // a goto off the stage: its script is not run
      };
      if (row.by == By::Timer)
        r.after(500, finish);
      else
        r.stage().tween(r.clip(), TweenDef{.seconds = 0.3, .x = 40.0}, r.clip(), finish);
    });
    rt.start();
    rt.take();
    rt.handle([&] { rt.root().gotoAndStop(2); });  // the view leaves the stage and is destroyed
    EXPECT_EQ(joined(rt.take()), "-view | root@2") << row.what;
    rt.wait(600);
    std::string x = row.by == By::Tween ? "40" : "0";
    EXPECT_EQ(joined(rt.take()), "finished off stage, without a parent, x=" + x + " | -item")
        << row.what;
    EXPECT_TRUE(rt.stage().faults().empty()) << row.what;
  }
}

}  // namespace
}  // namespace he::runtime_test

namespace he::runtime_test {
namespace {

// At 30 frames a second a frame is 33 1/3 ms. A delay that ends exactly on a frame fires on that
// frame, however long the game has run: frame times are never summed up from rounded steps.
TEST(Clock, ADelayDueExactlyOnAFrameFiresOnThatFrameAfterLongPlay) {
  struct Row {
    double startMs;  // when the delay is set (a frame boundary)
    double ms;
  } rows[] = {{0, 100}, {0, 100000}, {0, 3600000}, {99000, 1000}, {1000000, 200000}};
  for (const auto& row : rows) {
    Runtime rt("clock30");
    rt.start();
    rt.wait(row.startMs);
    double firedAt = -1;
    std::uint64_t firedTick = 0;
    rt.stage().after(row.ms, rt.root(), [&] {
      firedAt = rt.stage().now();
      firedTick = rt.stage().ticks();
    });
    // Stepped the way the hosts step: a frame's length at a time.
    std::uint64_t frames =
        static_cast<std::uint64_t>(std::llround((row.startMs + row.ms) * 30 / 1000));
    while (rt.stage().ticks() < frames) rt.stage().advance(rt.stage().frameMs());
    EXPECT_EQ(firedTick, frames) << "after " << row.ms << " set at " << row.startMs;
    EXPECT_NEAR(firedAt, row.startMs + row.ms, 1e-6)
        << "after " << row.ms << " set at " << row.startMs;
  }
}

// A played window's loop sleeps until the next thing is due and then moves the clock by the
// time it slept: a second's sleep to the room clock's next tick is a second of game time. Only a
// stall past what was due (a dragged window, a suspended laptop) is cut short.
TEST(PlayedClock, MovesByTheTimeSleptUpToAStallPastWhatWasDue) {
  struct Case {
    double slept;
    std::optional<double> due;
    double moved;
  } cases[] = {
      {1000, 1000, 1000},              // asleep until the room clock's tick
      {1010, 1000, 1010},              // woken a little late
      {400, 1000, 400},                // woken early by input
      {33, 33, 33},                    // a display frame
      {60000, 1000, 1000 + kStallMs},  // a stall: no minute of frames replayed
      {5000, std::nullopt, kStallMs},  // nothing was due
      {100, std::nullopt, 100},
      {0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clockCatchUp(c.slept, c.due), c.moved)
        << c.slept << " slept, " << c.due.value_or(-1) << " due";
}

}  // namespace
}  // namespace he::runtime_test
