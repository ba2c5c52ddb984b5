// Command line, and the parts of a session that both hosts share.
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "../driver/script.h"
#include "session.h"

namespace he {

namespace {

constexpr const char* kUsage =
    "usage: house-escape [--headless] [--script FILE] [--size WxH] [--fullscreen | --windowed]\n"
    "                    [--data DIR] [--content DIR] [--sounds DIR]\n";

}  // namespace

std::unique_ptr<Session> makeSession(const HostOptions& opts, const GameBinding& game,
                                     bool realServices, std::string& broken) {
  auto s = std::make_unique<Session>();
  s->cacheFolder = cacheFolder(opts.headless);
  // The font configuration (which the first text drawn needs) is read while the pack loads.
  // libcurl, which the probe at launch needs, is opened by the HTTP service's own thread: in a
  // window once the first frame is shown; headless while the pack loads, since the stepped clock
  // keeps the first frame to real time until the probe has its answer.
  std::thread fonts([] { FcInit(); });
  s->http = makeCurlHttp(game.httpTimeouts, /*openNow=*/opts.headless);
  try {
    // librsvg's check of the drawings goes on while the first frame is made; the hosts wait for
    // it once that frame is shown (finishChecks), and a broken pack then ends the run.
    // A pack that passed them before (the same files, this build) is not checked again.
    s->library = loadContent(opts.contentDir, opts.soundDir, /*deferDrawingChecks=*/true,
                             packMemoIn(s->cacheFolder));
  } catch (const ContentError& e) {
    fonts.join();
    broken = e.what();
    return nullptr;
  }
  fonts.join();
  game.registerBehaviours(s->behaviours);
  if (std::string missing = s->behaviours.firstUndefinedIn(*s->library); !missing.empty()) {
    broken = opts.contentDir + ": no symbol \"" + missing + "\", which the game gives behaviour to";
    return nullptr;
  }
  if (std::string unmet = firstUnmetNeed(*s->library, game.contentNeeds); !unmet.empty()) {
    broken = unmet;
    return nullptr;
  }
  if (realServices) s->sound = makeMixerSound();
  if (!s->sound) {
    auto rec = std::make_unique<RecordingSound>();
    s->recordingSound = rec.get();
    s->sound = std::move(rec);
  }
  for (const auto& snd : s->library->sounds())
    if (!s->sound->load(snd.id, snd.path)) {
      broken = "sound \"" + snd.id + "\": " + snd.path + " is not a readable sound";
      return nullptr;
    }
  if (realServices)
    s->urls = makeSystemUrlOpener();
  else
    s->urls = std::make_unique<RecordingUrlOpener>();
  // The real player plays in every window, scripted ones too (sound only when played); headless
  // only when asked (HE_HEADLESS_VIDEO=1, for galleries).
  const char* headlessVideo = std::getenv("HE_HEADLESS_VIDEO");
  if (!opts.headless || (headlessVideo && std::string(headlessVideo) == "1")) {
    auto player = makeMpvVideoPlayer(realServices);
    s->player = player.get();
    s->video = std::move(player);
  } else {
    s->video = std::make_unique<RecordingVideoPlayer>();
  }
  s->lifecycle = makeDesktopLifecycle();
  Services services{s->sound.get(), s->http.get(), s->urls.get(),
                    s->video.get(), nullptr,       s->lifecycle.get()};
  s->stage = std::make_unique<Stage>(*s->library, s->behaviours, services);
  if (game.hasRatingService) {
    s->rating = makeDrawnRatingService(*s->stage, *s->urls, game.ratingsPageUrl);
    s->stage->services().rating = s->rating.get();
  }
  if (opts.width > 0 && opts.height > 0) s->stage->resize(opts.width, opts.height);
  s->probe = game.makeProbe(*s->stage);
  return s;
}

namespace {

// "WxH": digits, an "x", digits, nothing else; each side from 16 to 16384.
std::string parseSize(const std::string& v, int& w, int& h) {
  const char* wants = "--size wants WxH, such as 800x480, each side from 16 to 16384";
  size_t x = v.find('x');
  auto side = [](const std::string& d, int& out) {
    if (d.empty() || d.size() > 5 || d.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::stoi(d);
    return out >= 16 && out <= 16384;
  };
  if (x == std::string::npos || !side(v.substr(0, x), w) || !side(v.substr(x + 1), h))
    return std::string(wants) + ", not \"" + v + "\"";
  return "";
}

std::string folderProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  return "";
}

// Reads the command line into `opts`; returns what is wrong with it, or "". Each option may be
// given once, and a value is checked where it is given; `help` is set by --help.
// --data DIR stands for --content DIR/content --sounds DIR/sounds, except where those are given.
std::string parseOptions(int argc, char** argv, HostOptions& opts, bool& help) {
  std::set<std::string> seen;
  std::string data;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    bool known = a == "--headless" || a == "--fullscreen" || a == "--windowed" || a == "--script" ||
                 a == "--content" || a == "--sounds" || a == "--size" || a == "--data";
    if (known && !seen.insert(a).second) return a + " is given twice";
    if (a == "--headless") {
      opts.headless = true;
    } else if (a == "--fullscreen" || a == "--windowed") {
      if (seen.count("--fullscreen") && seen.count("--windowed"))
        return "--fullscreen and --windowed exclude each other";
      (a == "--fullscreen" ? opts.fullscreen : opts.windowed) = true;
    } else if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--script" || a == "--content" || a == "--sounds" || a == "--size" ||
               a == "--data") {
      if (!value(v)) return a + " needs a value";
      if (a == "--size") {
        std::string why = parseSize(v, opts.width, opts.height);
        if (!why.empty()) return why;
      } else if (a == "--script") {
        std::string why = scriptFileProblem(v);
        if (!why.empty()) return "--script " + v + ": " + why;
        opts.script = v;
      } else {
        std::string why = folderProblem(v);
        if (!why.empty()) return a + " " + v + ": " + why;
        (a == "--content" ? opts.contentDir : a == "--sounds" ? opts.soundDir : data) = v;
      }
    } else {
      return (a.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + a;
    }
  }
  if (!data.empty()) {
    if (!seen.count("--content")) opts.contentDir = data + "/content";
    if (!seen.count("--sounds")) opts.soundDir = data + "/sounds";
  }
  return "";
}

}  // namespace

