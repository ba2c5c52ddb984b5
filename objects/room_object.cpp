#include "objects/room_object.h"

#include <string>

#include "scene/scene.h"

namespace he {

RoomScene& RoomObject::scene() const { return ancestor<RoomScene>(); }

void RoomObject::lockBetween(int fromFrame, int toFrame) {
  // The lock comes free on the frame before `toFrame`. A span that ends where it starts, or whose
  // end the clip never reaches (a label the drawing lacks is frame 0), would take the lock and
  // never give it back: such a clip takes none, and the fault is logged.
  if (fromFrame < 1 || toFrame - 1 <= fromFrame || toFrame - 1 > clip().totalFrames()) {
    stage().fault(clip().name() + ": the input lock from frame " + std::to_string(fromFrame) +
                  " to " + std::to_string(toFrame) + " does not fit its " +
                  std::to_string(clip().totalFrames()) + " frames");
    return;
  }
  frameStep(fromFrame, [this] { scene().DisabledFunc(); });
  frameStep(toFrame - 1, [this] { scene().EnabledFunc(); });
}

}  // namespace he
