// The platform services that game code uses, each behind a small interface with a real
// implementation (chosen by the SDL host) and a test twin (chosen by the headless host and tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace he {

// ---------------------------------------------------------------- HTTP
struct HttpResult {
  bool ok = false;    // a response with a 2xx status arrived in full
  long status = 0;    // HTTP status, 0 when no response arrived
  std::string body;   // the response body (bytes)
  std::string error;  // why it failed, for logs and tests; never shown to the player
};

// GET requests. The real service runs its transfers on a thread of its own; the callbacks run
// on the game's thread, from poll(): no blocking and no threads in game code.
// Every request ends exactly once, in success or failure, unless cancelled: the connect and total
// time-outs turn a host that never answers into a failure.
class HttpService {
 public:
  using RequestId = std::uint64_t;
  using Done = std::function<void(const HttpResult&)>;
  virtual ~HttpService() = default;
  // Starts the request at once; `done` runs later, from poll(), never from inside get().
  virtual RequestId get(const std::string& url, Done done) = 0;
  // The same with a smaller cap on the body: a longer answer ends as a failure, the transfer
  // stopped as soon as it passes `maxBytes`. A twin may ignore the cap.
  virtual RequestId getCapped(const std::string& url, std::size_t maxBytes, Done done) {
    (void)maxBytes;
    return get(url, std::move(done));
  }
  // Drops a request; its `done` never runs. Unknown or finished ids are ignored.
  virtual void cancel(RequestId id) = 0;
  // Moves transfers on and delivers the requests that ended. Never blocks.
  virtual void poll() = 0;
  // Whether any request is in flight (the headless clock never runs ahead of real time then).
  virtual bool busy() const = 0;
};

struct HttpTimeouts {
  long connectMs = 4000;
  long totalMs = 10000;
};
// libcurl is opened on the service's own thread: at its first poll with a request waiting, or at
// once (`openNow`) when a first request will be waited for (the headless clock's pacing).
std::unique_ptr<HttpService> makeCurlHttp(HttpTimeouts timeouts, bool openNow = false);

// ---------------------------------------------------------------- sound
// A playback handle: 0 is "none". A handle whose sound ended or was stopped is simply ignored.
using Playback = std::uint64_t;

class SoundService {
 public:
  virtual ~SoundService() = default;
  // Registers an asset; false when the file cannot be read as a sound.
  virtual bool load(const std::string& id, const std::string& path) = 0;
  virtual bool has(const std::string& id) const = 0;
  // Plays from the start; loops = extra repetitions (0 once, a huge count = endless). 0 on failure.
  virtual Playback play(const std::string& id, int loops, double volume) = 0;
  virtual void setVolume(Playback p, double volume) = 0;
  virtual bool playing(Playback p) const = 0;
  virtual void stop(Playback p) = 0;
  virtual void stopAll() = 0;
};
// The real sound service. Its device opens on a thread once asked (until then, and if it never
// opens, playbacks wait; without a device the game runs silent), and closes when a stop leaves
// nothing playing or nothing has played for `lingerMs`.
std::unique_ptr<SoundService> makeMixerSound(int lingerMs = 2000);
void openMixerDevice(SoundService& mixer);  // nothing for any other service
// Something may play soon (a press): a closed device opens ahead. Nothing for any other service.
void mixerSoundSoon(SoundService& mixer);
bool mixerDeviceOpen(const SoundService& mixer);

// A twin's records are read back by tests and the driver, which look at the last few: a record
// older than the newest `kRecent` to 2 × `kRecent` is let go, so a long run holds no more.
inline constexpr std::size_t kRecent = 512;
template <class T>
void keepRecent(std::vector<T>& records, std::size_t& dropped) {
  if (records.size() <= 2 * kRecent) return;
  std::size_t n = records.size() - kRecent;
  records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n));
  dropped += n;
}

// Records every call; what the tests and the headless host use. The log keeps the newest
// playbacks (see kRecent) and every loop that still plays, whatever its age; an entry's handle
// counts the playbacks from 1, so `played()` marks a point in it.
class RecordingSound final : public SoundService {
 public:
  struct Entry {
    Playback handle;
    std::string id;
    int loops;
    double volume;
    bool stopped = false;
  };
  bool load(const std::string& id, const std::string& path) override;
  bool has(const std::string& id) const override;
  Playback play(const std::string& id, int loops, double volume) override;
  void setVolume(Playback p, double volume) override;
  bool playing(Playback p) const override;
  void stop(Playback p) override;
  void stopAll() override;

