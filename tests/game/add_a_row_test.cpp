// Adding a member to a family is one row: for each family, a copy of the content pack gets one more
// member drawn (a file of its own, placed in a view or in the game's stead at one of the game's
// places), the one row is bound beside the game's own, and the game plays it. These are the worked
// examples of docs/objects.md, whose rows are checked to be these.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <vector>

#include "objects/boxes.h"
#include "objects/cabinets.h"
#include "objects/digit_lock.h"
#include "objects/key_door.h"
#include "objects/markers.h"
#include "objects/pickups.h"
#include "objects/sockets.h"
#include "objects/wheels.h"
#include "scene/scene.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

namespace fs = std::filesystem;
using K = KeyDoorPart::Kind;

// ---- the rows, as docs/objects.md shows them (laid out as the page has them)
// clang-format off

// A second yellow ball lying in "f4", next to the first one's.
const PickupMember kPickup[] = {
    {.symbol = "ExtraPickup", .item = "yball2", .scale = 1.2, .pauseMs = 100},
};
// The first yellow ball seen once more from the wall "f1".
const TakenMarker::Member kMarker[] = {
    {.symbol = "ExtraMarker", .item = "yball1"},
};
// A second table under a cloth, in "f6", with the first red ball under it. It shares the cloth
// cabinet's door counter; a cabinet of its own would add its counter to HE_DOORS (state/MyVar.h).
const CabinetMember kCabinet[] = {
    {.symbol = "ExtraCabinet", .door = &MyVar::clothDraw, .openRest = 8, .closedRest = 16,
     .closeArea = "rball1close", .reopenArea = "rball1open", .item = "rball1", .pauseMs = 100,
     .other = CabinetMember::Other::Cloth},
};
// The first yellow ball's hollow in the cabinet of "f7", drawn anew with a slower drop.
const Socket::Member kSocket[] = {
    {.symbol = "ExtraSocket", .item = "yball1", .lastFrame = 12},
};
// The first yellow ball's hollow in the cabinet of "f7", shown again in "f4".
const SocketCopy::Member kSocketCopy[] = {
    {.symbol = "ExtraSocketCopy", .item = "yball1", .lastFrame = 10},
};
// The first yellow ball also fits a hollow in "f4" (the game's own socket drawing, in a target of
// its own).
const UseRow kUseRow[] = {
    {.view = "f4", .item = "yball1", .target = "extraHollow", .sound = "fix",
     .socket = "extraHollow.y1"},
};
// The clasp of box 1 drawn anew: the little box goes in faster.
const BoxSocket::Member kBoxSocket[] = {
    {.symbol = "ExtraBoxSocket", .item = "box1", .lastFrame = 20},
};
// The third colour wheel of box 1 drawn anew with six positions, on its colour at the fourth.
const Turner::Member kWheel[] = {
    {.symbol = "ExtraWheel", .positions = 6, .lastFrame = 25, .flag = &MyVar::clr3,
     .flagRest = 13},
};
// A second dial lock on the colour cabinet, in "f4", with the game's own three dials.
const DialLock::Member kDialLock[] = {
    {.symbol = "ExtraDialLock", .turn = EventType::Tap, .delayMs = 600},
};
// The blue keyhole of the key door drawn anew: its key turns sooner.
const KeyDoorPart::Member kKeyhole[] = {
    {.symbol = "ExtraKeyhole", .kind = K::Keyhole, .live = true, .key = "bluekey",
     .rod = &MyVar::rod1_Move, .rodName = "d1", .lastFrame = 24},
};
// A second plate of the drawer's digit lock, in "f4", read from the same clue.
const DigitLockMember kDigitLock[] = {
    {.symbol = "ExtraDigitLock", .fields = {"d1", "d2", "d3", "d4"}, .combination = "3851",
     .clueSeen = &MyVar::numClue1, .opened = &MyVar::txtEntr1, .openedView = "f19",
     .delayMs = 500},
};
// clang-format on

