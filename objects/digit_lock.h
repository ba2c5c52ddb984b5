// The digit lock and its clue. The lock is four one-digit input fields on a wall plate; it opens
// when they hold its combination and the clue has been uncovered, records it in the world state
// and shows its opened view half a second later (the drawer there then opens by itself). The
// clue is a board under a cloth: a tap slides the cloth away, and at the end of that animation
// the board's digits count as seen.
//
// Focus rules of the lock: a field that receives the focus is emptied (no change by the player:
// no sound, no test). After the player changes field n, "type" plays and the focus goes to the
// first empty field of n..4, else of 1..4, else to no field; then the combination is tested.
//
// Clue timeline: 1 the cloth in place (tap area armed); 2..9 the cloth moving away (input lock
// from 2, released at 9); 10 "end", the clue in view.
#pragma once

#include <array>
#include <span>

#include "objects/room_object.h"

namespace he {

class RoomScene;

struct DigitLockMember {
  const char* symbol;
  std::array<const char*, 4> fields;  // in tab order
  const char* combination;            // one digit a field, in field order: what the clue shows
  const bool* clueSeen;               // the clue has been uncovered
  bool* opened;                       // the lock is open
  const char* openedView;             // shown once it is open
  double delayMs;                     // from opening to showing that view
};

struct LockClueMember {
  const char* symbol;
  const char* cloth;         // the tap area that slides away
  bool* moved;               // set at the tap
  bool* seen;                // set at the last frame
  int moveFrom, movedFrame;  // the cloth moves from this frame and rests on the other ("end")
};

std::span<const DigitLockMember> digitLockMembers();
std::span<const LockClueMember> lockClueMembers();

class DigitLock final : public RoomObject {
 public:
  DigitLock(Clip& c, const DigitLockMember& m);

 private:
  Clip* field(int i) const { return get(m_.fields[static_cast<size_t>(i)]); }
  bool empty(int i) const;
  void txtFun34();
  void checkFocus(int i);
  void clickfun(int n);
  void open();

  const DigitLockMember& m_;
};

class LockClue final : public RoomObject {
 public:
  LockClue(Clip& c, const LockClueMember& m);

 private:
  void setUp();
  void clMveFuncx();

  const LockClueMember& m_;
};

void registerDigitLock(BehaviourRegistry& r);
// Binds more locks and clues (the rows must outlive the registry).
void registerDigitLock(BehaviourRegistry& r, std::span<const DigitLockMember> locks,
                       std::span<const LockClueMember> clues = {});

}  // namespace he
