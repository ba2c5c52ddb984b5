/*
 * Builds the game's settings from the build constants, lets command-line options override them,
 * and works out where the data lies. The two option takers share one scheme: they walk the
 * arguments, apply what they recognise, collect the rest, and hand the rest back through args once
 * the whole list has passed. An empty string means success; otherwise it is the error message.
 * dataFolders finds the running executable and leaves the choice of folders to dataFoldersFor.
 */
#include "config.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "build_settings.h"

namespace he {

GameConfig GameConfig::fromBuild() {
  GameConfig c;
  c.probeHost = build::kProbeHost;
  c.storeHost = build::kStoreHost;
  c.appStoreId = build::kAppStoreId;
  c.featuredStoreId = build::kFeaturedStoreId;
  c.promoHost = build::kPromoHost;
  c.videoHost = build::kVideoHost;
  c.videoId = build::kVideoId;
  c.videoFile = build::kVideoFile;
  // Window tests play a short clip of their own in place of the recording.
  if (const char* f = std::getenv("HE_WALKTHROUGH_FILE"); f && *f) c.videoFile = f;
  c.hasRatingService = build::kHasRatingService;
  return c;
}

DataFolders dataFoldersFor(const std::string& executable, const std::string& buildDir,
                           const std::string& dataRelative, const DataFolders& buildTree) {
  namespace fs = std::filesystem;
  if (executable.empty()) return buildTree;
  std::error_code ec;
  fs::path folder = fs::path(executable).parent_path();
  // The executable's path has its symlinks resolved, so the build directory is resolved too;
  // otherwise a build tree reached through a link would compare unequal and be taken for an
  // installation.
  fs::path build = fs::weakly_canonical(buildDir, ec);
  if (ec) build = fs::path(buildDir);
  if (folder.lexically_normal() == build.lexically_normal()) return buildTree;
  // For /opt/g/bin/game and ../share/g this joins to /opt/g/bin/../share/g and normalises to
  // /opt/g/share/g.
  fs::path data = (folder / dataRelative).lexically_normal();
  return {(data / "content").string(), (data / "sounds").string(),
          (data / "video" / "walkthrough.mp4").string()};
}

DataFolders dataFolders() {
  std::string exe(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  // readlink cuts a long path without reporting it, so a result that fills all 4096 bytes is
  // treated like a failure: the empty string selects the build tree.
  exe.resize(n > 0 && static_cast<size_t>(n) < exe.size() ? static_cast<size_t>(n) : 0);
  return dataFoldersFor(exe, build::kBuildDir, build::kDataRelative,
                        {build::kContentDir, build::kSoundDir, build::kVideoFile});
}

std::string GameConfig::takeFitOption(std::vector<std::string>& args) {
  std::vector<std::string> rest;
  bool seen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--fit") {
      rest.push_back(args[i]);
      continue;
    }
    if (seen) return "--fit is given twice";
    seen = true;
    if (i + 1 >= args.size() || (args[i + 1] != "stretch" && args[i + 1] != "keep"))
      return "--fit takes stretch or keep";
    keepShape = args[++i] == "keep";
  }
  args = std::move(rest);
  return "";
}

}  // namespace he

namespace he {

bool validHostPort(const std::string& s) {
  const std::size_t colon = s.find(':');
  const std::string host = s.substr(0, colon);
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  if (colon == std::string::npos) return true;
  const std::string port = s.substr(colon + 1);
  // At most five digits keep stoi well inside int; 65536 still passes here and falls to the range
  // check below. A second colon lands in the port and fails the digit test.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int n = std::stoi(port);
  return n >= 1 && n <= 65535;
}

std::string GameConfig::takeHostOptions(std::vector<std::string>& args) {
  const std::pair<const char*, std::string GameConfig::*> options[] = {
      {"--promo-host", &GameConfig::promoHost},
      {"--video-host", &GameConfig::videoHost},
      {"--probe-host", &GameConfig::probeHost},
      {"--store-host", &GameConfig::storeHost},
  };
  std::vector<std::string> rest;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool taken = false;
    for (const auto& [name, field] : options) {
      if (args[i] != name) continue;
      taken = true;
      for (const std::string& s : seen)
        if (s == name) return std::string(name) + " is given twice";
      seen.push_back(name);
      if (i + 1 >= args.size()) return std::string(name) + " needs a value (HOST[:PORT])";
      const std::string& value = args[++i];
      // A valid value cannot begin with a hyphen, so an option name in its place is refused, and
      // the remaining passes of the inner loop, which now compare this value, cannot match it.
      if (!validHostPort(value))
        return std::string(name) + " takes HOST[:PORT], not \"" + value + "\"";
      this->*field = value;
    }
    if (!taken) rest.push_back(args[i]);
  }
  args = std::move(rest);
  return "";
}

}  // namespace he