// ---- the drawings

// The frame of a view of the room scene, as the pack labels it.
int viewFrame(const std::string& view) {
  static const std::unique_ptr<Library> lib = loadContent(build::kContentDir, build::kSoundDir);
  const int f = lib->symbol("Sym312456bol1_135")->frameOf(view);
  EXPECT_GT(f, 0) << "no view " << view;
  return f;
}

// A clip placed in a view: one more layer of the room scene, on that view's frame alone.
std::string placeIn(const std::string& view, const std::string& name, const std::string& symbol,
                    double x, double y, double scale = 1) {
  const int f = viewFrame(view);
  std::ostringstream s;
  s << "  <layers symbol=\"Sym312456bol1_135\">\n"
    << "    <layer name=\"" << view << " extra\" depth=\"1\">\n"
    << "      <key frame=\"" << f << "\"><place name=\"" << name << "\" symbol=\"" << symbol
    << "\" x=\"" << x << "\" y=\"" << y << "\" scaleX=\"" << scale << "\" scaleY=\"" << scale
    << "\"/></key>\n"
    << "      <key frame=\"" << f + 1 << "\"/>\n"
    << "    </layer>\n"
    << "  </layers>\n";
  return s.str();
}

// A clip that an item drops into, over `under`: from above, faded, at frame 2 to its place at
// `lastFrame` ("end"), as a socket shows an item placed.
std::string dropIn(const std::string& symbol, int lastFrame, const std::string& under,
                   const std::string& item) {
  std::ostringstream s;
  s << "\n  <symbol name=\"" << symbol << "\" frames=\"" << lastFrame << "\" rest=\"stop\">\n"
    << "    <label frame=\"" << lastFrame << "\" name=\"end\"/>\n"
    << "    <layer name=\"under\"><key frame=\"1\">" << under << "</key></layer>\n"
    << "    <layer name=\"item\">\n"
    << "      <key frame=\"2\" tween=\"motion\" ease=\"in\"><place name=\"item\" symbol=\"" << item
    << "\" y=\"-90\" alpha=\"0\"/></key>\n"
    << "      <key frame=\"" << lastFrame << "\"><place name=\"item\" symbol=\"" << item
    << "\"/></key>\n"
    << "    </layer>\n"
    << "  </symbol>";
  return s.str();
}

// The symbol of a clip the game draws at one of its places, in a file of the pack: the copy
// draws the new member there instead.
struct Instead {
  const char* file;
  std::string from, to;
};
Instead instead(const char* file, const std::string& name, const std::string& symbol,
                const std::string& newSymbol) {
  return {file, "<place name=\"" + name + "\" symbol=\"" + symbol + "\"",
          "<place name=\"" + name + "\" symbol=\"" + newSymbol + "\""};
}

struct Case {
  const char* family;
  std::string drawing;           // the member's symbol, and where it is placed
  std::vector<Instead> instead;  // or where it is drawn in the game's stead
  std::function<void(BehaviourRegistry&)> row;
  std::span<const UseRow> use;  // or the row of the use table
  std::string play;             // a driver script from the "game" screen
};

