/*
 * Fills one behaviour registry by calling each object family's own registration in turn.
 */
#include "objects/objects.h"

namespace he {

void registerObjectBehaviours(BehaviourRegistry& r) {
  registerMarkers(r);
  registerPickups(r);
  registerCabinets(r);
  registerSockets(r);
  registerDigitLock(r);
  registerBoxes(r);
  registerWheels(r);
  registerKeyDoor(r);
}

}  // namespace he
