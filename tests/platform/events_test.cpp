// Pointer input: hit testing on drawn shapes, mouseEnabled / mouseChildren, the tap and click
// rules, bubbling, handler keys, stage-wide listeners and dragging (fixture pack
// tests/data/events: 100 x 100 boxes, laid out in its XML).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

std::string hitAt(Runtime& rt, double x, double y) {
  Clip* c = rt.stage().hitTest({x, y});
  return c ? (c == &rt.root() ? "root" : c->path()) : "";
}

TEST(Events, PointerHitsUseTheDrawnShape) {
  struct Row {
    double x, y;
    const char* hit;  // path of the target, "" for none
    const char* why;
  } rows[] = {
      {50, 50, "a", "a drawn box"},
      {110, 50, "", "between two boxes"},
      {290, 50, "clear", "a shape with opacity=\"0\" is a tap area"},
      {410, 50, "faint", "fill-opacity=\"0\" too"},
      {650, 200, "styled", "and opacity:0 in a style attribute"},
      {485, 50, "outline", "on the stroke of an unfilled shape"},
      {530, 50, "", "fill=\"none\" paints nothing"},
      {650, 50, "ball", "the centre of a ball"},
      {606, 6, "", "a corner of the ball's box is not the ball"},
      {50, 200, "group.inner", "a child above the box under its parent"},
      {170, 200, "", "an invisible clip"},
      {290, 200, "ghost", "a clip of alpha 0 is still there"},
      {385, 200, "masked", "inside the mask of its place"},
      {435, 200, "", "drawn, but outside the mask of its place"},
      {505, 175, "cropped.box", "inside its parent symbol's mask"},
      {555, 225, "", "outside its parent symbol's mask"},
      {75, 350, "top", "a layer of greater depth is in front, though listed first"},
      {125, 350, "bottom", ""},
      {420, 350, "wide", "a box stretched to 200 wide"},
      {460, 350, "", "beyond the stretched box"},
  };
  Runtime rt("events");
  rt.start();
  for (const auto& row : rows)
    EXPECT_EQ(hitAt(rt, row.x, row.y), row.hit)
        << "at (" << row.x << ", " << row.y << "): " << row.why;
}

TEST(Events, MouseEnabledAndMouseChildrenDecideTheTarget) {
  struct Row {
    const char* what;
    std::function<void(Runtime&)> set;
    const char* hit;  // at (50, 200): group.inner over the box "under"
  } rows[] = {
      {"as placed", [](Runtime&) {}, "group.inner"},
      {"mouseChildren off: the container is the target",
       [](Runtime& rt) { rt.at("group").setMouseChildren(false); }, "group"},
      {"mouseEnabled off only: its children still take hits",
       [](Runtime& rt) { rt.at("group").setMouseEnabled(false); }, "group.inner"},
      {"locked: the hit goes to what is below",
       [](Runtime& rt) {
         rt.at("group").setMouseEnabled(false);
         rt.at("group").setMouseChildren(false);
       },
       "under"},
      {"invisible: the hit goes to what is below",
       [](Runtime& rt) { rt.at("group").setVisible(false); }, "under"},
      {"the whole root locked: nothing",
       [](Runtime& rt) {
         rt.root().setMouseEnabled(false);
         rt.root().setMouseChildren(false);
       },
       ""},
  };
  for (const auto& row : rows) {
    Runtime rt("events");
    rt.start();
    row.set(rt);
    EXPECT_EQ(hitAt(rt, 50, 200), row.hit) << row.what;
  }
}

// Press and release: a click on the object pressed and released on; a tap when also the
// pointer did not travel farther than the tap slop (30 px at the design size, scaled with the
// stage).
TEST(Events, TapAndClick) {
  struct Row {
    double w, h;            // stage size
    double x1, y1, x2, y2;  // press, then move and release
    const char* events;
  } rows[] = {
      {800, 480, 50, 50, 50, 50, "a:click | a:tap"},
      {800, 480, 10, 50, 35, 50, "a:click | a:tap"},   // 25 px: within the slop
      {800, 480, 10, 50, 90, 50, "a:click"},           // 80 px: on a still, but no tap
      {800, 480, 50, 50, 170, 50, ""},                 // released on b
      {800, 480, 110, 50, 50, 50, ""},                 // pressed on nothing
      {1600, 960, 10, 50, 60, 50, "a:click | a:tap"},  // 50 px on a stage twice the size
      {1600, 960, 10, 50, 80, 50, "a:click"},
      {400, 240, 10, 50, 35, 50, "a:click"},  // 25 px on a stage half the size
  };
  for (const auto& row : rows) {
    Runtime rt("events");
    rt.start();
    rt.stage().resize(row.w, row.h);
    for (const char* name : {"a", "b"}) {
      Clip& c = rt.at(name);
      std::string n = name;
      c.on(EventType::Click, "log", [&rt, n](Event&) { rt.trace.push_back(n + ":click"); });
      c.on(EventType::Tap, "log", [&rt, n](Event&) { rt.trace.push_back(n + ":tap"); });
    }
    rt.stage().pointerDown(row.x1, row.y1);
    rt.stage().pointerMove(row.x2, row.y2);
    rt.stage().pointerUp(row.x2, row.y2);
    EXPECT_EQ(joined(rt.take()), row.events)
        << "stage " << row.w << "x" << row.h << ", press (" << row.x1 << ", " << row.y1
        << "), release (" << row.x2 << ", " << row.y2 << ")";
  }
}