// `n` taps on a dial or a selector, each turn let run to its rest.
std::string taps(const std::string& path, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "tap " + path + "\nwait 300\n";
  return s;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"pickups",
       placeIn("f4", "extraPickup", "ExtraPickup", 200, 300, 1.5) + R"(
  <symbol name="ExtraPickup">
    <layer name="item"><key frame="1"><place name="yball2" symbol="ItemYball"/></key></layer>
  </symbol>)",
       {},
       [](BehaviourRegistry& r) { registerPickups(r, kPickup); },
       {},
       "view f4\n"
       "tap gameAll.games.extraPickup.yball2\n"
       "expect flag yball2_Taken true\n"
       "wait 1000\n"
       "expect strip Yball2\n"},

      {"taken markers",
       placeIn("f1", "extraMarker", "ExtraMarker", 300, 200, 0.43) + R"(
  <symbol name="ExtraMarker">
    <layer name="look"><key frame="1"><place symbol="ItemYball"/></key></layer>
  </symbol>)",
       {},
       [](BehaviourRegistry& r) { registerMarkers(r, kMarker); },
       {},
       "view f1\n"
       "expect visible gameAll.games.extraMarker true\n"
       "view f4\n"
       "tap gameAll.games.yball1Pickup.yball1\n"
       "wait 1000\n"
       "view f1\n"
       "expect visible gameAll.games.extraMarker false\n"},

      {"cabinets",
       placeIn("f6", "extraCabinet", "ExtraCabinet", 250, 80, 0.5) + R"(
  <symbol name="ExtraCabinet" frames="16" rest="stop">
    <label frame="8" name="open"/>
    <label frame="16" name="close"/>
    <layer name="under the table"><key frame="1"><draw src="main/ctable_under.svg"/></key></layer>
    <layer name="item"><key frame="1"><place name="rball1" symbol="ItemRball" x="140" y="302"/></key></layer>
    <layer name="cloth">
      <key frame="1" tween="motion"><place name="cloth" symbol="MainCloth" x="0" y="72"/></key>
      <key frame="8" tween="motion"><place name="cloth" symbol="MainCloth" x="0" y="72" scaleY="0.13"/></key>
      <key frame="16"><place name="cloth" symbol="MainCloth" x="0" y="72"/></key>
    </layer>
    <layer name="table top"><key frame="1"><draw src="main/ctable_top.svg"/></key></layer>
    <layer name="areas">
      <key frame="8"><place name="rball1close" symbol="MainClothOpenArea" x="0" y="72"/></key>
      <key frame="9"/>
      <key frame="16"><place name="rball1open" symbol="MainClothClosedArea" x="0" y="72"/></key>
    </layer>
  </symbol>)",
       {},
       [](BehaviourRegistry& r) { registerCabinets(r, kCabinet); },
       {},
       "view f6\n"
       "tap gameAll.games.extraCabinet.cloth\n"
       "wait 500\n"
       "expect sound door\n"
       "expect frame gameAll.games.extraCabinet open\n"
       "expect flag clothDraw 1\n"
       "tap gameAll.games.extraCabinet.rball1\n"
       "wait 1000\n"
       "expect strip Rball1\n"},

      // Played by the use table's row of the item; at its last frame it completes the set.
      {"sockets",
       dropIn("ExtraSocket", 12, R"(<place symbol="F3Hollow"/>)", "ItemYball"),
       {instead("scene/views/f7.xml", "y1", "Symbol29_474", "ExtraSocket")},
       [](BehaviourRegistry& r) { registerSockets(r, kSocket); },
       {},
       "give Yball1\n"
       "set yball2_Hitted true\n"
       "set yball3_Hitted true\n"
       "view f7\n"
       "expect frame gameAll.games.ydoor.y2 end\n"
       "drag gameAll.games.speedControl.Yball1 gameAll.games.ydoor\n"
       "expect flag yball1_Hitted true\n"
       "expect frame gameAll.games.ydoor.y1 2\n"
       "expect flag yballs false\n"
       "wait 500\n"
       "expect frame gameAll.games.ydoor.y1 end\n"
       "expect flag yballs true\n"},

      {"socket copies",
       placeIn("f4", "extraCopy", "ExtraSocketCopy", 600, 200) + R"(
  <symbol name="ExtraSocketCopy" frames="10" rest="stop">
    <label frame="10" name="end"/>
    <layer name="ball"><key frame="10"><place name="ball" symbol="ItemYball"/></key></layer>
  </symbol>)",
       {},
       [](BehaviourRegistry& r) { registerSockets(r, {}, kSocketCopy); },
       {},
       "view f4\n"
       "expect frame gameAll.games.extraCopy 1\n"
       "set yball1_Hitted true\n"
       "view f5\n"
       "view f4\n"
       "expect frame gameAll.games.extraCopy end\n"},

      // The icon dropped on the new target is placed: it leaves the strip, and the socket the row
      // names plays.
      {"item use",
       placeIn("f4", "extraHollow", "ExtraHollow", 560, 380, 1.5) + R"(
  <symbol name="ExtraHollow">
    <layer name="hollow"><key frame="1"><place name="y1" symbol="Symbol29_474"/></key></layer>
  </symbol>)",
       {},
       nullptr,
       kUseRow,
       "give Yball1\n"
       "view f4\n"
       "expect frame gameAll.games.extraHollow.y1 1\n"
       "drag gameAll.games.speedControl.Yball1 gameAll.games.extraHollow\n"
       "expect flag yball1_Hitted true\n"
       "expect sound fix\n"
       "expect strip\n"
       "wait 500\n"
       "expect frame gameAll.games.extraHollow.y1 end\n"},

      // The box's own icon dropped on the closed box plays the clasp; at its last frame the box
      // opens.
      {"box sockets",
       dropIn("ExtraBoxSocket", 20, R"(<draw src="popups/clasp_recess_yellow.svg"/>)", "ItemBox1"),
       {instead("scene/views/f24.xml", "bb1", "Symbol64_512", "ExtraBoxSocket")},
       [](BehaviourRegistry& r) { registerBoxes(r, kBoxSocket); },
       {},
       "give Box1\n"
       "tap gameAll.games.speedControl.Box1\n"
       "expect view f24\n"
       "expect frame gameAll.games.b1Win.b1 1\n"
       "drag gameAll.games.speedControl.Box1 gameAll.games.b1Win.b1.b1Hit\n"
       "expect flag box1_Hitted true\n"
       "expect frame gameAll.games.b1Win.b1.bb1 2\n"
       "wait 700\n"
       "expect frame gameAll.games.b1Win.b1 2\n"},

      // Its selector turns it one position a press, through its six and round to the first; it
      // sets its colour at rest on its fourth.
      {"colour wheels",
       R"(
  <symbol name="ExtraWheel" frames="25">
    <label frame="2" name="b1"/>
    <label frame="6" name="b2"/>
    <label frame="10" name="b3"/>
    <label frame="14" name="b4"/>
    <label frame="18" name="b5"/>
    <label frame="22" name="b6"/>
    <label frame="25" name="end"/>
    <layer name="disc">
      <key frame="1" tween="motion"><place name="disc" symbol="F24WheelDisc"/></key>
      <key frame="5" tween="motion"><place name="disc" symbol="F24WheelDisc" rotation="60"/></key>
      <key frame="9" tween="motion"><place name="disc" symbol="F24WheelDisc" rotation="120"/></key>
      <key frame="13" tween="motion"><place name="disc" symbol="F24WheelDisc" rotation="180"/></key>
      <key frame="17" tween="motion"><place name="disc" symbol="F24WheelDisc" rotation="240"/></key>
      <key frame="21" tween="motion"><place name="disc" symbol="F24WheelDisc" rotation="300"/></key>
      <key frame="25"><place name="disc" symbol="F24WheelDisc" rotation="360"/></key>
    </layer>
    <layer name="glass"><key frame="1"><draw src="popups/wheel_glass.svg"/></key></layer>
  </symbol>)",
       {instead("scene/views/f24.xml", "m3", "Symbol61copy5_523", "ExtraWheel")},
       [](BehaviourRegistry& r) { registerWheels(r, kWheel); },
       {},
       "set box1_Hitted true\n"
       "view f24\n"
       "expect frame gameAll.games.b1Win.b1 2\n" +
           taps("gameAll.games.b1Win.b1.wheels.n3", 2) +
           "expect frame gameAll.games.b1Win.b1.wheels.m3 9\n"
           "expect flag clr3 false\n" +
           taps("gameAll.games.b1Win.b1.wheels.n3", 1) +
           "expect frame gameAll.games.b1Win.b1.wheels.m3 13\n"
           "expect flag clr3 true\n" +
           taps("gameAll.games.b1Win.b1.wheels.n3", 3) +
           "expect frame gameAll.games.b1Win.b1.wheels.m3 1\n" +
           taps("gameAll.games.b1Win.b1.wheels.n3", 1) +
           "expect frame gameAll.games.b1Win.b1.wheels.m3 5\n"
           "expect field gameAll.games.b1Win.b1.wheels.n3 count 1\n"
           "expect flag clr3 true\n"},

      // Its dials on their solution, with the three colours set, open it: box 1 is used up.
      {"dial locks",
       placeIn("f4", "extraLock", "ExtraDialLock", 560, 240, 0.8) + R"(
  <symbol name="ExtraDialLock" frames="2" rest="stop">
    <layer name="lock"><key frame="1"><draw src="f1/lock_housing.svg"/></key></layer>
    <layer name="bar">
      <key frame="1"><draw src="f1/lock_bar.svg" x="0" y="84"/></key>
      <key frame="2"/>
    </layer>
    <layer name="dials">
      <key frame="1">
        <place name="n1" symbol="Symbol61_349" x="-88" y="-96"/>
        <place name="n2" symbol="Symbol61copy3_353" x="0" y="-96"/>
        <place name="n3" symbol="Symbol61copy4_351" x="88" y="-96"/>
      </key>
    </layer>
  </symbol>)",
       {},
       [](BehaviourRegistry& r) { registerWheels(r, {}, kDialLock); },
       {},
       "give Box1\n"
       "set clr1 true\n"
       "set clr2 true\n"
       "set clr3 true\n"
       "view f4\n" +
           taps("gameAll.games.extraLock.n1", 5) + taps("gameAll.games.extraLock.n2", 6) +
           taps("gameAll.games.extraLock.n3", 4) + "expect flag Check1 false\n" +
           taps("gameAll.games.extraLock.n3", 1) +
           "expect flag Check1 true\n"
           "expect strip\n"
           "expect frame gameAll.games.extraLock 1\n"
           "wait 600\n"
           "expect frame gameAll.games.extraLock 2\n"},

      // The key dropped on the door turns in the new keyhole, which then draws its rod back.
      {"key door",
       R"(
  <symbol name="ExtraKeyhole" frames="24" rest="stop">
    <label frame="24" name="end"/>
    <layer name="plate"><key frame="1"><draw src="main/keyhole_blue.svg"/></key></layer>
    <layer name="key">
      <key frame="1"/>
      <key frame="2" tween="motion" ease="out"><place name="key" symbol="MainKeyInBlue" x="18" y="-30" alpha="0"/></key>
      <key frame="8" tween="motion" ease="inout"><place name="key" symbol="MainKeyInBlue"/></key>
      <key frame="22"><place name="key" symbol="MainKeyInBlue" rotation="90"/></key>
    </layer>
  </symbol>)",
       {instead("scene/views/f38.xml", "k1", "Symbol122copy3_626", "ExtraKeyhole")},
       [](BehaviourRegistry& r) { registerKeyDoor(r, kKeyhole); },
       {},
       "give Bluekey\n"
       "view f38\n"
       "drag gameAll.games.speedControl.Bluekey gameAll.games.kddoor\n"
       "expect flag bluekey_Hitted true\n"
       "expect frame gameAll.games.kddoor.k1 2\n"
       "expect sound key\n"
       "wait 800\n"
       "expect frame gameAll.games.kddoor.k1 end\n"
       "expect flag rod1_Move false\n"
       "wait 1200\n"
       "expect frame gameAll.games.kddoor.d1 end\n"
       "expect flag rod1_Move true\n"},

      // The combination typed in its fields, once the clue is seen, opens the drawer's view.
      {"digit lock",
       placeIn("f4", "extraPlate", "ExtraDigitLock", 560, 240, 0.6) + R"(
  <symbol name="ExtraDigitLock">
    <layer name="plate"><key frame="1"><draw src="f3/lock_plate.svg"/></key></layer>
    <layer name="digits"><key frame="1">
      <text name="d1" kind="input" x="-128" y="-77" width="58" height="102" font="Lato" size="76" bold="true" color="#2a1a0e" align="center"/>
      <text name="d2" kind="input" x="-62" y="-77" width="58" height="102" font="Lato" size="76" bold="true" color="#2a1a0e" align="center"/>
      <text name="d3" kind="input" x="4" y="-77" width="58" height="102" font="Lato" size="76" bold="true" color="#2a1a0e" align="center"/>
      <text name="d4" kind="input" x="70" y="-77" width="58" height="102" font="Lato" size="76" bold="true" color="#2a1a0e" align="center"/>
    </key></layer>
  </symbol>)",
       {},
       [](BehaviourRegistry& r) { registerDigitLock(r, kDigitLock); },
       {},
       "set numClue1 true\n"
       "view f4\n"
       "type 385\n"
       "expect text gameAll.games.extraPlate.d3 5\n"
       "expect flag txtEntr1 false\n"
       "type 1\n"
       "expect flag txtEntr1 true\n"
       "wait 600\n"
       "expect view f19\n"},
  };
  return all;
}

