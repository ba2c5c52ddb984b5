// The content pack loader: each broken pack stops loading with the file, the line and what is
// wrong. Every case is a tiny pack written into a temporary folder.
#include "platform/content.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/runtime_fixture.h"

namespace he::runtime_test {
namespace {

namespace fs = std::filesystem;

// A folder `pack/` with the given files and an empty `sounds/` beside it, removed at the end.
class TempPack {
 public:
  // Lays the pack out on disk before the object is usable, so a test can pass dir() and sounds()
  // straight to loadContent. The process id and the caller's name go into the folder name, which
  // keeps test processes running at the same time, and packs within one process, out of each
  // other's files.
  TempPack(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files)
      : top_(fs::path(::testing::TempDir()) /
             ("he_content_" + std::to_string(::getpid()) + "_" + name)) {
    // Process ids come round again, so a folder left by a run that was killed may carry this very
    // name; its old files would otherwise be loaded as part of this pack.
    fs::remove_all(top_);
    fs::create_directories(top_ / "pack");
    fs::create_directories(top_ / "sounds");
    for (const auto& [rel, text] : files) {
      // Opening a stream does not create folders, so a nested name such as "rooms/b.xml" needs its
      // parent made first. For a file at the top of the pack the parent is `pack` itself, and the
      // call does nothing.
      fs::create_directories((top_ / "pack" / rel).parent_path());
      // The stream is a temporary: it is flushed and closed at the end of the statement, so the
      // text is on disk before the pack is read. Binary mode keeps the line breaks as written.
      std::ofstream(top_ / "pack" / rel, std::ios::binary) << text;
    }
  }
  ~TempPack() { fs::remove_all(top_); }
  std::string dir() const { return (top_ / "pack").string(); }
  std::string sounds() const { return (top_ / "sounds").string(); }