// On a large stage the tap's tolerance grows with it, but stays well below a swipe's 150 stage
// pixels: a finger that moved far enough to swipe is not also a tap on what it crossed.
TEST(Events, ATapNeverMovesAsFarAsASwipe) {
  struct Row {
    double w, h, dx;
    const char* events;
  } rows[] = {
      {4000, 2400, 98, "a:click | a:tap"},
      {4000, 2400, 149.6, "a:click"},  // from x 1000.9: a swipe to the right, cut to whole pixels
      {8000, 4800, 120, "a:click"},
      {2400, 1080, 67, "a:click | a:tap"},  // 30 px scaled by the smaller axis, 2.25
      {2400, 1080, 68, "a:click"},
  };
  for (const auto& row : rows) {
    Runtime rt("events");
    rt.start();
    rt.stage().resize(row.w, row.h);
    Clip& a = rt.at("a");
    a.setScaleX(40);  // 4000 stage pixels wide, so every release is on it
    a.on(EventType::Click, "log", [&rt](Event&) { rt.trace.push_back("a:click"); });
    a.on(EventType::Tap, "log", [&rt](Event&) { rt.trace.push_back("a:tap"); });
    rt.stage().pointerDown(1000.9, 50);
    rt.stage().pointerMove(1000.9 + row.dx, 50);
    rt.stage().pointerUp(1000.9 + row.dx, 50);
    EXPECT_EQ(joined(rt.take()), row.events)
        << "stage " << row.w << "x" << row.h << ", moved " << row.dx;
  }
}

TEST(Events, APressBubblesFromTheTargetUpItsParents) {
  struct Row {
    bool stopAtGroup;
    const char* calls;
  } rows[] = {
      {false, "inner<-inner | group<-inner | group2<-inner | root<-inner"},
      // The other handlers of the object where propagation stops still run.
      {true, "inner<-inner | group<-inner | group2<-inner"},
  };
  for (const auto& row : rows) {
    Runtime rt("events");
    rt.start();
    auto log = [&rt](const std::string& who) {
      return [&rt, who](Event& e) {
        rt.trace.push_back(who + "<-" + e.target->name());
        EXPECT_EQ(e.stageX, 50);
        EXPECT_EQ(e.stageY, 200);
      };
    };
    rt.at("group.inner").on(EventType::PointerDown, "log", log("inner"));
    rt.at("group").on(EventType::PointerDown, "log", [&, stop = row.stopAtGroup](Event& e) {
      EXPECT_EQ(e.currentTarget, &rt.at("group"));
      log("group")(e);
      if (stop) e.stopPropagation();
    });
    rt.at("group").on(EventType::PointerDown, "other", log("group2"));
    rt.root().on(EventType::PointerDown, "log", [&](Event& e) {
      EXPECT_EQ(e.currentTarget, &rt.root());
      log("root")(e);
    });
    rt.stage().pointerDown(50, 200);
    EXPECT_EQ(joined(rt.take()), row.calls)
        << (row.stopAtGroup ? "stopped at group" : "not stopped");
  }
}

TEST(Events, AHandlerKeyHoldsOneHandler) {
  Runtime rt("events");
  rt.start();
  Clip& a = rt.at("a");
  auto tap = [&rt] {
    rt.stage().pointerDown(50, 50);
    rt.stage().pointerUp(50, 50);
    return joined(rt.take());
  };
  a.on(EventType::Tap, "a_fun", [&](Event&) { rt.trace.push_back("first"); });
  a.on(EventType::Tap, "a_fun", [&](Event&) { rt.trace.push_back("second"); });
  EXPECT_EQ(tap(), "second") << "added twice under one key: runs once, the latest";
  a.off(EventType::Tap, "a_fun");
  EXPECT_EQ(tap(), "");
  // A handler taken off by an earlier one in the same dispatch does not run.
  a.on(EventType::Tap, "remover", [&](Event&) { a.off(EventType::Tap, "removed"); });
  a.on(EventType::Tap, "removed", [&](Event&) { rt.trace.push_back("removed ran"); });
  EXPECT_EQ(tap(), "");
  // The stage's listeners too.
  rt.stage().on(EventType::PointerUp, rt.root(), "up", [&](Event&) { rt.trace.push_back("up 1"); });
  rt.stage().on(EventType::PointerUp, rt.root(), "up", [&](Event&) { rt.trace.push_back("up 2"); });
  EXPECT_EQ(tap(), "up 2");
}