  const std::vector<Entry>& log() const { return log_; }
  const Entry* find(Playback p) const;
  int stopAllCount() const { return stopAllCount_; }
  Playback played() const { return next_ - 1; }  // playbacks so far, the log's newest handle

 private:
  std::vector<std::string> ids_;
  std::vector<Entry> log_;
  Playback next_ = 1;
  int stopAllCount_ = 0;
};

// ---------------------------------------------------------------- URL opener
// Whether an address may be fetched or opened: "http://" or "https://" (the scheme in any case),
// a host, and no spaces or control characters. An address from a feed must not be able to open a
// local file or start another program. The one check for the catalogue, the opener and its twin.
bool webAddress(std::string_view url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Opens a web address in the system browser or store; any other address is refused.
  virtual void open(const std::string& url) = 0;
};
std::unique_ptr<UrlOpener> makeSystemUrlOpener();

// Records what the system opener would open, and refuses what it would refuse.
class RecordingUrlOpener final : public UrlOpener {
 public:
  void open(const std::string& url) override {
    if (!webAddress(url)) {
      refused.push_back(url);
      keepRecent(refused, refusedDropped_);
      return;
    }
    opened.push_back(url);
    keepRecent(opened, dropped);
  }
  std::vector<std::string> opened, refused;  // the newest addresses opened, and refused, in order
  std::size_t dropped =
      0;  // older opened ones let go: `opened[0]` is the address number dropped + 1

 private:
  std::size_t refusedDropped_ = 0;
};

// ---------------------------------------------------------------- video player
// The walkthrough's embeddable player, used the way an embedded web player is: its code is loaded
// from an address, it reports that its code is up, then that it is ready, then each change of its
// playback state. One player at a time: a new load replaces the one before. Every notice runs
// from the main loop, never from inside a call.
class VideoPlayer {
 public:
  // Playback states, as the player reports them.
  static constexpr int kEnded = 0, kPlaying = 1, kPaused = 2, kCued = 5, kUnstarted = -1;
  virtual ~VideoPlayer() = default;
  // Starts loading a player from `source` (an embed address, or a video file of the game's own);
  // `initialised` runs once its code is up.
  virtual void load(const std::string& source, std::function<void()> initialised) = 0;
  // The player's "onReady" and "onStateChange" notices.
  virtual void subscribe(std::function<void()> ready, std::function<void(int)> stateChange) = 0;
  virtual void setSize(int w, int h) = 0;
  // Releases the player's playback; what was loaded stays, so a cue can follow.
  virtual void destroy() = 0;
  // Cues the video `id` (for a file of the game's own: that file) at `startSeconds`, not playing.
  virtual void cueVideoById(const std::string& id, double startSeconds) = 0;
  // Where the player shows on the stage (stage pixels) and whether it shows at all.
  virtual void place(double x, double y, double w, double h, bool shown) = 0;
  // The pointer over the player, in its own pixels (0,0 its top-left): its own controls.
  virtual void pointer(double x, double y, bool down) = 0;
  virtual bool loaded() const = 0;  // its code is up
  // A player that draws no controls of its own is driven by the game's: it plays or pauses the
  // film, goes to `fraction` (0 to 1) of it, and tells how far it has played (0 to 1).
  virtual void setPaused(bool paused) = 0;
  virtual void seek(double fraction) = 0;
  virtual double progress() const = 0;
};

