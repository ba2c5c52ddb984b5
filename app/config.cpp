#include "config.h"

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
  c.hasRatingService = build::kHasRatingService;
  return c;
}

}  // namespace he
