// house-escape: a point-and-click game of escaping from a house.
#include "app/game.h"
#include "build_settings.h"

int main(int argc, char** argv) {
  he::GameConfig config = he::GameConfig::fromBuild();
  he::GameBinding binding = he::gameBinding(config);
  binding.httpTimeouts = {he::build::kHttpConnectTimeoutMs, he::build::kHttpTotalTimeoutMs};
  return he::runGame(argc, argv, binding, he::build::kContentDir, he::build::kSoundDir);
}
