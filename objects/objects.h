// The room objects: the clips placed in the views, one family to a file (pickups, cabinets,
// markers, sockets...). Each family is one class and a table of its members, bound to the
// members' symbol names.
#pragma once

#include "platform/behaviour.h"

namespace he {

void registerMarkers(BehaviourRegistry& r);
void registerPickups(BehaviourRegistry& r);
void registerCabinets(BehaviourRegistry& r);
void registerSockets(BehaviourRegistry& r);
void registerDigitLock(BehaviourRegistry& r);
void registerBoxes(BehaviourRegistry& r);
void registerWheels(BehaviourRegistry& r);
void registerKeyDoor(BehaviourRegistry& r);

// Every family's members.
void registerObjectBehaviours(BehaviourRegistry& r);

}  // namespace he
