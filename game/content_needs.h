// What the game reaches of the content pack by name: the instance paths and frame labels its
// behaviours look up. The hosts check the pack against it once it is loaded, before the first
// frame, and a pack that lacks one is broken. A lookup added to the code adds its row here.
#pragma once

#include <vector>

#include "platform/content.h"

namespace he {

std::vector<ContentNeed> contentNeeds();

}  // namespace he
