// The key door in "f38" (`kddoor`) and the exit. Each coloured key goes into its keyhole (`k1`
// blue, `k2` red, `k3` green), which the use table plays from frame 2; at the keyhole's last frame
// ("end") the key's rod (`d1`..`d3`) slides back. At its own last frame a rod records that it has
// moved and asks the room scene whether all three keys are in; the third starts the lever `lr`,
// which shows "main". There, with the door unlocked, the final door's `md2` plays the escape: it
// stops every sound, hides the right arrow and, at its last frame, ends the game.
//
// Nothing is kept in the clips: every showing rebuilds the door from the key and rod flags, so a
// keyhole or a rod whose view was left mid-animation moves on at the next showing. "main" shows
// the door a second time, small: display copies, which take no lock and call no check (a rod copy
// still records its rod's move).
//
// Every live part takes the input lock on its frame 2 and gives it back at its unlock frame, one
// frame before its last.
#pragma once

#include <span>

#include "objects/room_object.h"

namespace he {

class RoomScene;

class KeyDoorPart final : public RoomObject {
 public:
  enum class Kind {
    Keyhole,  // frame 1 empty, "end" the key turned; starts its rod
    Rod,      // frame 1 bolted, "end" drawn back; records its move, asks for the keys
    Lever,    // frame 1 the locked door; its last frame shows "main"
    Exit,     // frame 1 the closed exit door; its last frame ends the game
  };
  struct Member {
    const char* symbol;
    Kind kind;
    bool live = false;              // false: a display copy, with no lock and no check
    const char* key = nullptr;      // its key (keyholes, rods; state/items.h): placed or not
    bool* rod = nullptr;            // its rod's moved flag: read by keyholes, written by rods
    const char* rodName = nullptr;  // a keyhole's rod, its sibling
    int lastFrame;                  // "end"
  };
  static std::span<const Member> members();

  KeyDoorPart(Clip& c, const Member& m);

 private:
  void keyholeEnd();
  void rodEnd();
  void exitEnd();

  const Member& m_;
  const bool* key_;  // its key's placed flag
};

void registerKeyDoor(BehaviourRegistry& r);
// Binds more parts (the rows must outlive the registry).
void registerKeyDoor(BehaviourRegistry& r, std::span<const KeyDoorPart::Member> parts);

}  // namespace he
