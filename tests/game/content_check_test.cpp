// The content pack against what the behaviours need: every instance name a behaviour reaches
// exists on the frame where it reaches it.
#include <gtest/gtest.h>

#include "build_settings.h"
#include "platform/content.h"
#include "platform/svg.h"

namespace he {
namespace {

struct Need {
  const char* symbol;
  const char* frame;  // a label, or a frame number as text
  std::vector<std::string> paths;
  bool text = false;  // the last segment is a text field
};

// The element of `s` on `frame` with instance `name`, or nullptr.
const ElementDef* elementAt(const SymbolDef& s, int frame, const std::string& name) {
  for (const auto& layer : s.layers)
    if (const KeyDef* k = layer.keyAt(frame))
      for (const auto& e : k->elements)
        if (e.name == name) return &e;
  return nullptr;
}

// Walks a dotted path: the first segment on `frame`, deeper ones on their symbol's frame 1.
std::string check(const Library& lib, const Need& n, const std::string& path) {
  const SymbolDef* s = lib.symbol(n.symbol);
  if (!s) return std::string("no symbol ") + n.symbol;
  std::string f = n.frame;
  int frame = std::isdigit(static_cast<unsigned char>(f[0])) ? std::stoi(f) : s->frameOf(f);
  if (!frame) return std::string("no label \"") + f + "\" in " + n.symbol;
  size_t start = 0;
  const ElementDef* e = nullptr;
  for (;;) {
    size_t dot = path.find('.', start);
    std::string seg =
        path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    e = elementAt(*s, frame, seg);
    if (!e) return "no `" + seg + "` in " + s->name + " on frame " + std::to_string(frame);
    if (dot == std::string::npos) break;
    if (e->kind != ElementDef::Kind::Place) return "`" + seg + "` is not a clip";
    s = e->symbol;
    frame = 1;
    start = dot + 1;
  }
  if (n.text && e->kind != ElementDef::Kind::Text) return "`" + path + "` is not a text field";
  return "";
}

std::vector<std::string> numbered(const char* prefix, int from, int to, const char* suffix = "") {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i)
    out.push_back(std::string(prefix).append(std::to_string(i)).append(suffix));
  return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ContentPack, LoadsAndHoldsWhatTheBehavioursNeed) {
  std::unique_ptr<Library> lib;
  ASSERT_NO_THROW(lib = loadContent(build::kContentDir, build::kSoundDir));
  const std::vector<std::string> icons = {
      "Yball1",   "Yball2",   "Yball3",   "Redkey", "Gball1",  "Gball2",   "Gball3",   "Bluekey",
      "Redarr1",  "Rball1",   "Rball2",   "Rball3", "Redarr2", "Redarr3",  "Key1",     "Vball1",
      "Vball2",   "Vball3",   "Key2",     "Box1",   "Redarr4", "Diamond1", "Diamond2", "Diamond3",
      "Diamond4", "Diamond5", "Diamond6", "Box2",   "Redarr5", "Greenkey"};
  std::vector<std::string> barIcons;
  for (const auto& i : icons) barIcons.push_back("speedControl." + i);

  const std::vector<Need> needs = {
      {"AppRoot", "1", {"game1", "gameAll"}},
      {"jkl_3", "1", {"exitBg.conBtn", "exitBg.exitBtn", "soundMc.cls", "bLoader"}},
      {"jkl_3", "1", {"soundMc.track_mc.slider_mc.txt", "soundMc.sound_mc.slider_mc.txt"}, true},
      {"jkl_3", "start", {"playbtn", "insbtn", "wmc"}},
      {"jkl_3", "ins", {"backBut"}},
      {"jkl_3", "how", {"skipbtn"}},
      {"jkl_3", "game", {"games"}},
      {"jkl_3", "cong", {"QuitBtn", "wmc", "logoMc", "plyAgain"}},
      {"RatePrompt",
       "1",
       {"title", "message", "rateNow.label", "askLater.label", "neverAsk.label"},
       true},
      {"Sym312456bol1_135", "1", {"times"}, true},
      {"Sym312456bol1_135", "1",
       std::vector<std::string>{"leftbtn",
                                "rightbtn",
                                "downbtn",
                                "pausebut",
                                "pausemc",
                                "speedControl",
                                "speedControl.invBg",
                                "speedControl.helpBut",
                                "Larrow",
                                "Rarrow",
                                "refInvMc",
                                "invmc",
                                "helpBut",
                                "HelpMc.clsBtn",
                                "HelpMc.musicMc",
                                "HelpMc.instMc",
                                "HelpMc.mgame",
                                "HelpMc.wthrwMc",
                                "instMc.clsBtn",
                                "catMc.closeBtn",
                                "moreMc.closeBtn",
                                "moreMc.nameCont",
                                "moreMc.loadingMc",
                                "wthrough1.vLoad",
                                "wthrough1.wclsBtn",
                                "vidLoader"} +
           numbered("catMc.it", 1, 4) + numbered("moreMc.refMc", 1, 10) + barIcons},
      {"Sym312456bol1_135", "main", numbered("mc", 1, 6) + std::vector<std::string>{"md.md1.md2"}},
      {"Sym312456bol1_135", "f1", numbered("mc", 7, 14)},
      {"Sym312456bol1_135", "f2", numbered("mc", 15, 21)},
      {"Sym312456bol1_135", "f3", numbered("mc", 22, 31)},
      {"Sym312456bol1_135", "f24", {"closebtn"}},
      {"Sym312456bol1_135", "f37", {"closebtn"}},
  };
  for (const auto& n : needs)
    for (const auto& p : n.paths)
      EXPECT_EQ(check(*lib, n, p), "") << n.symbol << " " << n.frame << ": " << p;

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

}  // namespace
}  // namespace he
