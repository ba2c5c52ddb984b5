// Adding a member to a family is one row: for each family, a copy of the content pack gets one more
// member drawn in a view, the one row is bound beside the game's own, and the game plays it. These
// are the worked examples of docs/objects.md.
#include <filesystem>
#include <fstream>

#include "objects/cabinets.h"
#include "objects/markers.h"
#include "objects/pickups.h"
#include "objects/sockets.h"
#include "tests/game/game_fixture.h"

namespace he::testing {
namespace {

namespace fs = std::filesystem;

// ---- the rows, as docs/objects.md shows them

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
// The first yellow ball's hollow in the cabinet of "f7", shown again in "f4".
const SocketCopy::Member kSocketCopy[] = {
    {.symbol = "ExtraSocketCopy", .item = "yball1", .lastFrame = 10},
};

struct Case {
  const char* family;
  const char* xml;  // one more file of the pack, in content/scene/views/
  std::function<void(BehaviourRegistry&)> row;
  const char* play;  // a driver script from the "game" screen
};

const Case kCases[] = {
    {"pickups", R"(<content>
  <layers symbol="Sym312456bol1_135">
    <layer name="f4 extra" depth="1">
      <key frame="6"><place name="extraPickup" symbol="ExtraPickup" x="200" y="300" scaleX="1.5" scaleY="1.5"/></key>
      <key frame="7"/>
    </layer>
  </layers>
  <symbol name="ExtraPickup">
    <layer name="item"><key frame="1"><place name="yball2" symbol="ItemYball"/></key></layer>
  </symbol>
</content>)",
     [](BehaviourRegistry& r) { registerPickups(r, kPickup); },
     "view f4\n"
     "tap gameAll.games.extraPickup.yball2\n"
     "expect flag yball2_Taken true\n"
     "wait 1000\n"
     "expect strip Yball2\n"},

    {"taken markers", R"(<content>
  <layers symbol="Sym312456bol1_135">
    <layer name="f1 extra" depth="1">
      <key frame="3"><place name="extraMarker" symbol="ExtraMarker" x="300" y="200" scaleX="0.43" scaleY="0.43"/></key>
      <key frame="4"/>
    </layer>
  </layers>
  <symbol name="ExtraMarker">
    <layer name="look"><key frame="1"><place symbol="ItemYball"/></key></layer>
  </symbol>
</content>)",
     [](BehaviourRegistry& r) { registerMarkers(r, kMarker); },
     "view f1\n"
     "expect visible gameAll.games.extraMarker true\n"
     "view f4\n"
     "tap gameAll.games.yball1Pickup.yball1\n"
     "wait 1000\n"
     "view f1\n"
     "expect visible gameAll.games.extraMarker false\n"},

    {"cabinets", R"(<content>
  <layers symbol="Sym312456bol1_135">
    <layer name="f6 extra" depth="1">
      <key frame="8"><place name="extraCabinet" symbol="ExtraCabinet" x="250" y="80" scaleX="0.5" scaleY="0.5"/></key>
      <key frame="9"/>
    </layer>
  </layers>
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
  </symbol>
</content>)",
     [](BehaviourRegistry& r) { registerCabinets(r, kCabinet); },
     "view f6\n"
     "tap gameAll.games.extraCabinet.cloth\n"
     "wait 500\n"
     "expect sound door\n"
     "expect frame gameAll.games.extraCabinet open\n"
     "expect flag clothDraw 1\n"
     "tap gameAll.games.extraCabinet.rball1\n"
     "wait 1000\n"
     "expect strip Rball1\n"},

    {"sockets", R"(<content>
  <layers symbol="Sym312456bol1_135">
    <layer name="f4 extra" depth="1">
      <key frame="6"><place name="extraCopy" symbol="ExtraSocketCopy" x="600" y="200"/></key>
      <key frame="7"/>
    </layer>
  </layers>
  <symbol name="ExtraSocketCopy" frames="10" rest="stop">
    <label frame="10" name="end"/>
    <layer name="ball"><key frame="10"><place name="ball" symbol="ItemYball"/></key></layer>
  </symbol>
</content>)",
     [](BehaviourRegistry& r) { registerSockets(r, {}, kSocketCopy); },
     "view f4\n"
     "expect frame gameAll.games.extraCopy 1\n"
     "set yball1_Hitted true\n"
     "view f5\n"
     "view f4\n"
     "expect frame gameAll.games.extraCopy end\n"},
};

// A copy of the content pack in a folder of its own, with one more file.
std::string packWith(const std::string& name, const std::string& xml) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("he_pack_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::copy(build::kContentDir, dir, fs::copy_options::recursive);
  std::ofstream(dir / "scene" / "views" / "extra.xml") << xml;
  return dir.string();
}

TEST(AddARow, EachFamilyPlaysAMemberAddedByOneRow) {
  for (const Case& c : kCases) {
    std::string name = c.family;
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    const std::string dir = packWith(name, c.xml);
    {
      GameFixture game(GameFixture::offline(), nullptr, GamePack{dir, c.row});
      ASSERT_EQ(game.run("tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 2600\n"), "") << c.family;
      EXPECT_EQ(game.run(c.play), "") << c.family;
    }
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace he::testing
