// Sockets: the small clip inside a drop target that shows a placed item going into place. The use
// table plays a socket from frame 2 when it places the item; the socket takes the input lock
// there, gives it back one frame before its last and, on its last frame ("end"), asks the room
// scene whether the item's set is complete. A socket keeps no state: each showing of its view
// rebuilds its picture from the item's placed flag, so a socket cut short before its last frame
// completes its set at the next showing. Display copies show a socket again in another view,
// without lock or check. The diamond board waits on frame 1 and shows the completed board on
// frame 2.
#pragma once

#include <span>
#include <string_view>

#include "objects/room_object.h"

namespace he {

class RoomScene;

class Socket final : public RoomObject {
 public:
  // The item it shows placed (state/items.h): its placed flag, and the set whose check it calls.
  struct Member {
    const char* symbol;
    const char* item;
    int lastFrame;  // "end"
  };
  static std::span<const Member> members();

  Socket(Clip& c, const Member& m);

 private:
  const Member& m_;
  const bool& placed_;    // the item's placed flag
  std::string_view set_;  // the item's set
};

// A socket shown again in another view: frame 1 empty, "end" placed, by one flag.
class SocketCopy final : public Behaviour {
 public:
  struct Member {
    const char* symbol;
    const char* item = nullptr;  // its placed flag selects "end"
    const bool* flag = nullptr;  // or this flag, for a copy that shows no item placed
    int lastFrame;
    const char* hides = nullptr;  // an item whose child hides at "end" once it is taken
  };
  static std::span<const Member> members();

  SocketCopy(Clip& c, const Member& m);

 private:
  const Member& m_;
  const bool& placed_;
};

// `ddoor` in "f35": frame 1 waiting for the diamonds, frame 2 the completed board.
class DiamondBoard final : public Behaviour {
 public:
  explicit DiamondBoard(Clip& c);
};

void registerSockets(BehaviourRegistry& r);
// Binds more members (the rows must outlive the registry).
void registerSockets(BehaviourRegistry& r, std::span<const Socket::Member> sockets,
                     std::span<const SocketCopy::Member> copies = {});

}  // namespace he
