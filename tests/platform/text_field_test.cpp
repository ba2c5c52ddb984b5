// Input fields: focus, the player's typing within a field's restriction and length, backspace,
// tab order, and change notifications only for the player's own edits (fixture pack
// tests/data/text: d1 d2 d3 one digit each at x 0, 100, 200; "note" of up to four characters,
// starting "ab", at x 300; the dynamic "times" at x 600); and what of a text a field lays out.
#include "platform/text_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/text_raster.h"
#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

void tapAt(Runtime& rt, double x, double y) {
  rt.stage().pointerDown(x, y);
  rt.stage().pointerUp(x, y);
}

// Every text change and focus-in, as "field:event", heard on the root as they bubble.
void listen(Runtime& rt) {
  for (EventType t : {EventType::TextChange, EventType::FocusIn})
    rt.root().on(t, "log", [&rt](Event& e) {
      rt.trace.push_back(e.target->name() + ":" + eventName(e.type));
    });
}

TEST(TextField, ThePlayersEditsKeepToTheFieldsRestrictionAndLength) {
  struct Step {
    const char* what;
    std::function<void(Runtime&)> act;
    const char* field;
    const char* text;    // the field's text after the step
    const char* events;  // what the step sent
  } steps[] = {
      {"tap d1", [](Runtime& rt) { tapAt(rt, 25, 25); }, "d1", "", "d1:focusIn"},
      {"type a letter", [](Runtime& rt) { rt.stage().textInput("a"); }, "d1", "", ""},
      {"type 5", [](Runtime& rt) { rt.stage().textInput("5"); }, "d1", "5", "d1:textChange"},
      {"type 7 into a full field", [](Runtime& rt) { rt.stage().textInput("7"); }, "d1", "5", ""},
      {"backspace", [](Runtime& rt) { rt.stage().keyDown(Key::Backspace); }, "d1", "",
       "d1:textChange"},
      {"backspace on empty", [](Runtime& rt) { rt.stage().keyDown(Key::Backspace); }, "d1", "", ""},
      {"type 42: what fits", [](Runtime& rt) { rt.stage().textInput("42"); }, "d1", "4",
       "d1:textChange"},
      {"a non-ASCII letter", [](Runtime& rt) { rt.stage().textInput("\xc3\xa9"); }, "d1", "4", ""},
      {"setText by code", [](Runtime& rt) { rt.at("d1").text()->setText("9"); }, "d1", "9", ""},
      {"tap the dynamic field: no focus", [](Runtime& rt) { tapAt(rt, 650, 25); }, "d1", "9", ""},
      {"type with no focus", [](Runtime& rt) { rt.stage().textInput("1"); }, "d1", "9", ""},
      {"tap note", [](Runtime& rt) { tapAt(rt, 350, 25); }, "note", "ab", "note:focusIn"},
      {"type c and e acute", [](Runtime& rt) { rt.stage().textInput("c\xc3\xa9"); }, "note",
       "abc\xc3\xa9", "note:textChange"},
      {"type into a full field", [](Runtime& rt) { rt.stage().textInput("x"); }, "note",
       "abc\xc3\xa9", ""},
      {"backspace takes the whole letter", [](Runtime& rt) { rt.stage().keyDown(Key::Backspace); },
       "note", "abc", "note:textChange"},
  };
  Runtime rt("text");
  rt.start();
  listen(rt);
  for (const auto& s : steps) {
    s.act(rt);
    EXPECT_EQ(rt.at(s.field).text()->text(), s.text) << s.what;
    EXPECT_EQ(joined(rt.take()), s.events) << s.what;
  }
  EXPECT_EQ(rt.at("times").text()->text(), "0");
}

TEST(TextField, TabMovesTheFocusInTabIndexOrderOverVisibleFields) {
  Runtime rt("text");
  rt.start();
  listen(rt);
  std::string order;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(rt.stage().keyDown(Key::Tab));
    Clip* f = rt.stage().focus();
    order += (order.empty() ? "" : " ") + (f ? f->name() : std::string("none"));
  }
  EXPECT_EQ(order, "d2 d3 d1 note d2") << "the invisible field is passed over";
  EXPECT_EQ(joined(rt.take()), "d2:focusIn | d3:focusIn | d1:focusIn | note:focusIn | d2:focusIn");
  // The player types into the field that tab reached.
  rt.stage().textInput("8");
  EXPECT_EQ(rt.at("d2").text()->text(), "8");
}

TEST(TextField, AnUnselectableFieldTakesTheFocusNeitherByPressNorByTab) {
  Runtime rt("text");
  rt.start();
  tapAt(rt, 125, 25);
  ASSERT_EQ(rt.stage().focus(), &rt.at("d2"));
  rt.at("d2").text()->setSelectable(false);
  EXPECT_EQ(rt.stage().focus(), nullptr) << "the focused field lets go of the focus";
  tapAt(rt, 125, 25);
  EXPECT_EQ(rt.stage().focus(), nullptr);
  rt.stage().setFocus(&rt.at("d2"));
  EXPECT_EQ(rt.stage().focus(), nullptr);
  std::string order;
  for (int i = 0; i < 3; ++i) {
    rt.stage().keyDown(Key::Tab);
    order += (order.empty() ? "" : " ") + rt.stage().focus()->name();
  }
  EXPECT_EQ(order, "d3 d1 note");
}

