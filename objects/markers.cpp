#include "objects/markers.h"


#include "objects/objects.h"
#include "state/MyVar.h"

namespace he {

namespace {

// In the order of the icons in the inventory bar.
const TakenMarker::Member kMembers[29] = {
    {"Symbol117_317", "Yball1", &MyVar::yball1_Taken, false},
    {"Symbol128_424", "Yball2", &MyVar::yball2_Taken, false},
    {"Symbol133_468", "Yball3", &MyVar::yball3_Taken, false},
    {"Symbol26_426", "Redkey", &MyVar::redkey_Taken, false},
    {"Symbol139_149", "Gball1", &MyVar::gball1_Taken, false},
    {"Symbol141copy3_327", "Gball2", &MyVar::gball2_Taken, false},
    {"Symbol142_329", "Gball3", &MyVar::gball3_Taken, false},
    {"Symbol137_437", "Bluekey", &MyVar::bluekey_Taken, false},
    {"Symbol145copy2_157", "Redarr1", &MyVar::redarr1_Taken, false},
    {"Symbol150_488", "Rball1", &MyVar::rball1_Taken, false},
    {"Symbol156copy13_65", "Rball2", &MyVar::rball2_Taken, false},
    {"Symbol157_440", "Rball3", &MyVar::rball3_Taken, true},
    {"Symbol1copy24_73", "Redarr2", &MyVar::redarr2_Taken, false},
    {"Symbol166_380", "Redarr3", &MyVar::redarr3_Taken, false},
    {"Symbol167_347", "Key1", &MyVar::key1_Taken, false},
    {"Symbol170_168", "Vball1", &MyVar::vball1_Taken, false},
    {"Symbol180_447", "Vball2", &MyVar::vball2_Taken, false},
    {"Symbol199_357", "Vball3", &MyVar::vball3_Taken, false},
    {"Symbol174_445", "Key2", &MyVar::key2_Taken, false},
    {"Symbol176_174", "Box1", &MyVar::box1_Taken, false},
    {"Symbol181_451", "Redarr4", &MyVar::redarr4_Taken, false},
    {"Symbol183copy_420", "Diamond1", &MyVar::diamond1_Taken, false},
    {"Symbol185copy2_453", "Diamond2", &MyVar::diamond2_Taken, false},
    {"Symbol11copy6_107", "Diamond3", &MyVar::diamond3_Taken, false},
    {"Symbol187copy3_386", "Diamond4", &MyVar::diamond4_Taken, false},
    {"Symbol188copy3_389", "Diamond5", &MyVar::diamond5_Taken, false},
    {"Symbol11copy2_392", "Diamond6", &MyVar::diamond6_Taken, false},
    {"Symbol193_375", "Box2", &MyVar::box2_Taken, false},
    {"Symbol192copy2_404", "Redarr5", &MyVar::redarr5_Taken, false},
};

}  // namespace

const TakenMarker::Member (&TakenMarker::members())[29] { return kMembers; }

TakenMarker::TakenMarker(Clip& c, const Member& m) : Behaviour(c), m_(m) {
  frameScript(1, [this] { setUp(); });
}

void TakenMarker::setUp() {
  if (m_.stops) clip().stop();
  // A hidden marker stays hidden; a new copy of the clip starts visible.
  if (*m_.taken) clip().setVisible(false);
}

void registerMarkers(BehaviourRegistry& r) {
  for (const auto& m : kMembers)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<TakenMarker>(c, m); });
}

}  // namespace he
