// Sockets: the small clip inside a drop target that shows a placed item going into place. The use
// table plays a socket from frame 2 when it places the item; the socket takes the input lock
// there, gives it back one frame before its last and, on its last frame ("end"), asks the room scene
// whether the item's set is complete. A socket keeps no state: each showing of its view rebuilds
// its picture from the item's placed flag, so a socket cut short before its last frame completes
// its set at the next showing. Display copies show a socket again in another view, without lock
// or check. The diamond board waits on frame 1 and shows the completed board on frame 2.
#pragma once

#include "objects/room_object.h"

namespace he {

class RoomScene;

class Socket final : public RoomObject {
 public:
  struct Member {
    const char* symbol;
    const char* path;         // from the room scene: drop target, then the socket's instance name
    const bool* placed;       // the item's placed flag
    const bool* set;          // its set's flag
    void (RoomScene::*check)();
    int lastFrame;            // "end"
  };
  static const Member (&members())[25];

  Socket(Clip& c, const Member& m);

 private:
  const Member& m_;
};

// A socket shown again in another view: frame 1 empty, "end" placed, by one flag.
class SocketCopy final : public Behaviour {
 public:
  struct Member {
    const char* symbol;
    const bool* placed;   // selects "end"
    int lastFrame;
    const bool* hideBall; // when true at "end", its child `rball2` hides (the pillow's copy)
  };
  static const Member (&members())[19];

  SocketCopy(Clip& c, const Member& m);

 private:
  const Member& m_;
};

// `ddoor` in "f35": frame 1 waiting for the diamonds, frame 2 the completed board.
class DiamondBoard final : public Behaviour {
 public:
  explicit DiamondBoard(Clip& c);
};

void registerSockets(BehaviourRegistry& r);

}  // namespace he
