#include "objects/objects.h"

namespace he {

void registerObjectBehaviours(BehaviourRegistry& r) {
  (void)r;  // each family adds its members here
}

}  // namespace he
