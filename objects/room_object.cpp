#include "objects/room_object.h"

#include "scene/scene.h"

namespace he {

RoomScene& RoomObject::scene() const { return ancestor<RoomScene>(); }

void RoomObject::lockBetween(int fromFrame, int toFrame) {
  frameStep(fromFrame, [this] { scene().DisabledFunc(); });
  frameStep(toFrame - 1, [this] { scene().EnabledFunc(); });
}

}  // namespace he
