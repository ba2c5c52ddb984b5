// Timelines: children on their frame spans, frame scripts on every entry, labels, resting
// clips and motion tweens (fixture packs tests/data/timeline and tests/data/tween).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

// The root's children as "name#serial:frame", in stacking order (serials count instances made).
std::string children(Runtime& rt) {
  std::string out;
  for (const auto& c : rt.root().children()) {
    auto* r = c->as<Recorder>();
    out += (out.empty() ? "" : " ") + c->name() + "#" + (r ? std::to_string(r->serial()) : "?") +
           ":" + std::to_string(c->currentFrame());
  }
  return out;
}

Runtime& timeline(Runtime& rt) {
  for (const char* s : {"Main", "Kid", "Other", "Still", "Loop"}) rt.record(s);
  rt.start();
  return rt;
}

TEST(Timeline, ChildrenFollowTheirSpansWhileThePlayheadPlays) {
  // The root is #1, made at start with kept#2 and back#3.
  struct Row {
    int frame;
    const char* children;
  } rows[] = {
      {1, "kept#2:1 back#3:1"},
      // back's span ended at the empty key; late's began
      {2, "kept#2:2 late#4:1"},
      // kept goes on into its next key; back starts afresh
      {3, "kept#2:3 late#4:2 back#5:1"},
      // late: same name, other symbol -> a new instance
      {4, "kept#2:1 late#6:1 back#5:2"},
      // other name -> a new instance
      {5, "kept#2:2 other#7:1 back#5:3"},
      {6, "other#7:1 back#5:1"},
      {7, "back#5:2"},
      {8, "back#5:3"},
      // looped: back's span from frame 3 is not the one on frame 1
      {1, "kept#8:1 back#9:1"},
      {2, "kept#8:2 late#10:1"},
  };
  Runtime rt("timeline");
  timeline(rt);
  for (size_t i = 0; i < std::size(rows); ++i) {
    if (i > 0) rt.frames(1);
    EXPECT_EQ(rt.root().currentFrame(), rows[i].frame) << "row " << i;
    EXPECT_EQ(children(rt), rows[i].children) << "row " << i << " (frame " << rows[i].frame << ")";
  }
  EXPECT_TRUE(rt.stage().faults().empty());
}

TEST(Timeline, AChildKeptAcrossKeysTakesTheNewKeysPlacement) {
  Runtime rt("timeline");
  timeline(rt);
  Clip* before = &rt.at("kept");
  rt.frames(2);  // frame 3: kept's second key, x="30"
  ASSERT_EQ(&rt.at("kept"), before);
  EXPECT_EQ(rt.at("kept").x(), 30);
  EXPECT_EQ(rt.recorder("kept").entries(), 3);  // its own frames 1, 2, 3: its state went on
}

TEST(Timeline, AGotoKeepsAChildOnlyWhenItsSpanRunsUnbrokenBetweenTheFrames) {
  struct Row {
    const char* child;
    int from, to;
    bool kept;
  } rows[] = {
      {"kept", 1, 1, true},  // a goto to the frame it is on
      {"kept", 1, 4, true},  // forward into the next key of the same instance
      {"kept", 4, 2, true},  // backward into the previous one
      {"back", 1, 1, true},  {"back", 1, 3, false},  // forward over the empty key: another span
      {"back", 4, 1, false},                         // backward over it
      {"back", 3, 8, true},  {"late", 2, 3, true},
      {"late", 3, 4, false},  // the next key places another symbol under that name
  };
  for (const auto& row : rows) {
    Runtime rt("timeline");
    timeline(rt);
    rt.handle([&] { rt.root().gotoAndStop(row.from); });
    std::weak_ptr<Clip> before = rt.at(row.child).shared_from_this();
    int serial = rt.recorder(row.child).serial();
    rt.handle([&] { rt.root().gotoAndStop(row.to); });
    const std::string what = std::string(row.child) + " from frame " + std::to_string(row.from) +
                             " to " + std::to_string(row.to);
    ASSERT_NE(rt.root().find(row.child), nullptr) << what;
    EXPECT_EQ(rt.root().find(row.child) == before.lock().get(), row.kept) << what;
    EXPECT_EQ(rt.recorder(row.child).serial() == serial, row.kept) << what;
    if (!row.kept) {
      EXPECT_TRUE(before.expired()) << what << ": the old instance is gone";
    }
  }
}

TEST(Timeline, FrameScriptsRunOnEveryFrameEnteredByPlay) {
  Runtime rt("timeline");
  rt.record("Main");
  rt.start();
  rt.frames(9);
  EXPECT_EQ(
      joined(without(rt.take(), '+')),
      "root@1 | root@2 | root@3 | root@4 | root@5 | root@6 | root@7 | root@8 | root@1 | root@2");
}

