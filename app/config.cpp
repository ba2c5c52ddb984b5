#include "config.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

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
  c.hasRatingService = build::kHasRatingService;
  return c;
}

DataFolders dataFoldersFor(const std::string& executable, const std::string& buildDir,
                           const std::string& dataRelative, const DataFolders& buildTree) {
  namespace fs = std::filesystem;
  if (executable.empty()) return buildTree;
  std::error_code ec;
  fs::path folder = fs::path(executable).parent_path();
  fs::path build = fs::weakly_canonical(buildDir, ec);
  if (ec) build = fs::path(buildDir);
  if (folder.lexically_normal() == build.lexically_normal()) return buildTree;
  fs::path data = (folder / dataRelative).lexically_normal();
  return {(data / "content").string(), (data / "sounds").string()};
}

DataFolders dataFolders() {
  std::string exe(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  exe.resize(n > 0 && static_cast<size_t>(n) < exe.size() ? static_cast<size_t>(n) : 0);
  return dataFoldersFor(exe, build::kBuildDir, build::kDataRelative, {build::kContentDir, build::kSoundDir});
}

}  // namespace he
