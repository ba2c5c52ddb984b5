// The game's needs of the pack, gathered where the code reaches content by name: the shell, the
// room scene's HUD and panels, its views and what stands in them (from the scene's own tables), and
// the labels the room objects go to (from their families' tables).
#include "game/content_needs.h"

#include <string>

#include "objects/boxes.h"
#include "objects/cabinets.h"
#include "objects/digit_lock.h"
#include "objects/key_door.h"
#include "objects/pickups.h"
#include "objects/sockets.h"
#include "objects/wheels.h"
#include "panels/catalogue.h"
#include "scene/item_use.h"
#include "scene/scene.h"
#include "state/items.h"

namespace he {

namespace {

constexpr const char* kRoot = "AppRoot";             // app/root.cpp
constexpr const char* kShell = "jkl_3";              // app/shell.cpp, app/volume_panel.cpp
constexpr const char* kScene = "Sym312456bol1_135";  // scene/, panels/ (through the scene)
constexpr const char* kCatalogueTitle = "nameMc";    // panels/catalogue.cpp makes it by name

struct Rows {
  std::vector<ContentNeed> out;
  void add(const char* symbol, const std::string& frame, std::initializer_list<const char*> paths,
           bool text = false) {
    for (const char* p : paths) out.push_back({symbol, frame, p, text});
  }
  void add(const char* symbol, const std::string& frame, const std::string& path,
           bool text = false) {
    out.push_back({symbol, frame, path, text});
  }
  void label(const char* symbol, const std::string& label) { out.push_back({symbol, label, ""}); }
};

// The views the scene's navigation names: "main", then "f1" on.
std::vector<std::string> views() {
  std::vector<std::string> out;
  for (int n = 0;; ++n) {
    std::string v = n == 0 ? "main" : "f" + std::to_string(n);
    const auto kind = RoomScene::kindOf(v);
    if (kind == RoomScene::ViewKind::Closeup && RoomScene::downTarget(v).empty()) break;
    out.push_back(v);
  }
  return out;
}

}  // namespace

std::vector<ContentNeed> contentNeeds() {
  Rows r;
  // ---- the application root and the shell
  r.add(kRoot, "1", {"game1", "gameAll"});
  for (const char* screen : {"start", "ins", "how", "game", "cong"}) r.label(kShell, screen);
  r.add(kShell, "1",
        {"exitBg", "exitBg.conBtn", "exitBg.exitBtn", "bLoader", "soundMc", "soundMc.cls",
         "soundMc.fitBtn", "soundMc.track_mc.slider_mc", "soundMc.sound_mc.slider_mc"});
  r.add(kShell, "1", {"soundMc.track_mc.slider_mc.txt", "soundMc.sound_mc.slider_mc.txt"}, true);
  r.add(kShell, "start", {"playbtn", "insbtn", "wmc"});
  r.add(kShell, "ins", {"backBut"});
  r.add(kShell, "how", {"skipbtn"});
  r.add(kShell, "game", {"games", "games.wthrough1"});
  r.add(kShell, "cong", {"QuitBtn", "wmc", "logoMc", "plyAgain"});

  // ---- the room scene: arrows, clock, pause, the bar and the strip
  r.add(kScene, "1",
        {"leftbtn", "rightbtn", "downbtn", "pausebut", "pausemc", "speedControl",
         "speedControl.invBg", "speedControl.helpBut", "refInvMc", "invmc", "Larrow", "Rarrow"});
  r.add(kScene, "1", {"times"}, true);
  for (const Item& it : items()) r.add(kScene, "1", "speedControl." + it.icon());
  // the help menu, the hints and the reveal, the instructions
  r.add(kScene, "1",
        {"HelpMc", "HelpMc.clsBtn", "HelpMc.musicMc", "HelpMc.instMc", "HelpMc.mgame",
         "HelpMc.wthrwMc", "HelpMc.hintMc", "HelpMc.revealMc", "helpLayer", "hintBanner", "instMc",
         "instMc.clsBtn"});
  r.add(kScene, "1", {"hintBanner.title", "hintBanner.body"}, true);
  // the category menu and the catalogue
  r.add(kScene, "1",
        {"catMc", "catMc.closeBtn", "moreMc", "moreMc.closeBtn", "moreMc.nameCont",
         "moreMc.loadingMc"});
  for (int k = 1; k <= 4; ++k) r.add(kScene, "1", "catMc.it" + std::to_string(k));
  for (int k = 1; k <= Catalogue::kSlots; ++k)
    r.add(kScene, "1", "moreMc.refMc" + std::to_string(k));
  r.out.push_back({kCatalogueTitle, "1", "imgTxt", true, /*byName=*/true});
  // the walkthrough
  r.add(kScene, "1",
        {"vidLoader", "wthrough1", "wthrough1.wclsBtn", "wthrough1.vLoad", "wthrough1.wCtl.playBtn",
         "wthrough1.wCtl.pauseBtn", "wthrough1.wCtl.seekBar", "wthrough1.wCtl.seekBar.knob",
         "wthrough1.wCtl.seekBar.fill"});

  // ---- the views, each close-up's hotspot on its wall, the pop-ups' close buttons
  for (const std::string& v : views()) {
    r.label(kScene, v);
    if (std::string spot = RoomScene::hotspotOpening(v); !spot.empty())
      r.add(kScene, RoomScene::downTarget(v), spot);
    if (RoomScene::kindOf(v) == RoomScene::ViewKind::Popup) r.add(kScene, v, {"closebtn"});
  }
  // where the icons are dropped, and what plays then
  for (const UseRow& u : useRows()) r.add(kScene, u.view, {u.target, u.socket});
  // the exit sequence (scene/hotspots.cpp, RoomScene::endingRuns)
  r.add(kScene, "main", {"md.md1", "md.md1.md2"});
  r.add(
      kScene, "f38",
      {"kddoor.k1", "kddoor.k2", "kddoor.k3", "kddoor.d1", "kddoor.d2", "kddoor.d3", "kddoor.lr"});

  // ---- the room objects: the fields and areas they arm, the "end" they go to
  for (const auto& m : digitLockMembers())
    for (const char* f : m.fields) r.add(m.symbol, "1", f, true);
  for (const auto& m : lockClueMembers()) {
    r.add(m.symbol, "1", m.cloth);
    r.label(m.symbol, "end");
  }
  for (const auto& m : KeyDoorPart::members())
    if (m.key) r.label(m.symbol, "end");
  for (const auto& m : BoxSocket::members()) r.label(m.symbol, "end");
  for (const auto& m : Socket::members()) r.label(m.symbol, "end");
  for (const auto& m : SocketCopy::members()) r.label(m.symbol, "end");
  for (const auto& m : pickupMembers()) r.add(m.symbol, "1", m.item);
  r.add(PillowPickup::kBall.symbol, "1", {"pillow"});
  r.add(PillowPickup::kBall.symbol, "end", PillowPickup::kBall.item);
  for (const auto& m : cabinetMembers()) {
    r.label(m.symbol, "open");
    r.label(m.symbol, "close");
    r.add(m.symbol, std::to_string(m.openRest), {m.closeArea, m.item});
    r.add(m.symbol, std::to_string(m.closedRest), {m.reopenArea});
    if (m.other == CabinetMember::Other::Cloth) r.add(m.symbol, "1", {"cloth"});
  }
  for (const auto& m : cabinetCopyMembers()) {
    r.label(m.symbol, "open");
    r.label(m.symbol, "close");
    if (m.placedBalls) r.add(m.symbol, "1", {"a1", "a2", "a3"});
  }
  // a wheel or dial turns to its rest "b1", "b2"...; the panel's selectors n<i> turn its wheels
  // m<i>, and a dial lock's dials are n<i> (objects/wheels.cpp)
  for (const auto& m : Turner::members())
    for (int b = 1; b <= m.positions; ++b) r.label(m.symbol, "b" + std::to_string(b));
  r.add("Symbol12copy11_519", "1", {"n1", "n2", "n3", "m1", "m2", "m3"});
  for (const auto& m : DialLock::members()) r.add(m.symbol, "1", {"n1", "n2", "n3"});
  // a key tray's run: its key spots <spot>1 to <spot>8 and keys k1 to k8, the centre a, the
  // picture and its spot (objects/boxes.cpp)
  for (const auto& m : KeyTrayRun::members()) {
    const std::string arm = std::to_string(m.armFrame);
    r.add(m.symbol, arm, {m.hover, m.picture, "a"});
    for (int d = 1; d <= 8; ++d) {
      r.add(m.symbol, arm, std::string{m.spot, static_cast<char>('0' + d)});
      r.add(m.symbol, arm, "k" + std::to_string(d));
    }
    if (m.reprise) r.label(m.symbol, m.reprise);
  }
  return r.out;
}

}  // namespace he
