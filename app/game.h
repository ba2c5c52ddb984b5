// Binds the game to the runtime: which behaviour goes with which content symbol, and what the
// automation driver may ask of the game.
#pragma once

#include "app/config.h"
#include "platform/host.h"

namespace he {

void registerBehaviours(BehaviourRegistry& r, const GameConfig& config);
std::unique_ptr<GameProbe> makeGameProbe(Stage& stage);
GameBinding gameBinding(const GameConfig& config);

}  // namespace he
