#include "objects/objects.h"

namespace he {

void registerObjectBehaviours(BehaviourRegistry& r) {
  registerMarkers(r);
}

}  // namespace he
