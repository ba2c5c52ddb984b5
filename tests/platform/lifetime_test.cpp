// Callbacks whose owner goes away while they are pending (fixture pack tests/data/lifetime; 10 fps,
// so a display frame is 100 ms). The rule (docs/runtime.md, Lifetimes): what a callback reaches
// outlives it, or the callback does not run. These cases are worth most under the sanitizer build,
// where a callback that ran on a freed behaviour is a reported error, not a silent one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <thread>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

// Each case arms a callback owned by `item` (inside `view`), takes the view off the stage, lets
// half a second pass and pokes the stage (a tap on `button`, a service completion); the trace says
// what ran and when the item was destroyed.
TEST(Lifetime, AnOwnerThatGoesAwayWhileItsCallbackIsPending) {
  struct Row {
    const char* pending;
    std::function<void(Runtime&, Recorder& item)> arm;
    const char* after;  // the trace from the view's leaving to the poke, destructions included
  } rows[] = {
      {"a delay: it still runs, on an owner kept for it, which goes after",
       [](Runtime&, Recorder& item) { item.after(300, [&item] { item.log("delay ran"); }); },
       "-view | root@2 | delay ran | -item"},
      {"a repeating timer: it stops at its next turn, and its owner goes",
       [](Runtime&, Recorder& item) { item.every(100, [&item] { item.log("tick"); }); },
       "-view | root@2 | -item"},
      {"a tween of another clip with the owner's completion: the owner is kept until it ran",
       [](Runtime& rt, Recorder& item) {
         item.tween(rt.at("button"), TweenDef{.seconds = 0.2, .x = 10.0},
                    [&item] { item.log("slide done"); });
       },
       "-view | root@2 | slide done | -item"},
      {"a stage listener: it never runs again, and holds nothing",
       [](Runtime&, Recorder& item) {
         item.listen(EventType::EnterFrame, "each frame",
                     [&item](Event&) { item.log("enterFrame"); });
       },
       "-view | -item | root@2"},
      {"a handler on a clip that stays: it does not run for the owner that went",
       [](Runtime& rt, Recorder& item) {
         item.handle(rt.at("button"), EventType::Tap, "button_fun",
                     [&item](Event&) { item.log("tapped"); });
       },
       "-view | -item | root@2"},
      {"a service's completion bound to the owner: dropped",
       [](Runtime& rt, Recorder& item) {
         rt.http.get("http://example.test/",
                     item.bound<const HttpResult&>(
                         [&item](const HttpResult&) { item.log("download done"); }));
       },
       "-view | -item | root@2"},
      {"a job off the game's thread with the owner's end: the end is dropped",
       [](Runtime&, Recorder& item) {
         item.offThread<int>([] { return 42; }, [&item](int&) { item.log("job done"); });
       },
       "-view | -item | root@2"},
      {"a frame script queued just before the owner left: dropped",
       [](Runtime&, Recorder& item) { item.clip().gotoAndStop(2); }, "-view | -item | root@2"},
  };
  for (const auto& row : rows) {
    Runtime rt("lifetime");
    rt.record("View");
    rt.record("Item");
    rt.onFrame("Main", 1, [](Recorder& r) { r.clip().stop(); });
    rt.start();
    // The button's own handler shows that the tap arrives.
    rt.at("button").on(EventType::Tap, "control",
                       [&rt](Event&) { rt.trace.push_back("button tapped"); });
    rt.take();
    // Armed and left within one callback, as a tap handler would.
    rt.stage().after(0, rt.root(), [&] {
      row.arm(rt, rt.recorder("view.item"));
      rt.root().gotoAndStop(2);  // the view and its item leave the stage
    });
    rt.wait(600);
    rt.trace.push_back("tap");
    rt.stage().pointerDown(50, 50);
    rt.stage().pointerUp(50, 50);
    rt.trace.push_back("answered");
    rt.http.poll();
    rt.wait(200);
    EXPECT_EQ(joined(rt.take()), std::string(row.after) + " | tap | button tapped | answered")
        << row.pending;
    EXPECT_TRUE(rt.stage().faults().empty()) << row.pending;
  }
}

