// The game's composition root: binds the layers to the runtime — which behaviour goes with which
// content symbol, the settings the application root is made with, and what the automation
// driver may ask of the game. It may reach every layer; no layer reaches it (main.cpp, the tests
// and the benchmarks start the game through it).
#pragma once

#include <span>

#include "app/config.h"
#include "platform/host.h"
#include "scene/item_use.h"

namespace he {

// `moreUse`: rows of the use table beside the game's own, for a copy of the pack that adds to it.
void registerBehaviours(BehaviourRegistry& r, const GameConfig& config,
                        std::span<const UseRow> moreUse = {});
std::unique_ptr<GameProbe> makeGameProbe(Stage& stage);
GameBinding gameBinding(const GameConfig& config);

}  // namespace he
