// Callbacks whose owner goes away while they are pending (fixture pack tests/data/lifetime; 10 fps,
// so a display frame is 100 ms). The rule (docs/runtime.md, Lifetimes): what a callback reaches
// outlives it, or the callback does not run. These cases are worth most under the sanitizer build,
// where a callback that ran on a freed behaviour is a reported error, not a silent one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

// Each case arms a callback owned by `item` (inside `view`), takes the view off the stage, lets
// half a second pass and pokes the stage (a tap on `button`, a service completion); the trace says what
// ran and when the item was destroyed.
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
         item.tween(rt.at("button"), TweenDef{.seconds = 0.2, .x = 10.0}, [&item] { item.log("slide done"); });
       },
       "-view | root@2 | slide done | -item"},
      {"a stage listener: it never runs again, and holds nothing",
       [](Runtime&, Recorder& item) {
         item.listen(EventType::EnterFrame, "each frame", [&item](Event&) { item.log("enterFrame"); });
       },
       "-view | -item | root@2"},
      {"a handler on a clip that stays: it does not run for the owner that went",
       [](Runtime& rt, Recorder& item) {
         item.handle(rt.at("button"), EventType::Tap, "button_fun", [&item](Event&) { item.log("tapped"); });
       },
       "-view | -item | root@2"},
      {"a service's completion bound to the owner: dropped",
       [](Runtime& rt, Recorder& item) {
         rt.http.get("http://example.test/", item.bound<const HttpResult&>([&item](const HttpResult&) {
           item.log("download done");
         }));
       },
       "-view | -item | root@2"},
      {"a frame script queued just before the owner left: dropped",
       [](Runtime&, Recorder& item) { item.clip().gotoAndStop(2); },
       "-view | -item | root@2"},
  };
  for (const auto& row : rows) {
    Runtime rt("lifetime");
    rt.record("View");
    rt.record("Item");
    rt.onFrame("Main", 1, [](Recorder& r) { r.clip().stop(); });
    rt.start();
    // The button's own handler shows that the tap arrives.
    rt.at("button").on(EventType::Tap, "control", [&rt](Event&) { rt.trace.push_back("button tapped"); });
    rt.take();
    // Armed and left within one callback, as a tap handler would.
    rt.stage().after(0, nullptr, [&] {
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
    EXPECT_EQ(joined(rt.take()), std::string(row.after) + " | tap | button tapped | answered") << row.pending;
    EXPECT_TRUE(rt.stage().faults().empty()) << row.pending;
  }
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
  button.listen(EventType::EnterFrame, "onTouchEnd", [&button](Event&) { button.log("button hears"); });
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