// Work on the stage's worker holds no frame: the clock ticks on while a job is in work, its end
// runs on the game's thread at the tick after it finished, and a job not begun when the stage
// shuts down never runs.
TEST(Lifetime, WorkOffTheGameThread) {
  Runtime rt("lifetime");
  rt.record("View");
  rt.record("Item");
  rt.onFrame("Main", 1, [](Recorder& r) { r.clip().stop(); });
  rt.start();
  const std::thread::id game = std::this_thread::get_id();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  std::thread::id workedOn, endedOn;
  Recorder& item = rt.recorder("view.item");
  item.offThread<int>(
      [released, &workedOn] {
        workedOn = std::this_thread::get_id();
        released.wait();
        return 7;
      },
      [&endedOn, &item](int& r) {
        endedOn = std::this_thread::get_id();
        item.log("ended with " + std::to_string(r));
      });
  // A job that throws ends with no result, and the worker goes on with the next.
  item.offThread<int>([]() -> int { throw std::bad_alloc(); },
                      [&item](int&) { item.log("a result"); });
  item.offThread<int>([&ran] { return ++ran; }, [](int&) {});
  const std::uint64_t ticks = rt.stage().ticks();
  rt.stage().advance(1000);  // 10 frames
  EXPECT_EQ(rt.stage().ticks(), ticks + 10);
  EXPECT_TRUE(rt.stage().working());
  rt.take();
  release.set_value();
  rt.stage().awaitWork();
  EXPECT_EQ(ran.load(), 1);
  // Ends waiting make the next frame due, so that a sleeping window wakes for them.
  EXPECT_TRUE(rt.stage().msUntilDue().has_value());
  while (rt.stage().working()) rt.stage().advance(100);
  EXPECT_FALSE(rt.stage().msUntilDue().has_value());
  EXPECT_EQ(joined(rt.take()), "ended with 7");
  EXPECT_NE(workedOn, game);
  EXPECT_EQ(endedOn, game);

  // Shut down with a job in work and one queued: the one in work is waited for, the other never
  // runs.
  std::promise<void> second;
  std::shared_future<void> secondGo = second.get_future().share();
  std::atomic<bool> began{false}, finished{false};
  item.offThread<int>(
      [secondGo, &began, &finished] {
        began = true;
        secondGo.wait();
        finished = true;
        return 0;
      },
      [&item](int&) { item.log("never"); });
  item.offThread<int>([&ran] { return ran += 10; }, [&item](int&) { item.log("never either"); });
  while (!began) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread letGo([&second] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    second.set_value();
  });
  rt.stage().shutdown();
  EXPECT_TRUE(finished);
  letGo.join();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(joined(rt.take()), "-item | -view | -root");  // no end ran
}

// Stage listeners are found by owner and key: an owner that goes takes only its own with it, and
// one owner cannot take another's off, whatever key they share.
TEST(Lifetime, StageListenersBelongToWhoAddedThem) {
  Runtime rt("lifetime");
  rt.record("Button");
  rt.record("Item");
  rt.start();
  rt.handle([&] { rt.root().gotoAndStop(1); });
  Recorder& button = rt.recorder("button");
  Recorder& item = rt.recorder("view.item");
  button.listen(EventType::EnterFrame, "onTouchEnd",
                [&button](Event&) { button.log("button hears"); });
  item.listen(EventType::EnterFrame, "onTouchEnd", [&item](Event&) { item.log("item hears"); });
  rt.take();
  rt.frames(1);
  EXPECT_EQ(joined(without(rt.take(), 'r')), "button hears | item hears");

  rt.handle([&] { rt.root().gotoAndStop(2); });  // the item goes: only its listener with it
  rt.frames(1);
  EXPECT_EQ(joined(without(rt.take(), 'r')), "-item | button hears");

  button.unlisten(EventType::EnterFrame, "onTouchEnd");
  rt.frames(1);
  EXPECT_EQ(joined(without(rt.take(), 'r')), "");
  EXPECT_EQ(rt.stage().listeners(EventType::EnterFrame), 0u);
}

}  // namespace
}  // namespace he::runtime_test