// A clip scaled to nothing on either axis shows nothing and takes no press, wherever it is.
TEST(Events, AClipScaledToNothingIsHitNowhere) {
  for (bool alongX : {true, false}) {
    Runtime rt("events");
    rt.start();
    Clip& a = rt.at("a");
    alongX ? a.setScaleX(0) : a.setScaleY(0);
    for (Point p : {Point{0, 0}, Point{50, 50}, Point{130, 50}, Point{700, 400}}) {
      Clip* hit = rt.stage().hitTest(p);
      EXPECT_NE(hit, &a) << (alongX ? "scaleX" : "scaleY") << " 0, at " << p.x << "," << p.y;
    }
    EXPECT_EQ(rt.stage().hitTest({130, 50}), &rt.at("b"));
  }
}

TEST(Events, StageListenersHearThePointerThroughALock) {
  Runtime rt("events");
  rt.start();
  rt.root().setMouseEnabled(false);
  rt.root().setMouseChildren(false);
  for (EventType t :
       {EventType::PointerDown, EventType::PointerUp, EventType::TouchBegin, EventType::TouchEnd}) {
    rt.stage().on(t, rt.root(), "stage", [&rt](Event& e) {
      rt.trace.push_back(std::string("stage:") + eventName(e.type) + " at " +
                         std::to_string(int(e.stageX)));
    });
    rt.at("a").on(t, "a",
                  [&rt](Event& e) { rt.trace.push_back(std::string("a:") + eventName(e.type)); });
  }
  rt.stage().pointerDown(50, 50);
  rt.stage().pointerUp(50, 50);
  EXPECT_EQ(joined(rt.take()),
            "stage:pointerDown at 50 | stage:touchBegin at 50 | stage:pointerUp at 50 | "
            "stage:touchEnd at 50");
}

// The volume knob: dragged along a horizontal line in its parent's coordinates, keeping the
// offset between the pointer and the knob's origin from the moment it was grabbed.
TEST(Events, DragKeepsTheGrabOffsetAndStaysInItsBounds) {
  struct Row {
    double px, py;        // pointer on the stage
    double lineX, lineY;  // where the knob goes when bounded by the line
    double freeX, freeY;  // where it goes unbounded
  } rows[] = {
      {30, 180, 0, 0, 0, 0},  // the grab point: nothing moves
      {130, 200, 100, 0, 100, 20},
      {400, 400, 300, 0, 370, 220},
      {-50, 100, 0, 0, -80, -80},
  };
  for (bool bounded : {true, false}) {
    Runtime rt("events");
    rt.start();
    Clip& knob = rt.at("group.inner");  // group is at (0, 150); inner at (0, 0) in it
    std::optional<Rect> line;
    if (bounded) line = Rect{0, 0, 300, 0};
    knob.on(EventType::PointerDown, "grab", [&](Event&) { knob.startDrag(line); });
    // Released anywhere (here: off the stage), so the stage listens for the release.
    rt.stage().on(EventType::PointerUp, rt.root(), "drop", [&](Event&) { knob.stopDrag(); });
    rt.stage().pointerDown(30, 180);
    for (const auto& row : rows) {
      rt.stage().pointerMove(row.px, row.py);
      const std::string at = std::string(bounded ? "on the line" : "free") + ", pointer at (" +
                             std::to_string(row.px) + ", " + std::to_string(row.py) + ")";
      EXPECT_EQ(knob.x(), bounded ? row.lineX : row.freeX) << at;
      EXPECT_EQ(knob.y(), bounded ? row.lineY : row.freeY) << at;
    }
    rt.stage().pointerUp(-50, 100);
    double x = knob.x(), y = knob.y();
    rt.stage().pointerMove(200, 200);
    EXPECT_EQ(knob.x(), x) << "dropped";
    EXPECT_EQ(knob.y(), y) << "dropped";
  }
}

// A symbol is bound to one behaviour: a second binding is a wiring mistake and says which symbol,
// where keeping either one quietly would leave half the game on the wrong behaviour.
TEST(Registry, ASymbolBoundTwiceIsAnError) {
  BehaviourRegistry r;
  r.add("Box", [](Clip&) { return nullptr; });
  r.add("Lid", [](Clip&) { return nullptr; });
  try {
    r.add("Box", [](Clip&) { return nullptr; });
    FAIL() << "a second binding of Box was taken";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "behaviour for symbol \"Box\" registered twice");
  }
  EXPECT_TRUE(r.has("Box"));
  EXPECT_TRUE(r.has("Lid"));
}

}  // namespace
}  // namespace he::runtime_test