// Plays a case in a copy of the pack with its drawing, bound with its row or without it; returns
// what failed ("" for nothing).
std::string play(const Case& c, bool withRow) {
  std::string name = c.family;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  PackCopy pack(name);
  std::ofstream(fs::path(pack.dir()) / "scene" / "views" / "extra.xml")
      << "<content>\n"
      << c.drawing << "\n</content>\n";
  for (const Instead& i : c.instead) pack.edit(i.file, i.from, i.to);
  GamePack more;
  more.contentDir = pack.dir();
  if (withRow) {
    more.more = c.row;
    more.use = c.use;
  }
  GameFixture game(GameFixture::offline(), nullptr, more);
  if (std::string why = game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 2600\n");
      !why.empty())
    return "start: " + why;
  return game.run(c.play);
}

TEST(AddARow, EachFamilyPlaysAMemberAddedByOneRow) {
  for (const Case& c : cases()) {
    EXPECT_EQ(play(c, true), "") << c.family;
    // The drawing alone is not the member: the play needs the row.
    EXPECT_NE(play(c, false), "") << c.family << " plays without its row";
  }
}

// A row that could never work fails when it is bound, at start, not in play: one that names no item
// (or, for a socket, an item of no set), a use row that a row before it shadows (the same view
// and item: no drop would reach it), a digit lock whose combination is not one digit a field.
TEST(AddARow, ARowThatCannotWorkFailsAtStart) {
  // clang-format off
  const PickupMember pickup[] = {{.symbol = "BadPickup", .item = "yball9"}};
  const TakenMarker::Member marker[] = {{.symbol = "BadMarker", .item = "Yball1"}};
  const CabinetMember cabinet[] = {
      {.symbol = "BadCabinet", .door = &MyVar::clothDraw, .openRest = 8, .closedRest = 16,
       .closeArea = "a", .reopenArea = "b", .item = "rball"}};
  const Socket::Member socket[] = {{.symbol = "BadSocket", .item = "box1", .lastFrame = 12}};
  const BoxSocket::Member box[] = {{.symbol = "BadBoxSocket", .item = "box3", .lastFrame = 20}};
  const KeyDoorPart::Member keyhole[] = {
      {.symbol = "BadKeyhole", .kind = K::Keyhole, .key = "goldkey", .rod = &MyVar::rod1_Move, .lastFrame = 24}};
  const UseRow noItem[] = {{.view = "f4", .item = "", .target = "t", .sound = "fix", .socket = "t.s"}};
  const UseRow theGames[] = {
      {.view = "f7", .item = "yball1", .target = "t", .sound = "fix", .socket = "t.s"}};
  const UseRow twice[] = {
      {.view = "f4", .item = "yball1", .target = "t", .sound = "fix", .socket = "t.s"},
      {.view = "f4", .item = "yball1", .target = "u", .sound = "fix", .socket = "u.s"}};
  const DigitLockMember lock[] = {
      {.symbol = "BadDigitLock", .fields = {"d1", "d2", "d3", "d4"}, .combination = "385",
       .clueSeen = &MyVar::numClue1, .opened = &MyVar::txtEntr1, .openedView = "f19", .delayMs = 500}};
  // clang-format on
  const std::pair<const char*, std::function<void(BehaviourRegistry&)>> bad[] = {
      {"pickup", [&](BehaviourRegistry& r) { registerPickups(r, pickup); }},
      {"marker", [&](BehaviourRegistry& r) { registerMarkers(r, marker); }},
      {"cabinet", [&](BehaviourRegistry& r) { registerCabinets(r, cabinet); }},
      {"socket", [&](BehaviourRegistry& r) { registerSockets(r, socket); }},
      {"box socket", [&](BehaviourRegistry& r) { registerBoxes(r, box); }},
      {"keyhole", [&](BehaviourRegistry& r) { registerKeyDoor(r, keyhole); }},
      {"use row of no item", [&](BehaviourRegistry& r) { registerSceneBehaviours(r, noItem); }},
      {"use row the game has", [&](BehaviourRegistry& r) { registerSceneBehaviours(r, theGames); }},
      {"use row twice", [&](BehaviourRegistry& r) { registerSceneBehaviours(r, twice); }},
      {"digit lock", [&](BehaviourRegistry& r) { registerDigitLock(r, lock); }},
  };
  for (const auto& [what, bind] : bad) {
    BehaviourRegistry r;
    EXPECT_ANY_THROW(bind(r)) << what;
  }
  // The page's rows bind.
  BehaviourRegistry r;
  for (const Case& c : cases())
    if (c.row) {
      EXPECT_NO_THROW(c.row(r)) << c.family;
    }
  EXPECT_NO_THROW(registerSceneBehaviours(r, kUseRow));
}

