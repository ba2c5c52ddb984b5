// The order of construction and frame scripts: gotos inside scripts, children's set-ups before
// their parent's script, and set-ups that move their parents while the construction goes on
// (fixture pack tests/data/order).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

TEST(FrameOrder, ChildrenAreSetUpBeforeTheFrameScriptOfTheirParent) {
  enum class Way { Play, GotoInSetUp, ChildMovesParent };
  struct Row {
    const char* what;
    Way way;
    int frames;  // display frames after the flow is made
    const char* trace;
  } rows[] = {
      {"frame 3 entered by play", Way::Play, 2,
       "+flow | +first | first@1 | flow@1 | flow@2 | +third | third@1 | flow@3 | third is set up"},
      // The goto moves the playhead and makes frame 3's children at once; their set-ups and
      // frame 3's script run after the script that called it has returned.
      {"gotoAndStop(3) in the set-up", Way::GotoInSetUp, 0,
       "+flow | +first | first@1 | flow@1 | +third | after the goto: frame 3, third made, not set "
       "up | "
       "third@1 | flow@3 | third is set up"},
      // first's set-up takes its parent to frame 3: first leaves while its own script runs, and
      // the parent's pending set-up is for a frame it has left, so it is dropped.
      {"a child's set-up moves its parent on", Way::ChildMovesParent, 0,
       "+flow | +first | first@1 | +third | third@1 | flow@3 | third is set up"},
  };
  for (const auto& row : rows) {
    Runtime rt("order");
    rt.onFrame("Flow", 1, [&](Recorder& r) {
      if (row.way != Way::GotoInSetUp) return;
      r.clip().gotoAndStop(3);
      Clip* third = r.clip().child("third");
      Recorder* rec = third ? third->as<Recorder>() : nullptr;
      r.log("after the goto: frame " + std::to_string(r.clip().currentFrame()) + ", third " +
            (rec ? "made" : "missing") + ", " +
            (rec && rec->entries() == 0 ? "not set up" : "set up"));
    });
    rt.onFrame("Flow", 3, [](Recorder& r) {
      Clip* third = r.get("third");
      Recorder* rec = third ? third->as<Recorder>() : nullptr;
      r.log(rec && rec->entries() == 1 ? "third is set up" : "third is not set up");
      r.clip().stop();
    });
    rt.onFrame("Part", 1, [&](Recorder& r) {
      if (row.way == Way::ChildMovesParent && r.clip().name() == "first")
        r.clip().parent()->gotoAndStop(3);
    });
    rt.start();
    rt.handle([&] { rt.root().addChild(rt.stage().instantiate("Flow", "flow")); });
    rt.frames(row.frames);
    EXPECT_EQ(joined(without(rt.take(), '-')), row.trace) << row.what;
    EXPECT_EQ(rt.at("flow").currentFrame(), 3) << row.what;
    EXPECT_TRUE(rt.stage().faults().empty()) << row.what;
  }
}

// A socket's set-up plays the cabinet around it from frame 2 while the cabinet's own set-up
// ("stop at frame 1") is still pending: that set-up is for a frame the cabinet has left and is
// dropped, so the cabinet goes on playing. In the same construction the room's set-up plays the
// door leaf md.md1.md2 from frame 2, after the leaf's own set-up stopped it.
TEST(FrameOrder, SetUpsThatMoveTheirParentsDuringOneConstruction) {
  enum class Shown { AtStart, ByGoto, ByPlay };
  struct Row {
    const char* what;
    Shown shown;
  } rows[] = {{"room shown at start", Shown::AtStart},
              {"room shown by a goto", Shown::ByGoto},
              {"room shown by play", Shown::ByPlay}};
  for (const auto& row : rows) {
    Runtime rt("order");
    rt.onFrame("Main", 1, [&](Recorder& r) {
      if (row.shown != Shown::ByPlay) r.clip().stop();
    });
    rt.onFrame("Main", 3, [](Recorder& r) { r.clip().stop(); });
    rt.onFrame("Room", 1, [](Recorder& r) {
      if (Clip* leaf = r.get("md.md1.md2")) leaf->gotoAndPlay(2);
    });
    rt.onFrame("Cabinet", 1, [](Recorder& r) { r.clip().stop(); });
    rt.onFrame("Socket", 1, [](Recorder& r) { r.clip().parent()->gotoAndPlay(2); });
    rt.onFrame("DoorLeaf", 1, [](Recorder& r) { r.clip().stop(); });
    rt.start();
    if (row.shown != Shown::AtStart) rt.take();
    if (row.shown == Shown::ByGoto) {
      rt.handle([&] { rt.root().gotoAndStop(2); });
      rt.take();
      rt.handle([&] { rt.root().gotoAndStop(3); });
    }
    if (row.shown == Shown::ByPlay) rt.frames(2);

    // Only the scripts of the room and what is in it.
    auto scripts = [&rt] {
      Trace out;
      for (const auto& s : rt.take())
        if (s.find('@') != std::string::npos && s.rfind("root", 0) != 0) out.push_back(s);
      return joined(out);
    };
    EXPECT_EQ(scripts(), "sock@1 | md2@1 | room@1 | cab@2 | md2@2") << row.what;
    Clip& cab = rt.at("room.cab");
    Clip& leaf = rt.at("room.md.md1.md2");
    EXPECT_EQ(cab.currentFrame(), 2) << row.what;
    EXPECT_TRUE(cab.isPlaying()) << row.what << ": the cabinet must not be frozen on frame 2";
    EXPECT_EQ(leaf.currentFrame(), 2) << row.what;
    EXPECT_TRUE(leaf.isPlaying()) << row.what;
    EXPECT_EQ(rt.at("room.md.md1").currentFrame(), 1) << row.what << ": md1 rests";

    rt.frames(1);
    EXPECT_EQ(scripts(), "cab@3 | md2@3") << row.what << ", one frame later";
    EXPECT_EQ(cab.currentFrame(), 3) << row.what;
    EXPECT_EQ(leaf.currentFrame(), 3) << row.what;
    EXPECT_TRUE(rt.stage().faults().empty()) << row.what;
  }
}

}  // namespace
}  // namespace he::runtime_test