// A field lays out only what it can show: three lines of at most 90 characters for the
// catalogue's title label (116 x 34 at size 13), however long the text. Texts of a feed or a pack
// of any length or any number of lines cost the layout no more than a full field.
TEST(TextField, OnlyWhatAFieldCanShowIsLaidOut) {
  TextDef label;
  label.width = 116;
  label.height = 34;
  label.size = 13;
  label.bold = true;
  TextDef vast = label;
  vast.width = vast.height = 4000;
  vast.size = 1;
  TextDef nothing = label;
  nothing.width = 0;
  nothing.size = 0;
  auto repeat = [](const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string words = repeat("Lost Castle Moon ", 100000 / 17);
  const std::string noSpace(1000000, 'W');
  const std::string lines = repeat("a\n", 480000);
  const std::string accents = repeat("\xc3\xa9", 1000);  // é, two bytes each
  struct Case {
    const char* what;
    const TextDef& def;
    const std::string& text;
    std::string shown;
  } cases[] = {
      {"a title", label, "Lost Escape 1", "Lost Escape 1"},
      {"100,000 characters of words", label, words, words.substr(0, 270)},
      {"1,000,000 characters without a space", label, noSpace, noSpace.substr(0, 270)},
      {"480,000 lines", label, lines, "a\na\na"},
      {"lines ended by CR LF", label, "a\r\nb\r\nc\r\nd", "a\r\nb\r\nc"},
      {"two-byte characters, cut between them", label, accents, accents.substr(0, 540)},
      {"a vast field, at most kMaxShownChars", vast, words, words.substr(0, kMaxShownChars)},
      {"no width and no size", nothing, words, words.substr(0, 35)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(shownPart(c.def, c.text)), c.shown) << c.what;
    // The picture is the same as that of the text cut anywhere past that part.
    const std::string later = c.text.substr(0, c.shown.size() + 500);
    const double scale = 240 / std::max({c.def.width, c.def.height, 1.0});
    const Raster all = rasteriseText(c.def, c.text, scale, scale, false);
    const Raster cut = rasteriseText(c.def, later, scale, scale, false);
    EXPECT_EQ(all.width, cut.width) << c.what;
    EXPECT_TRUE(all.rgba == cut.rgba) << c.what;
  }
}

// A text as it came (from a feed, from a pack): bytes that are no UTF-8 are drawn as U+FFFD, and
// control characters, which no font draws, not at all (they were boxes of hex digits, and the bytes
// reached pango, which takes only UTF-8, with a warning at every draw).
TEST(TextField, BytesThatAreNoTextAreNotDrawnAsText) {
  TextDef def;
  def.width = 200;
  def.height = 40;
  def.size = 20;
  struct Case {
    const char* what;
    std::string text, drawn;
  } cases[] = {
      {"controls", "Lost\x01\x1b[31m Castle\x7f", "Lost[31m Castle"},
      {"C1 controls", "Lost\xc2\x85\xc2\x9b Castle", "Lost Castle"},
      {"a NUL", std::string("Lost\0 Castle", 12), "Lost Castle"},
      {"bytes that are no UTF-8", "Lost \xff\xfe", "Lost \xef\xbf\xbd\xef\xbf\xbd"},
      {"an overlong NUL", "Lost \xc0\x80", "Lost \xef\xbf\xbd\xef\xbf\xbd"},
      {"a character cut short", "Lost \xe2\x82", "Lost \xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    const Raster got = rasteriseText(def, c.text, 2, 2, false);
    const Raster want = rasteriseText(def, c.drawn, 2, 2, false);
    EXPECT_TRUE(got.rgba == want.rgba) << c.what;
  }
  // Tabs, line ends and text in either direction stay as they are.
  const Raster lines = rasteriseText(def, "Lost\nCastle", 2, 2, false);
  EXPECT_FALSE(lines.rgba == rasteriseText(def, "LostCastle", 2, 2, false).rgba);
}

// A part of a text's picture (a field much larger than the stage is drawn only where the stage
// shows it) is that part of the whole picture, laid out as one: at one scale for both axes, and
// stretched to another shape.
TEST(TextField, APartOfTheTextsPictureIsThatPartOfTheWhole) {
  TextDef def;
  def.width = 300;
  def.height = 120;
  def.size = 28;
  def.align = 0;
  const std::string text = "The clock on the wall stopped at a quarter past three";
  struct Case {
    const char* what;
    double sx, sy;
    PixelRect crop;
  } cases[] = {
      {"one scale", 2, 2, {64, 64, 320, 128}},
      {"stretched wide", 3, 2.25, {128, 64, 512, 192}},
      {"stretched tall", 1.35, 5, {0, 192, 405, 256}},
      {"to the edges", 2, 2, {256, 0, 344, 240}},
  };
  for (const Case& c : cases) {
    const Raster whole = rasteriseText(def, text, c.sx, c.sy, false);
    const Raster part = rasteriseText(def, text, c.sx, c.sy, false, c.crop);
    ASSERT_EQ(part.width, c.crop.w) << c.what;
    ASSERT_EQ(part.height, c.crop.h) << c.what;
    int worst = 0;
    long inked = 0;
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x)
        for (int k = 0; k < 4; ++k) {
          const int a =
              whole.rgba[((static_cast<std::size_t>(y) + c.crop.y) * whole.width + x + c.crop.x) *
                             4 +
                         k];
          const int b = part.rgba[(static_cast<std::size_t>(y) * part.width + x) * 4 + k];
          worst = std::max(worst, std::abs(a - b));
          inked += k == 3 && b > 0;
        }
    EXPECT_LE(worst, 2) << c.what;
    EXPECT_GT(inked, 100) << c.what << ": the part shows some of the text";
  }
}

}  // namespace
}  // namespace he::runtime_test