// The test twin: records every call; tests decide when the player's code is up and when it is
// ready.
class RecordingVideoPlayer final : public VideoPlayer {
 public:
  void load(const std::string& source, std::function<void()> initialised) override;
  void subscribe(std::function<void()> ready, std::function<void(int)> stateChange) override;
  void setSize(int w, int h) override { size = {w, h}; }
  void destroy() override { ++destroys; }
  void cueVideoById(const std::string& id, double startSeconds) override {
    cues.push_back({id, startSeconds});
    keepRecent(cues, dropped_);
  }
  void place(double x, double y, double w, double h, bool s) override {
    where = {x, y, w, h};
    shown = s;
  }
  void pointer(double x, double y, bool down) override {
    pointers.push_back({x, y, down});
    keepRecent(pointers, dropped_);
  }
  bool loaded() const override { return initialised_; }
  void setPaused(bool p) override {
    pauses.push_back(p);
    keepRecent(pauses, dropped_);
  }
  void seek(double fraction) override {
    seeks.push_back(fraction);
    keepRecent(seeks, dropped_);
    played = fraction;
  }
  double progress() const override { return played; }

  // What the player does by itself: its code comes up, it becomes ready, its state changes.
  void finishLoading();
  void becomeReady();
  void changeState(int state);

  struct Cue {
    std::string id;
    double start;
  };
  struct Press {
    double x, y;
    bool down;
  };
  std::vector<std::string> sources;  // the newest loads, in order (as the others, see kRecent)
  std::vector<Cue> cues;
  std::vector<Press> pointers;
  std::pair<int, int> size{0, 0};
  struct {
    double x = 0, y = 0, w = 0, h = 0;
  } where;
  bool shown = false;
  int destroys = 0;
  std::vector<bool> pauses;   // setPaused, the newest
  std::vector<double> seeks;  // seek, the newest
  double played = 0;          // what progress() reports (a seek moves it; a test may too)

 private:
  std::function<void()> initialisedFn_, readyFn_;
  std::function<void(int)> stateFn_;
  bool initialised_ = false;
  std::size_t dropped_ = 0;
};

// ---------------------------------------------------------------- rating service
// A rate-this-app prompt. The service decides when a launch notification shows the prompt.
class RatingService {
 public:
  struct Handlers {
    std::function<void()> onDidRate, onDeclinedToRate, onWillNeverRate, onRateDisplayed;
  };
  struct Setup {
    std::string appName, title, message, rateLabel, laterLabel, neverLabel;
    int usesUntilPrompt = 0, daysUntilPrompt = 0, remindPeriod = 0;
  };
  virtual ~RatingService() = default;
  virtual void create(const Setup& setup, Handlers handlers) = 0;
  virtual void launchNotification() = 0;
  virtual void showRatingsPageNow() = 0;
  virtual void setAutoPrompt(bool on) = 0;
};

// ---------------------------------------------------------------- lifecycle
class Lifecycle {
 public:
  virtual ~Lifecycle() = default;
  virtual void keepAwake(bool on) = 0;
  virtual void exit(int code) = 0;  // ends the run after the current event
};

// The lifecycle as a host keeps it: the game's request to end the run, for the host's loop (and
// the driver's `expect exit`) to act on. The first request's code stands.
class HostLifecycle : public Lifecycle {
 public:
  void exit(int code) final {
    if (!exited) exitCode = code;
    exited = true;
  }
  bool exited = false;
  int exitCode = 0;
};
// The desktop's: keeping awake holds the screen saver off (while SDL's video is up).
std::unique_ptr<HostLifecycle> makeDesktopLifecycle();

}  // namespace he

namespace he {

class Stage;

// The desktop's rate-this-app service: its own prompt, drawn by the runtime over the stage from
// the content symbol `RatePrompt`. It shows on the launch notification that makes the count of
// notifications reach the first number given at creation, while automatic prompting is on.
std::unique_ptr<RatingService> makeDrawnRatingService(Stage& stage, UrlOpener& urls,
                                                      std::string ratingsPageUrl);

class RecordingRating final : public RatingService {
 public:
  void create(const Setup& s, Handlers h) override {
    setup = s;
    handlers = std::move(h);
    ++creates;
  }
  void launchNotification() override { ++launches; }
  void showRatingsPageNow() override { ++pagesShown; }
  void setAutoPrompt(bool on) override { autoPrompt = on; }

  Setup setup;
  Handlers handlers;
  int creates = 0, launches = 0, pagesShown = 0;
  bool autoPrompt = true;
};

// The lifecycle twin of the tests: records whether the game asked to be kept awake.
class RecordingLifecycle final : public HostLifecycle {
 public:
  void keepAwake(bool on) override { awake = on; }
  bool awake = false;
};

}  // namespace he
