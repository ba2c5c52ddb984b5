// house-escape: a point-and-click game of escaping from a house.
#include "app/game.h"
#include "build_settings.h"

int main(int argc, char** argv) {
  he::GameConfig config = he::GameConfig::fromBuild();
  he::GameBinding binding = he::gameBinding(config);
  binding.httpTimeouts = {he::build::kHttpConnectTimeoutMs, he::build::kHttpTotalTimeoutMs};
  // The build tree's data, or the installed data beside the executable (see dataFolders).
  he::DataFolders data = he::dataFolders();
  return he::runGame(argc, argv, binding, data.content, data.sounds);
}
