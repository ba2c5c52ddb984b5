// The deployment values of the game: where the servers are, the store ids, the walkthrough video.
// They are settings of the build (see CMakeLists.txt); tests construct their own.
#pragma once

#include <string>
#include <vector>

namespace he {

struct GameConfig {
  std::string probeHost;        // host[:port] of the connectivity probe, plain HTTP
  std::string storeHost;        // the app store, HTTPS
  std::string appStoreId;       // this app's store id (its ratings page)
  std::string featuredStoreId;  // the maker's featured game on the congratulations screen
  std::string promoHost;        // promotion feed and click counter
  std::string videoHost;        // the embeddable video player
  std::string videoId;          // the walkthrough video
  std::string videoFile;  // the game's own recording of it, played when there is no video host
  bool hasRatingService = true;
  bool keepShape =
      false;  // --fit keep: the stage keeps the design's shape, centred (else stretched)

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

  // Takes the host options (--promo-host, --video-host, --probe-host, --store-host, each
  // HOST[:PORT] and given at most once) out of `args` and applies them; returns "" or what is
  // wrong with them. The other arguments stay as they were, in order.
  std::string takeHostOptions(std::vector<std::string>& args);
  static constexpr const char* kHostUsage =
      "       [--promo-host HOST[:PORT]] [--video-host HOST[:PORT]] [--probe-host HOST[:PORT]]\n"
      "       [--store-host HOST[:PORT]]   servers in place of the build's\n"
      "       [--fit stretch|keep]         the picture stretched to the window (the default), or\n"
      "                                    keeping its shape, centred\n";
  // Takes --fit stretch|keep (at most once) out of `args`; returns "" or what is wrong with it.
  std::string takeFitOption(std::vector<std::string>& args);
};

// Where the game reads its data: the content pack and the sound folder.
struct DataFolders {
  std::string content, sounds;
  std::string video = {};  // the walkthrough recording
};

// The data of the game whose executable is at `executable` (a resolved path): the build tree's own
// executable (in `buildDir`) reads `buildTree`; any other one is installed and reads the folder
// `dataRelative` from its executable's folder (<prefix>/share/house-escape from <prefix>/bin, and
// from /usr/games where the .deb puts it),
// its content/ and sounds/. An empty `executable` (it cannot be told) reads `buildTree`.
DataFolders dataFoldersFor(const std::string& executable, const std::string& buildDir,
                           const std::string& dataRelative, const DataFolders& buildTree);
// The same for this process, with the folders this binary was built with.
DataFolders dataFolders();
// Whether `s` is HOST[:PORT]: a host name or IPv4 address (letters, digits, dots and hyphens,
// at most 253 characters) and an optional port from 1 to 65535.
bool validHostPort(const std::string& s);

}  // namespace he