namespace {

// A driver target that, after the script's first command (the first frame has been shown by
// then), waits for the pack's drawing checks: a drawing that librsvg refuses ends the run.
class CheckingTarget final : public DriverTarget {
 public:
  CheckingTarget(DriverTarget& inner, Library& lib) : in_(inner), lib_(lib) {}
  Stage& stage() override { return in_.stage(); }
  void step(double ms) override { in_.step(ms); }
  std::string shot(const std::string& path) override { return in_.shot(path); }
  void present() override { in_.present(); }
  void resize(int w, int h) override { in_.resize(w, h); }
  RecordingSound& sound() override { return in_.sound(); }
  HostLifecycle& lifecycle() override { return in_.lifecycle(); }
  GameProbe& probe() override { return in_.probe(); }
  void mouse(Mouse what, double x, double y) override { in_.mouse(what, x, y); }
  void touch(TouchPhase what, int finger, double x, double y) override {
    in_.touch(what, finger, x, y);
  }
  const Fingers& fingers() override { return in_.fingers(); }
  bool textInputShown() override { return in_.textInputShown(); }
  void afterCommand() override {
    in_.afterCommand();
    lib_.finishChecks();
  }

 private:
  DriverTarget& in_;
  Library& lib_;
};

}  // namespace

int runScriptOnPack(const std::string& path, DriverTarget& target, Library& lib) {
  int status;
  try {
    CheckingTarget checking(target, lib);
    status = runScript(path, checking, std::cerr);
    lib.finishChecks();
  } catch (const ContentError& e) {
    std::cerr << "house-escape: broken content: " << e.what() << "\n";
    return 2;
  }
  return status;
}

bool exitAtFirstFrame() {
  const char* v = std::getenv("HE_EXIT_AT_FIRST_FRAME");
  return v && *v && std::strcmp(v, "0") != 0;
}

void leaveAtFirstFrame(Session& s) {
  // Straight out, without the tear-down: the moment measured is the frame on screen.
  std::printf("first frame: screen %s\n", s.probe ? s.probe->screen().c_str() : "?");
  std::fflush(stdout);
  _exit(0);
}

int runGame(int argc, char** argv, const GameBinding& game, const std::string& defaultContent,
            const std::string& defaultSounds) {
  HostOptions opts;
  opts.contentDir = defaultContent;
  opts.soundDir = defaultSounds;
  bool help = false;
  std::string why = parseOptions(argc, argv, opts, help);
  if (!why.empty()) {
    std::fprintf(stderr, "house-escape: %s\n%s", why.c_str(), kUsage);
    return 64;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (opts.headless && opts.script.empty()) {
    std::fprintf(stderr, "house-escape: --headless needs --script FILE\n");
    return 64;
  }
  return opts.headless ? runHeadlessHost(opts, game) : runSdlHost(opts, game);
}

}  // namespace he
