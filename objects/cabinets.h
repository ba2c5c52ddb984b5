// Cabinets: a clip with something that opens and closes (a door, a drawer, a cloth) and one item
// inside. Each has a door counter in the world state (0 never opened, 1 rests open, 2 rests closed
// after opening), written only at its rest frames, so every view shows the cabinet as the player
// left it. Once open it closes and reopens by its two areas until its item is taken; taking the
// item closes it for good. Display copies show a cabinet in another view: they follow and advance
// the same counter, silently, and take no input.
//
// Timeline: 1 closed; 2..O-1 opening (lock from 2, released at O-1, sound "door" at 2);
// O "open"; O+1..C-1 closing (lock from O+1, released at C-1, "door" at O+1); C "close".
#pragma once

#include <span>

#include "objects/collect.h"
#include "objects/room_object.h"

namespace he {

class RoomScene;

// One cabinet. Its item (state/items.h) gives the item child's name, the taken flag and the icon.
struct CabinetMember {
  enum class Other { None, Cloth, RedKeyMove };
  const char* symbol;
  int* door;                      // its door counter in MyVar
  int openRest, closedRest;       // O ("open") and C ("close")
  const char* closeArea;          // shown in the open state
  const char* reopenArea;         // shown in the closed state
  const char* item;               // the item inside
  double pauseMs = 100;           // the collect sequence's pause
  const bool* trigger = nullptr;  // opens it by itself at set-up from counter 0; nullptr: none
  Other other = Other::None;
};

struct CabinetCopyMember {
  const char* symbol;
  const char* shows;  // the cabinet it shows
  int* door;
  const bool* trigger = nullptr;  // nullptr: none
  int openRest, closedRest;
  bool placedBalls = false;  // shows the placed violet balls by its children a1..a3
};

std::span<const CabinetMember> cabinetMembers();
std::span<const CabinetCopyMember> cabinetCopyMembers();

class Cabinet final : public RoomObject {
 public:
  Cabinet(Clip& c, const CabinetMember& m);

  // White, alpha 1, blur 12 by 12, strength 2, high quality.
  static constexpr Glow kItemGlow{0xffffff, 1, 12, 12, 2, 3};

 private:
  void setUp();
  void openRest();
  void closedRest();
  void arm(const char* area, const char* key, std::function<void()> fn);
  void collectItem();

  const CabinetMember& m_;
  Glow glow_{};  // the item glow, built at the open rest frame
};

class CabinetCopy final : public Behaviour {
 public:
  CabinetCopy(Clip& c, const CabinetCopyMember& m);

 private:
  void setUp();
  const CabinetCopyMember& m_;
};

void registerCabinets(BehaviourRegistry& r);
// Binds more members (the rows must outlive the registry).
void registerCabinets(BehaviourRegistry& r, std::span<const CabinetMember> members,
                      std::span<const CabinetCopyMember> copies = {});

}  // namespace he