 private:
  // Parent of both `pack` and `sounds`, so removing this one folder clears everything the test
  // wrote.
  fs::path top_;
};

// Has width, height and a viewBox, because a drawing without a size stops the load.
const char* kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
<rect width="10" height="10"/></svg>)";

TEST(Content, ABrokenPackReportsFileLineAndFault) {
  struct Row {
    const char* what;
    // Pairs of a path inside the pack and the text of that file.
    std::vector<std::pair<std::string, std::string>> files;
    const char*
        file;  // as reported: relative to the pack's parent folder ("" for the folder itself)
    int line;
    // A part of the message, looked for anywhere in it; the file and line in front are checked
    // separately.
    const char* says;
  } rows[] = {
      {"bad XML",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer>
  </symbol>
</content>)"}},
       "pack/main.xml",
       5,
       "bad XML"},
      {"an unknown element",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A"/>
  <sprite name="B"/>
</content>)"}},
       "pack/main.xml",
       4,
       "unknown element <sprite>"},
      {"an unknown element in a key",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer>
      <key frame="1"><image src="a.png"/></key>
    </layer>
  </symbol>
</content>)"}},
       "pack/main.xml",
       5,
       "symbol \"A\": unknown element <image> in a <key>"},
      {"an unknown attribute",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A"
          colour="red"/>
</content>)"}},
       "pack/main.xml",
       3,
       "<symbol>: unknown attribute \"colour\""},
      {"an attribute that is not a number",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer><key frame="1"><place name="b" symbol="B" x="ten"/></key></layer>
  </symbol>
  <symbol name="B"/>
</content>)"}},
       "pack/main.xml",
       4,
       "<place>: attribute \"x\" is not a number: \"ten\""},
      {"a missing symbol",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer>
      <key frame="1">
        <place name="playbtn" symbol="PlayButon"/>
      </key>
    </layer>
  </symbol>
  <symbol name="PlayButton"/>
</content>)"}},
       "pack/main.xml",
       6,
       "symbol \"A\": no symbol \"PlayButon\" (placed as \"playbtn\")"},
      {"a duplicate symbol in another file",
       {{"a.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A"/>
</content>)"},
        {"rooms/b.xml", R"(<content>

  <symbol name="A"/>
</content>)"}},
       "pack/rooms/b.xml",
       3,
       "duplicate symbol \"A\" (first in pack/a.xml:3)"},
      {"a duplicate label",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A" frames="3">
    <label frame="2" name="open"/>
    <label frame="3" name="open"/>
  </symbol>
</content>)"}},
       "pack/main.xml",
       5,
       "symbol \"A\": duplicate label \"open\""},
      {"keys out of order",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer name="door">
      <key frame="3"/>
      <key frame="2"/>
    </layer>
  </symbol>
</content>)"}},
       "pack/main.xml",
       6,
       "symbol \"A\", layer \"door\": key frame 2 is not after the key before it"},
      {"a key beyond the symbol's frames",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A" frames="3">
    <layer><key frame="5"/></layer>
  </symbol>
</content>)"}},
       "pack/main.xml",
       3,
       "symbol \"A\" has 3 frames but a key or label on frame 5"},
      {"a missing drawing file",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A" src="gone.svg"/>
</content>)"}},
       "pack/main.xml",
       3,
       "drawing \"gone.svg\" not found (pack/gone.svg)"},
      {"a drawing that is not SVG",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer><key frame="1">
      <draw src="bad.svg"/>
    </key></layer>
  </symbol>
</content>)"},
        {"bad.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"}},
       "pack/main.xml",
       5,
       "pack/bad.svg: not valid SVG"},
      {"a drawing without a size",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer><key frame="1">
      <draw><svg><rect width="10" height="10"/></svg></draw>
    </key></layer>
  </symbol>
</content>)"}},
       "pack/main.xml",
       5,
       "SVG has no size"},
      {"a missing sound file",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A"/>
  <sound id="puzzle fix" file="fix.wav"/>
</content>)"}},
       "pack/main.xml",
       4,
       "sound \"puzzle fix\": no file"},
      {"a symbol placing itself",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer><key frame="1">
      <place name="again" symbol="A"/>
    </key></layer>
  </symbol>
</content>)"}},
       "pack/main.xml",
       5,
       "symbol \"A\" places \"A\", which contains \"A\" again"},
      {"two symbols placing each other",
       {{"main.xml", R"(<content>
  <stage root="A"/>
  <symbol name="A">
    <layer><key frame="1"><place name="b" symbol="B"/></key></layer>
  </symbol>
  <symbol name="B">
    <layer><key frame="1"><place name="a" symbol="A"/></key></layer>
  </symbol>
</content>)"}},
       "pack/main.xml",
       7,
       "symbol \"B\" places \"A\", which contains \"B\" again"},
      {"no <stage>",
       {{"main.xml", R"(<content>
  <symbol name="A"/>
</content>)"}},
       "",
       0,
       "no <stage> element in the content pack"},
      {"a second <stage>",
       {{"a.xml", "<content><stage root=\"A\"/><symbol name=\"A\"/></content>"},
        {"b.xml", "<content>\n<stage root=\"A\"/>\n</content>"}},
       "pack/b.xml",
       2,
       "a second <stage> (the first is in pack/a.xml)"},
      {"a root symbol that does not exist",
       {{"main.xml", R"(<content>
  <symbol name="A"/>
  <stage root="Main"/>
</content>)"}},
       "pack/main.xml",
       3,
       "<stage>: no root symbol \"Main\""},
  };
  int n = 0;
  for (const auto& row : rows) {
    // Named by the row's number, as the descriptions hold spaces and other characters that suit a
    // folder name badly. The pack lives for one pass of the loop, so its folder is gone before the
    // next row starts.
    TempPack pack(std::to_string(n++), row.files);
    // An empty file stands for the pack folder, which is reported by its full temporary path and
    // so cannot be written in the table.
    std::string file = *row.file ? row.file : pack.dir();
    try {
      loadContent(pack.dir(), pack.sounds());
      // Reached when loading did not throw. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << row.what << ": loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), file) << row.what << ": " << e.what();
      EXPECT_EQ(e.line(), row.line) << row.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos)
          << row.what << ": " << e.what();
      std::string where = file + (row.line ? ":" + std::to_string(row.line) : std::string()) + ": ";
      // Searching backwards from position 0 can match at the very start or not at all, which makes
      // this a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u)
          << row.what << ": the one line starts with file:line: (file: without a line) "
          << e.what();
    }
  }
}

