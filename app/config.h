// The deployment values of the game: where the servers are, the store ids, the walkthrough video.
// They are settings of the build (see CMakeLists.txt); tests construct their own.
#pragma once

#include <string>

namespace he {

struct GameConfig {
  std::string probeHost;       // host[:port] of the connectivity probe, plain HTTP
  std::string storeHost;       // the app store, HTTPS
  std::string appStoreId;      // this app's store id (its ratings page)
  std::string featuredStoreId; // the maker's featured game on the congratulations screen
  std::string promoHost;       // promotion feed and click counter
  std::string videoHost;       // the embeddable video player
  std::string videoId;         // the walkthrough video
  std::string videoFile;       // the game's own recording of it, played when there is no video host
  bool hasRatingService = true;

  std::string probeUrl() const { return "http://" + probeHost + "/amfphp/gateway.php"; }
  std::string storePage(const std::string& id) const {
    return "https://" + storeHost + "/store/apps/details?id=" + id;
  }
  std::string ratingsPage() const { return storePage(appStoreId); }
  // Where the walkthrough player is loaded from: the video host's embed address for the video id,
  // or with no host the recording in the game's data folder (it plays offline).
  std::string videoSource() const {
    return videoHost.empty() ? videoFile : "https://" + videoHost + "/v/" + videoId + "?version=3";
  }

  // The values this binary was built with.
  static GameConfig fromBuild();
};

}  // namespace he
