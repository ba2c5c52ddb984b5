/*
 * Hides the distant picture of an item once the player has taken it. Each table row ties a symbol
 * to an item name, and registration binds the symbol to a TakenMarker that looks up the item's
 * taken flag. The marker only reads that flag; collecting the item, as the pickups do, sets it.
 * The check sits in the script of frame 1, so a marker already on show reacts to a change when its
 * timeline next comes to that frame.
 */
#include "objects/markers.h"

#include "objects/objects.h"
#include "state/items.h"

namespace he {

namespace {

// In the order of the icons in the inventory bar.
// clang-format off
const TakenMarker::Member kMembers[] = {
    {.symbol = "Symbol117_317", .item = "yball1"},
    {.symbol = "Symbol128_424", .item = "yball2"},
    {.symbol = "Symbol133_468", .item = "yball3"},
    {.symbol = "Symbol26_426", .item = "redkey"},
    {.symbol = "Symbol139_149", .item = "gball1"},
    {.symbol = "Symbol141copy3_327", .item = "gball2"},
    {.symbol = "Symbol142_329", .item = "gball3"},
    {.symbol = "Symbol137_437", .item = "bluekey"},
    {.symbol = "Symbol145copy2_157", .item = "redarr1"},
    {.symbol = "Symbol150_488", .item = "rball1"},
    {.symbol = "Symbol156copy13_65", .item = "rball2"},
    {.symbol = "Symbol157_440", .item = "rball3", .stops = true},
    {.symbol = "Symbol1copy24_73", .item = "redarr2"},
    {.symbol = "Symbol166_380", .item = "redarr3"},
    {.symbol = "Symbol167_347", .item = "key1"},
    {.symbol = "Symbol170_168", .item = "vball1"},
    {.symbol = "Symbol180_447", .item = "vball2"},
    {.symbol = "Symbol199_357", .item = "vball3"},
    {.symbol = "Symbol174_445", .item = "key2"},
    {.symbol = "Symbol176_174", .item = "box1"},
    {.symbol = "Symbol181_451", .item = "redarr4"},
    {.symbol = "Symbol183copy_420", .item = "diamond1"},
    {.symbol = "Symbol185copy2_453", .item = "diamond2"},
    {.symbol = "Symbol11copy6_107", .item = "diamond3"},
    {.symbol = "Symbol187copy3_386", .item = "diamond4"},
    {.symbol = "Symbol188copy3_389", .item = "diamond5"},
    {.symbol = "Symbol11copy2_392", .item = "diamond6"},
    {.symbol = "Symbol193_375", .item = "box2"},
    {.symbol = "Symbol192copy2_404", .item = "redarr5"},
};
// clang-format on

}  // namespace

std::span<const TakenMarker::Member> TakenMarker::members() { return kMembers; }

// taken_ is bound to the flag itself and not to a copy, so a later run of setUp sees an item taken
// since the marker was built.
TakenMarker::TakenMarker(Clip& c, const Member& m)
    : Behaviour(c), m_(m), taken_(*item(m.item).taken) {
  frameScript(1, [this] { setUp(); });
}

void TakenMarker::setUp() {
  if (m_.stops) clip().stop();
  // A hidden marker stays hidden; a new copy of the clip starts visible.
  if (taken_) clip().setVisible(false);
}

void registerMarkers(BehaviourRegistry& r, std::span<const TakenMarker::Member> members) {
  for (const auto& m : members) {
    item(m.item);  // a row that names no item fails here, at start
    // The factory captures the row by reference and the marker keeps that reference, so the row
    // must stay in place as long as either exists.
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<TakenMarker>(c, m); });
  }
}

void registerMarkers(BehaviourRegistry& r) { registerMarkers(r, kMembers); }

}  // namespace he