// A game's needs against a small pack: labels, names on a frame, deeper names on any frame of
// their symbol, text fields; a need holds of a symbol the pack shows (placed from the root, or
// made by name), and one the pack never shows needs nothing.
TEST(Content, NeedsHoldOfWhatThePackShows) {
  // Root has two frames, from its label and its second key. Menu is placed on frame 1 and shows
  // `open` from its own frame 3. Unshown and Made are placed nowhere, so a need on either holds it
  // to nothing unless the need says the symbol is made by name.
  const TempPack pack("needs", {{"main.xml", R"(<content>
  <stage root="Root" width="100" height="100"/>
  <symbol name="Root">
    <label frame="2" name="game"/>
    <layer>
      <key frame="1"><place name="menu" symbol="Menu"/></key>
      <key frame="2"><text name="clock" x="0" y="0" width="50" height="20">0</text></key>
    </layer>
  </symbol>
  <symbol name="Menu">
    <layer>
      <key frame="1"><place name="shut" symbol="Button"/></key>
      <key frame="3"><place name="open" symbol="Button"/></key>
    </layer>
  </symbol>
  <symbol name="Button"/>
  <symbol name="Unshown"/>
  <symbol name="Made"><layer><key frame="1"><place name="icon" symbol="Button"/></key></layer></symbol>
</content>
)"}});
  auto lib = loadContent(pack.dir(), pack.sounds());
  const char* at = "pack/main.xml:3: symbol \"Root\": ";
  // A need gives the symbol, a label or frame number, and a dotted path of names, which may be
  // empty. The first flag asks for a text field at the end of the path, the second marks a symbol
  // made by name. Rows are picked by index after the loop, so a row inserted near the top shifts
  // those picks.
  const struct {
    const char* what;
    ContentNeed need;
    std::string says;  // "" when the need is met
  } rows[] = {
      {"a label", {"Root", "game", ""}, ""},
      {"a missing label",
       {"Root", "cong", ""},
       std::string(at) + "no label \"cong\", which the game shows"},
      {"a frame past the last",
       {"Root", "3", ""},
       std::string(at) + "no frame 3, which the game reaches"},
      {"a name on its frame", {"Root", "1", "menu"}, ""},
      {"a name on another frame",
       {"Root", "game", "menu"},
       std::string(at) + "no `menu` on frame 2 (\"game\"), which the game reaches"},
      {"a deeper name on a later frame of its symbol", {"Root", "1", "menu.open"}, ""},
      {"a missing deeper name",
       {"Root", "1", "menu.close"},
       std::string(at) +
           "no `menu.close` on frame 1 (symbol \"Menu\" has no `close`), which the game reaches"},
      {"a text field", {"Root", "game", "clock", true}, ""},
      {"a clip where a text field is needed",
       {"Root", "1", "menu", true},
       std::string(at) + "`menu` on frame 1 is not a text field, which the game writes"},
      {"a text field where a clip is needed",
       {"Root", "game", "clock.hand"},
       std::string(at) + "`clock` on frame 2 (\"game\") is a text field, not a clip"},
      {"a symbol the pack never shows", {"Unshown", "1", "anything"}, ""},
      {"a symbol the pack lacks", {"Absent", "1", "anything"}, ""},
      {"a symbol made by name",
       {"Made", "1", "badge", false, true},
       "pack/main.xml:18: symbol \"Made\": no `badge` on frame 1, which the game reaches"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The need is passed as a list of one. The whole message is compared, and an empty result
    // means that the need is met.
    EXPECT_EQ(firstUnmetNeed(*lib, std::span(&r.need, 1)), r.says);
  }
  // The first unmet need of a list is the one reported.
  const std::vector<ContentNeed> list = {rows[0].need, rows[4].need, rows[1].need};
  // The list holds a need that is met, then two that are not. The answer is the one about `menu`
  // on frame 2, though the missing label comes earlier in the table: the order of the list
  // decides.
  EXPECT_EQ(firstUnmetNeed(*lib, list), rows[4].says);
}

// One symbol is put together from two files: main.xml defines A with its back layer, and
// more/extra.xml adds the front layer through `<layers symbol="A">`.
TEST(Content, AGoodPackOfSeveralFilesLoads) {
  TempPack pack("good", {{"main.xml", R"(<content>
  <stage root="A" width="640" height="360" fps="24"/>
  <symbol name="A" frames="4" rest="stop">
    <label frame="4" name="end"/>
    <layer name="back" depth="1"><key frame="1"><draw src="art/square.svg"/></key></layer>
  </symbol>
  <sound id="puzzle fix" file="fix.wav"/>
</content>)"},
                         {"more/extra.xml", R"(<content>
  <layers symbol="A">
    <layer name="front" depth="0"><key frame="2"><draw src="../art/square.svg" x="5"/></key></layer>
  </layers>
</content>)"},
                         {"art/square.svg", kSquare}});
  // Must be on disk before the load, since a `<sound>` without its file is an error. These four
  // bytes are enough for the load expected here.
  std::ofstream(fs::path(pack.sounds()) / "fix.wav") << "RIFF";
  auto lib = loadContent(pack.dir(), pack.sounds());
  EXPECT_EQ(lib->stage().width, 640);
  EXPECT_EQ(lib->stage().fps, 24);
  const SymbolDef& a = lib->root();
  EXPECT_EQ(a.frames, 4);
  EXPECT_TRUE(a.restStopped);
  // Fatal on a mismatch, because the lines below index both layers.
  ASSERT_EQ(a.layers.size(), 2u);
  EXPECT_EQ(a.layers[0].name, "front")
      << "depth 0 stacks below depth 1, whatever file it came from";
  // The paths are relative to the XML file that names them: "art/square.svg" from main.xml and
  // "../art/square.svg" from more/extra.xml both lead to pack/art/square.svg.
  EXPECT_EQ(a.layers[0].keys[0].elements[0].drawing, a.layers[1].keys[0].elements[0].drawing)
      << "one file, one drawing";
  ASSERT_EQ(lib->sounds().size(), 1u);
  EXPECT_EQ(lib->sounds()[0].id, "puzzle fix");
}

// What the game reads out of a pack once is the pack's: one per pack, made once, gone with it (a
// cache keyed by the pack's address grew with every pack a long test run loaded, and could hand a
// new pack that reused a freed one's address the old pack's data).
TEST(Content, DerivedDataIsMadeOncePerPackAndGoesWithIt) {
  // Stands in for data a game would derive from a pack, and shows both when it was made and
  // whether it is still alive.
  struct Held {
    std::shared_ptr<int> token;  // its use count tells how many Held are alive
    // The value of the counter when this one was made: 1 for the first pack's, 2 for the second's.
    int made;
  };
  TempPack pack("derived", {{"main.xml", R"(<content><stage root="A" width="64" height="36"/>
  <symbol name="A"><layer name="l"><key frame="1"/></layer></symbol></content>)"}});
  auto token = std::make_shared<int>(0);
  int made = 0;
  auto make = [&] { return Held{token, ++made}; };
  // The same folder is loaded twice on purpose: the derived data must belong to the loaded pack
  // and not to its path.
  auto first = loadContent(pack.dir(), pack.sounds());
  auto second = loadContent(pack.dir(), pack.sounds());
  // The reference points at data the pack owns, so it must not be used once `first` is reset.
  const Held& a = first->derived<Held>(make);
  // Asking again gives back the same object without calling `make`, so three requests in all leave
  // the counter at 2.
  EXPECT_EQ(&first->derived<Held>(make), &a);
  const Held& b = second->derived<Held>(make);
  EXPECT_NE(&b, &a);
  EXPECT_EQ(a.made, 1);
  EXPECT_EQ(b.made, 2);
  EXPECT_EQ(made, 2);
  // The test's own token and the copies in the two Held objects make three.
  EXPECT_EQ(token.use_count(), 3);
  // Drops the pack and its Held with it, which takes the count from 3 to 2; the second pack's data
  // is untouched until its own reset.
  first.reset();
  EXPECT_EQ(token.use_count(), 2);
  second.reset();
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace he::runtime_test
