// Internal to the hosts: one running game — its content, services, stage and probe.
#pragma once

#include <memory>
#include <string>

#include "../content.h"
#include "../host.h"
#include "../picture_cache.h"
#include "../services.h"
#include "../services/mpv_video.h"
#include "../stage.h"

namespace he {

class DriverTarget;

struct Session {
  std::unique_ptr<Library> library;
  BehaviourRegistry behaviours;
  std::unique_ptr<SoundService> sound;        // real or recording
  RecordingSound* recordingSound = nullptr;   // when sound is the twin
  std::unique_ptr<HttpService> http;
  std::unique_ptr<UrlOpener> urls;
  std::unique_ptr<VideoPlayer> video;
  MpvVideoPlayer* player = nullptr;           // when video is the real player
  std::unique_ptr<RatingService> rating;
  std::unique_ptr<HostLifecycle> lifecycle;
  std::unique_ptr<Stage> stage;
  std::unique_ptr<GameProbe> probe;
  std::string cacheFolder;  // what start-up keeps between runs (picture_cache.h); "" for none

  // The first frame's pictures kept between runs, for a renderer to prepare that frame with;
  // nullptr without a cache folder.
  std::unique_ptr<StartPictures> startPictures() const {
    if (cacheFolder.empty()) return nullptr;
    return std::make_unique<StartPictures>(cacheFolder, library->packHash());
  }

  ~Session() {
    if (stage) stage->shutdown();
    if (player) player->place(0, 0, 0, 0, false);
    probe.reset();
    stage.reset();
  }
};

// Loads the content and sounds and builds the stage (not yet started). On a broken pack returns
// nullptr, with what is broken in `broken` (one line, for "house-escape: broken content: ...").
std::unique_ptr<Session> makeSession(const HostOptions& opts, const GameBinding& game, bool realServices,
                                     std::string& broken);

// With HE_EXIT_AT_FIRST_FRAME set (and not "0") a host leaves right after it presents its first
// frame, printing the screen that frame holds: how `make bench` times start-up.
bool exitAtFirstFrame();

// Runs a script against a session whose pack's drawing checks may still be running: they are
// waited for after the first command and at the end, and a broken pack is status 2 with its one
// line ("house-escape: broken content: ..."), whatever the script did.
int runScriptOnPack(const std::string& path, DriverTarget& target, Library& lib);
[[noreturn]] void leaveAtFirstFrame(Session& s);

int runSdlHost(const HostOptions& opts, const GameBinding& game);
int runHeadlessHost(const HostOptions& opts, const GameBinding& game);

}  // namespace he