// Each of the page's rows (its ```cpp blocks under "Adding a member", one a family) is one of
// the rows played above, word for word.
TEST(AddARow, TheDocumentsRowsAreTheRowsPlayed) {
  auto read = [](const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
  };
  // Lines without their indentation: the page indents a block by its list item.
  auto unindented = [](const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
      out += line.substr(std::min(line.find_first_not_of(' '), line.size())) + "\n";
    return out;
  };
  const std::string page = read(std::string(HE_SOURCE_DIR) + "/docs/objects.md");
  const std::string test =
      unindented(read(std::string(HE_SOURCE_DIR) + "/tests/game/add_a_row_test.cpp"));
  const auto from = page.find("## Adding a member");
  ASSERT_NE(from, std::string::npos);
  const std::string section = page.substr(from, page.find("\n## ", from + 1) - from);

  int blocks = 0;
  for (auto at = section.find("```cpp\n"); at != std::string::npos;
       at = section.find("```cpp\n", at)) {
    at += 7;
    const auto end = section.find("```", at);
    ASSERT_NE(end, std::string::npos);
    // Up to the line of the closing fence.
    const std::string rows = unindented(section.substr(at, section.rfind('\n', end) + 1 - at));
    EXPECT_NE(test.find(rows), std::string::npos) << "not a row played by this test:\n" << rows;
    ++blocks;
    at = end + 3;
  }
  EXPECT_EQ(blocks, static_cast<int>(cases().size())) << "one worked example a family";
}

}  // namespace
}  // namespace he::testing
