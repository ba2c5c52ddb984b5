// The content pack against what the behaviours need: every instance name and label the game
// reaches (its table, game/content_needs.cpp) is in the bundled pack, and a copy that lacks one is
// refused at start with one clear line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_settings.h"
#include "game/content_needs.h"
#include "platform/content.h"
#include "platform/svg.h"
#include "tests/game/game_fixture.h"

namespace he {
namespace {

std::string describe(const ContentNeed& n) {
  return n.symbol + " " + n.frame + (n.path.empty() ? "" : ": " + n.path);
}

TEST(ContentPack, LoadsAndHoldsWhatTheBehavioursNeed) {
  std::unique_ptr<Library> lib;
  ASSERT_NO_THROW(lib = loadContent(build::kContentDir, build::kSoundDir));
  const std::vector<ContentNeed> needs = contentNeeds();
  ASSERT_GT(needs.size(), 100u);
  for (const ContentNeed& n : needs) {
    // A row of a symbol the pack lacks would never be checked.
    EXPECT_NE(lib->symbol(n.symbol), nullptr) << describe(n);
    EXPECT_EQ(firstUnmetNeed(*lib, std::span(&n, 1)), "") << describe(n);
  }
  // The rating dialog, which the runtime's drawn rating service makes by name.
  std::vector<ContentNeed> rating;
  for (const char* p : {"title", "message", "rateNow.label", "askLater.label", "neverAsk.label"})
    rating.push_back({"RatePrompt", "1", p, /*text=*/true, /*byName=*/true});
  EXPECT_EQ(firstUnmetNeed(*lib, rating), "");

  // The scene's views carry the labels the navigation uses, each on its own frame.
  const SymbolDef* scene = lib->symbol("Sym312456bol1_135");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->frames, 40);
  EXPECT_EQ(scene->frameOf("main"), 2);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(scene->frameOf(std::string("f").append(std::to_string(i))), i + 2);
  for (int n = 6; n <= 40; ++n)
    EXPECT_EQ(scene->frameOf(std::string("f").append(std::to_string(n - 2))), n);
  // Every drawing parses in full (start-up reads only their sizes).
  for (const auto& [name, sym] : lib->symbols())
    for (const auto& layer : sym->layers)
      for (const auto& key : layer.keys)
        for (const auto& e : key.elements) {
          if (e.drawing) {
            EXPECT_EQ(e.drawing->check(), "") << name;
          }
        }
  // The eight sound effects and the music exist.
  for (const char* id :
       {"bg", "collect", "door", "fix", "key", "Arrowsnd", "correct", "type", "puzzle fix"}) {
    bool found = false;
    for (const auto& s : lib->sounds()) found = found || s.id == id;
    EXPECT_TRUE(found) << id;
  }
}

// What the game wrote on stderr and its exit status, run headless on `pack` for one frame.
struct Played {
  int status;
  std::string err;
};

Played playOneFrame(const testing::PackCopy& pack) {
  const std::string err = pack.dir() + ".stderr";
  const std::string script = pack.dir() + ".script";
  std::ofstream(script) << "wait 10\n";
  const std::string cmd = std::string("SDL_AUDIODRIVER=dummy timeout 120 '") + HE_GAME_BINARY +
                          "' --headless --content '" + pack.dir() + "' --script '" + script +
                          "' >/dev/null 2>'" + err + "'";
  const int status = std::system(cmd.c_str());
  std::stringstream text;
  text << std::ifstream(err).rdbuf();
  std::filesystem::remove(err);
  std::filesystem::remove(script);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

struct Removed {
  const char* name;
  const char* file;  // in the pack
  const char* from;  // in it, replaced by `to`
  const char* to;
  const char* where;  // the line names the file and the symbol
  const char* says;   // and what is missing
};

void PrintTo(const Removed& r, std::ostream* os) { *os << r.name; }

class WithoutANeed : public ::testing::TestWithParam<Removed> {};

// A name or label the game reaches, taken out of a copy of the pack (or renamed): the game ends
// before its first frame with exit 2 and one line naming the first thing missing and where it
// should be.
TEST_P(WithoutANeed, EndsTheRunWithOneClearLine) {
  const Removed& r = GetParam();
  testing::PackCopy pack(std::string("need_") + r.name);
  pack.edit(r.file, r.from, r.to);
  const Played run = playOneFrame(pack);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  const std::string prefix = "house-escape: broken content: ";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_NE(run.err.find(r.where), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Needs, WithoutANeed, ::testing::Values(
    Removed{"StartButton", "shell/shell.xml", " name=\"playbtn\"", "", "shell/shell.xml:5: symbol \"jkl_3\": ", "no `playbtn` on frame 2 (\"start\"), which the game reaches"},
    Removed{"GameScreen", "shell/shell.xml", "<label frame=\"15\" name=\"game\"/>", "", "shell/shell.xml:5: symbol \"jkl_3\": ", "no label \"game\", which the game shows"},
    Removed{"StripIcon", "scene/hud/hud.xml", " name=\"Greenkey\"", "", "scene/scene.xml:5: symbol \"Sym312456bol1_135\": ", "no `speedControl.Greenkey` on frame 1 (symbol \""},
    Removed{"View", "scene/scene.xml", "<label frame=\"14\" name=\"f12\"/>", "", "symbol \"Sym312456bol1_135\": ", "no label \"f12\""},
    Removed{"HelpMenuEntry", "panels/panels.xml", " name=\"hintMc\"", "", "symbol \"Sym312456bol1_135\": ", "no `HelpMc.hintMc` on frame 1"},
    Removed{"LockField", "scene/views/f17.xml", " name=\"txt3\"", " name=\"txt9\"", "scene/views/f17.xml:", "symbol \"Symbol49_498\": no `txt3` on frame 1, which the game reaches"},
    Removed{"PillowEnd", "scene/views/f14.xml", "<label frame=\"23\" name=\"end\"/>", "", "scene/views/f14.xml:21: symbol \"Symbol40_491\": ", "no label \"end\""}));
// clang-format on

}  // namespace
}  // namespace he
