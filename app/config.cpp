#include "config.h"

#include <cstdlib>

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

}  // namespace he