TEST(Timeline, GotoEntersTheFrameAndRunsItsScript) {
  struct Row {
    const char* what;
    std::function<void(Clip&)> go;
    const char* scripts;  // frame scripts the goto ran
    int frame;
    bool playing;
    const char* fault;  // what the one fault reported says ("" none)
  } rows[] = {
      {"gotoAndStop(1) on frame 1", [](Clip& m) { m.gotoAndStop(1); }, "root@1", 1, false, ""},
      {"gotoAndPlay(1) on frame 1", [](Clip& m) { m.gotoAndPlay(1); }, "root@1", 1, true, ""},
      {"gotoAndStop(5)", [](Clip& m) { m.gotoAndStop(5); }, "root@5", 5, false, ""},
      {"gotoAndPlay(7)", [](Clip& m) { m.gotoAndPlay(7); }, "root@7", 7, true, ""},
      {"gotoAndStop(\"middle\")", [](Clip& m) { m.gotoAndStop("middle"); }, "root@4", 4, false, ""},
      {"gotoAndPlay(\"end\")", [](Clip& m) { m.gotoAndPlay("end"); }, "root@8", 8, true, ""},
      {"gotoAndStop(\"nowhere\")", [](Clip& m) { m.gotoAndStop("nowhere"); }, "", 1, true,
       "no label \"nowhere\""},
  };
  for (const auto& row : rows) {
    Runtime rt("timeline");
    rt.record("Main");
    rt.start();
    rt.take();
    rt.handle([&] { row.go(rt.root()); });
    EXPECT_EQ(joined(rt.take()), row.scripts) << row.what;
    EXPECT_EQ(rt.root().currentFrame(), row.frame) << row.what;
    EXPECT_EQ(rt.root().isPlaying(), row.playing) << row.what;
    if (*row.fault) {
      ASSERT_EQ(rt.stage().faults().size(), 1u) << row.what;
      EXPECT_NE(rt.stage().faults()[0].find(row.fault), std::string::npos)
          << rt.stage().faults()[0];
    } else {
      EXPECT_TRUE(rt.stage().faults().empty()) << row.what;
    }
    // The next display frame moves on only when it plays (past the last frame: to 1).
    rt.frames(1);
    int next = !row.playing ? row.frame : row.frame == 8 ? 1 : row.frame + 1;
    EXPECT_EQ(rt.root().currentFrame(), next) << row.what << ", one frame later";
    EXPECT_EQ(joined(rt.take()), row.playing ? "root@" + std::to_string(next) : "")
        << row.what << ", one frame later";
  }
}

TEST(Timeline, LabelsOnAndBeforeTheCurrentFrame) {
  struct Row {
    int frame;
    const char* on;      // frameLabel()
    const char* latest;  // currentLabel()
  } rows[] = {{1, "start", "start"},
              {2, "", "start"},
              {4, "middle", "middle"},
              {7, "", "middle"},
              {8, "end", "end"}};
  Runtime rt("timeline");
  rt.start();
  for (const auto& row : rows) {
    rt.handle([&] { rt.root().gotoAndStop(row.frame); });
    EXPECT_EQ(rt.root().frameLabel(), row.on) << "frame " << row.frame;
    EXPECT_EQ(rt.root().currentLabel(), row.latest) << "frame " << row.frame;
  }
  EXPECT_EQ(rt.root().frameOfLabel("middle"), 4);
}

TEST(Timeline, ARestingSymbolStaysOnFrameOneWhileAnotherLoops) {
  Runtime rt("timeline");
  timeline(rt);
  rt.handle([&] {
    rt.root().addChild(rt.stage().instantiate("Still", "still"));
    rt.root().addChild(rt.stage().instantiate("Loop", "loop"));
  });
  rt.take();
  std::vector<int> still, loop;
  for (int i = 0; i < 4; ++i) {
    rt.frames(1);
    still.push_back(rt.at("still").currentFrame());
    loop.push_back(rt.at("loop").currentFrame());
  }
  EXPECT_EQ(still, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(loop, (std::vector<int>{2, 3, 1, 2}));
  EXPECT_FALSE(rt.at("still").isPlaying());
  Trace t = rt.take();
  EXPECT_EQ(std::count(t.begin(), t.end(), "still@1"), 0)
      << "its set-up ran once, when it was made";
  EXPECT_EQ(std::count(t.begin(), t.end(), "loop@1"), 1) << "looping back to 1 runs frame 1 again";
  // It plays when told to.
  rt.handle([&] { rt.at("still").play(); });
  rt.frames(1);
  EXPECT_EQ(rt.at("still").currentFrame(), 2);
}

TEST(Timeline, MotionTweensInterpolateBetweenKeys) {
  struct Row {
    int frame;
    double linear, in, out, inout, step;  // x of each place
  } rows[] = {
      {1, 0, 0, 0, 0, 0},
      {2, 25, 6.25, 43.75, 12.5, 0},
      {3, 50, 25, 75, 50, 0},
      {4, 75, 56.25, 93.75, 87.5, 0},
      {5, 100, 100, 100, 100, 100},
      {6, 100, 100, 100, 100, 100},  // after the last key: where it put them
  };
  Runtime rt("tween");
  rt.start();
  for (const auto& row : rows) {
    rt.handle([&] { rt.root().gotoAndStop(row.frame); });
    const double want[] = {row.linear, row.in, row.out, row.inout, row.step};
    const char* names[] = {"linear", "in", "out", "inout", "step"};
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(rt.at(names[i]).x(), want[i], 1e-9) << names[i] << " on frame " << row.frame;
  }
  // Every property moves, not only x: frame 3 is half way.
  rt.handle([&] { rt.root().gotoAndStop(3); });
  Clip& l = rt.at("linear");
  EXPECT_NEAR(l.y(), 30, 1e-9);
  EXPECT_NEAR(l.scaleX(), 2, 1e-9);
  EXPECT_NEAR(l.scaleY(), 0.75, 1e-9);
  EXPECT_NEAR(l.rotation(), 45, 1e-9);
  EXPECT_NEAR(l.alpha(), 0.5, 1e-9);
  // Playing into the frames tweens the same way as jumping to them.
  rt.handle([&] { rt.root().gotoAndPlay(1); });
  rt.frames(3);
  EXPECT_EQ(rt.root().currentFrame(), 4);
  EXPECT_NEAR(rt.at("linear").x(), 75, 1e-9);
  EXPECT_NEAR(rt.at("in").x(), 56.25, 1e-9);
}

}  // namespace
}  // namespace he::runtime_test
