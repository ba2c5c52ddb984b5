// house-escape: a point-and-click game of escaping from a house.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_settings.h"
#include "game/game.h"

int main(int argc, char** argv) {
  // Numbers are read and written the C way in every thread (the video player refuses to start
  // otherwise); set here, before any thread starts.
  std::setlocale(LC_NUMERIC, "C");
  he::GameConfig config = he::GameConfig::fromBuild();
  // The servers may be named at run time; every other option is the host's.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string why = config.takeHostOptions(args);
  if (why.empty()) why = config.takeFitOption(args);
  if (!why.empty()) {
    std::fprintf(stderr, "house-escape: %s\nusage: house-escape [options]\n%s", why.c_str(),
                 he::GameConfig::kHostUsage);
    return 64;
  }
  std::vector<char*> rest{argv[0]};
  for (std::string& a : args) rest.push_back(a.data());
  rest.push_back(nullptr);
  // The build tree's data, or the installed data beside the executable (see dataFolders); the
  // host reads --data for the pack and the sounds, the walkthrough recording is found here.
  he::DataFolders data = he::dataFolders();
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--data") data.video = args[i + 1] + "/video/walkthrough.mp4";
  if (!std::getenv("HE_WALKTHROUGH_FILE")) config.videoFile = data.video;
  he::GameBinding binding = he::gameBinding(config);
  binding.httpTimeouts = {he::build::kHttpConnectTimeoutMs, he::build::kHttpTotalTimeoutMs};
  return he::runGame(static_cast<int>(rest.size()) - 1, rest.data(), binding, data.content,
                     data.sounds);
}
