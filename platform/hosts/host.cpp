// Command line, and the parts of a session that both hosts share.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "session.h"

namespace he {

namespace {

constexpr const char* kUsage =
    "usage: house-escape [--headless] [--script FILE] [--size WxH] [--fullscreen]\n"
    "                    [--content DIR] [--sounds DIR]\n";

}  // namespace

std::unique_ptr<Session> makeSession(const HostOptions& opts, const GameBinding& game, bool realServices) {
  auto s = std::make_unique<Session>();
  // The font configuration (which the first text drawn needs) is read while the pack loads.
  std::thread fonts([] { FcInit(); });
  try {
    s->library = loadContent(opts.contentDir, opts.soundDir);
  } catch (const ContentError& e) {
    fonts.join();
    std::fprintf(stderr, "house-escape: broken content: %s\n", e.what());
    return nullptr;
  }
  fonts.join();
  game.registerBehaviours(s->behaviours);
  if (realServices) s->sound = makeMixerSound();
  if (!s->sound) {
    auto rec = std::make_unique<RecordingSound>();
    s->recordingSound = rec.get();
    s->sound = std::move(rec);
  }
  for (const auto& snd : s->library->sounds())
    if (!s->sound->load(snd.id, snd.path)) {
      std::fprintf(stderr, "house-escape: broken content: sound \"%s\": %s is not a readable sound\n",
                   snd.id.c_str(), snd.path.c_str());
      return nullptr;
    }
  s->http = makeCurlHttp(game.httpTimeouts);
  if (realServices) s->urls = makeSystemUrlOpener();
  else s->urls = std::make_unique<RecordingUrlOpener>();
  s->video = std::make_unique<RecordingVideoPlayer>();
  s->lifecycle = std::make_unique<RecordingLifecycle>();
  Services services{s->sound.get(), s->http.get(), s->urls.get(), s->video.get(), nullptr, s->lifecycle.get()};
  s->stage = std::make_unique<Stage>(*s->library, s->behaviours, services);
  if (game.hasRatingService) {
    s->rating = makeDrawnRatingService(*s->stage, *s->urls, game.ratingsPageUrl);
    s->stage->services().rating = s->rating.get();
  }
  if (opts.width > 0 && opts.height > 0) s->stage->resize(opts.width, opts.height);
  s->probe = game.makeProbe(*s->stage);
  return s;
}

int runGame(int argc, char** argv, const GameBinding& game, const std::string& defaultContent,
            const std::string& defaultSounds) {
  HostOptions opts;
  opts.contentDir = defaultContent;
  opts.soundDir = defaultSounds;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "house-escape: %s needs a value\n%s", what, kUsage);
        std::exit(64);
      }
      return argv[++i];
    };
    if (a == "--headless") opts.headless = true;
    else if (a == "--fullscreen") opts.fullscreen = true;
    else if (a == "--script") opts.script = value("--script");
    else if (a == "--content") opts.contentDir = value("--content");
    else if (a == "--sounds") opts.soundDir = value("--sounds");
    else if (a == "--size") {
      std::string v = value("--size");
      int w = 0, h = 0;
      char x = 0;
      if (std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 ||
          w > 16384 || h > 16384) {
        std::fprintf(stderr, "house-escape: --size wants WxH, such as 800x480\n");
        return 64;
      }
      opts.width = w;
      opts.height = h;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "house-escape: unknown option %s\n%s", a.c_str(), kUsage);
      return 64;
    }
  }
  if (opts.headless && opts.script.empty()) {
    std::fprintf(stderr, "house-escape: --headless needs --script FILE\n");
    return 64;
  }
  return opts.headless ? runHeadlessHost(opts, game) : runSdlHost(opts, game);
}

}  // namespace he
