// The walkthrough player on libmpv (see mpv_video.h). libmpv's threads only raise two flags (an
// event is waiting, a picture should be drawn); everything else, the notices, the drawing into
// memory and the texture, happens on the main thread.
#include "mpv_video.h"

#include <SDL.h>
#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../wake.h"

#ifndef HE_SONAME_MPV
#define HE_SONAME_MPV "libmpv.so.2"
#endif

namespace he {
namespace {

// The functions of libmpv the player calls, looked up once, on the first load.
struct Mpv {
  decltype(&mpv_create) create = nullptr;
  decltype(&mpv_initialize) initialize = nullptr;
  decltype(&mpv_set_option_string) setOption = nullptr;
  decltype(&mpv_set_property_string) setProperty = nullptr;
  decltype(&mpv_command) command = nullptr;
  decltype(&mpv_observe_property) observe = nullptr;
  decltype(&mpv_wait_event) waitEvent = nullptr;
  decltype(&mpv_set_wakeup_callback) setWakeup = nullptr;
  decltype(&mpv_terminate_destroy) destroy = nullptr;
  decltype(&mpv_render_context_create) renderCreate = nullptr;
  decltype(&mpv_render_context_set_update_callback) renderSetUpdate = nullptr;
  decltype(&mpv_render_context_update) renderUpdate = nullptr;
  decltype(&mpv_render_context_render) render = nullptr;
  decltype(&mpv_render_context_free) renderFree = nullptr;
  bool ok = false;

  template <class F>
  bool find(void* h, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(h, name));
    return f != nullptr;
  }

  static Mpv& get() {
    static Mpv m;
    static std::once_flag once;
    std::call_once(once, [] {
      void* h = dlopen(HE_SONAME_MPV, RTLD_NOW | RTLD_LOCAL);
      if (!h) {
        std::fprintf(stderr, "house-escape: cannot open %s: %s\n", HE_SONAME_MPV, dlerror());
        return;
      }
      m.ok = m.find(h, m.create, "mpv_create") && m.find(h, m.initialize, "mpv_initialize") &&
             m.find(h, m.setOption, "mpv_set_option_string") &&
             m.find(h, m.setProperty, "mpv_set_property_string") &&
             m.find(h, m.command, "mpv_command") && m.find(h, m.observe, "mpv_observe_property") &&
             m.find(h, m.waitEvent, "mpv_wait_event") &&
             m.find(h, m.setWakeup, "mpv_set_wakeup_callback") &&
             m.find(h, m.destroy, "mpv_terminate_destroy") &&
             m.find(h, m.renderCreate, "mpv_render_context_create") &&
             m.find(h, m.renderSetUpdate, "mpv_render_context_set_update_callback") &&
             m.find(h, m.renderUpdate, "mpv_render_context_update") &&
             m.find(h, m.render, "mpv_render_context_render") &&
             m.find(h, m.renderFree, "mpv_render_context_free");
      if (!m.ok)
        std::fprintf(stderr, "house-escape: %s lacks the functions of its render API\n",
                     HE_SONAME_MPV);
    });
    return m;
  }
};

// Frees a player (its render context first, as libmpv wants), on the calling thread.
void letGoWithLibmpv(MpvMade made) {
  Mpv& m = Mpv::get();
  if (made.ctx) m.renderFree(made.ctx);
  if (made.h) m.destroy(made.h);
}

// Makes a player's libmpv parts, up to the point where it can load a file (none when libmpv is
// missing or will not start), its wake-ups calling on `wake`.
MpvMade makeWithLibmpv(bool audio, const MpvWake& wake) {
  Mpv& m = Mpv::get();
  MpvMade made;
  if (m.ok && !(made.h = m.create()))
    std::fprintf(stderr, "house-escape: the video player cannot start\n");
  if (!made.h) return made;
  const char* options[][2] = {
      {"vo", "libmpv"},
      {"config", "no"},
      {"terminal", "no"},
      {"msg-level", "all=no"},
      {"idle", "yes"},
      {"keep-open", "yes"},
      {"pause", "yes"},
      {"hwdec", "no"},
      {"osc", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"osd-level", "0"},
      {"load-scripts", "no"},
      {"audio-display", "no"},
      {"ao", audio ? "pulse,alsa," : "null"},
      {"ytdl", "no"},
      // Two decoding threads are plenty for the film; one a core (libavcodec's choice) each
      // holds pictures of its own, some 30 MiB more on a machine of 16.
      {"vd-lavc-threads", "2"},
  };
  for (auto& o : options) m.setOption(made.h, o[0], o[1]);
  if (const char* log = std::getenv("HE_VIDEO_LOG");
      log && std::string(log) == "1") {  // its own log on stderr
    m.setOption(made.h, "terminal", "yes");
    m.setOption(made.h, "msg-level", "all=v");
  }
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (m.initialize(made.h) < 0 || m.renderCreate(&made.ctx, made.h, params) < 0) {
    letGoWithLibmpv(std::exchange(made, {}));
    return made;
  }
  // libmpv's threads only raise two flags of the player (see Player::make); it does the rest.
  m.setWakeup(made.h, wake.event, wake.owner);
  m.renderSetUpdate(made.ctx, wake.picture, wake.owner);
  m.observe(made.h, 1, "pause", MPV_FORMAT_FLAG);
  m.observe(made.h, 2, "eof-reached", MPV_FORMAT_FLAG);
  m.observe(made.h, 3, "percent-pos", MPV_FORMAT_DOUBLE);
  return made;
}

class Player final : public MpvVideoPlayer {
 public:
  Player(bool audio, MpvParts parts) : audio_(audio), parts_(std::move(parts)) {}
  ~Player() override {
    // Every maker thread ends before the player goes: no callback of libmpv outlives it.
    for (Maker& m : makers_) m.thread.join();
    for (Maker& m : makers_)
      if (m.job->wanted) letGo(m.job->made);
    for (Made m : old_) letGo(m);
    letGo({h_, ctx_});
    if (tex_) SDL_DestroyTexture(tex_);
  }

  // The player is made as soon as it is loaded, on a thread of its own: opening libmpv and the
  // many libraries it needs, and starting its core, take a good part of a second's frames. The
  // main loop takes the player over once it is made (start()) and has it load the film, so that
  // it is usually ready by the time the panel is opened. A load never waits for the maker of the
  // load before ("play again" just after a game began): that one's player, once made, is let go
  // of on its own thread.
  void load(const std::string& source, std::function<void()> initialised) override {
    reap();
    if (!makers_.empty()) {
      Job& last = *makers_.back().job;
      std::lock_guard lock(last.m);
      if (last.done)
        old_.push_back(std::exchange(last.made, {}));  // made, never taken over
      else
        last.wanted = false;
    }
    release();
    ready_ = nullptr;
    stateChange_ = nullptr;
    source_ = source;
    cueAt_ = 0;
    // The loader is there at once; the player's notices follow once it is made.
    queue_.push_back([f = std::move(initialised)] {
      if (f) f();
    });
    pending_ = true;
    // libmpv refuses to start unless numbers are read and written the C way: the game's main sets
    // that before any thread starts (setlocale is not safe beside threads that format numbers).
    auto job = std::make_shared<Job>();
    job->old = std::exchange(old_, {});
    makers_.push_back({std::thread([this, job] { make(*job); }), job});
  }

  void subscribe(std::function<void()> ready, std::function<void(int)> stateChange) override {
    ready_ = std::move(ready);
    stateChange_ = std::move(stateChange);
    if (fileLoaded_ && !loading_ && !readySent_) sendReady();
  }

  void setSize(int w, int h) override {
    if (w > 0 && h > 0) size_ = {w, h};
  }

  void destroy() override {
    if (!h_) return;
    const char* stop[] = {"stop", nullptr};
    Mpv::get().command(h_, stop);
    fileLoaded_ = loading_ = false;
    picture_ = false;
    pauseWanted_.reset();
    pauseAsked_.reset();
  }

  void cueVideoById(const std::string&, double startSeconds) override {
    if (h_)
      open(startSeconds);
    else
      cueAt_ = startSeconds;  // where the player starts once it is made
  }

  void place(double x, double y, double w, double h, bool shown) override {
    int nx = static_cast<int>(std::lround(x)), ny = static_cast<int>(std::lround(y));
    int nw = static_cast<int>(std::lround(w)), nh = static_cast<int>(std::lround(h));
    if (nw != rect_.w || nh != rect_.h) force_ = true;
    rect_ = {nx, ny, nw, nh};
    if (shown && !shown_) fresh_ = true;
    shown_ = shown && nw > 0 && nh > 0;
  }

  // The pointer moves at once; the button follows a moment later, once the controls (a script of
  // the player's own) have seen the pointer arrive over them.
  void pointer(double x, double y, bool down) override {
    if (!h_ || rect_.w <= 0 || rect_.h <= 0) return;
    std::string px = std::to_string(static_cast<int>(x * rect_.w / size_.first));
    std::string py = std::to_string(static_cast<int>(y * rect_.h / size_.second));
    const char* mouse[] = {"mouse", px.c_str(), py.c_str(), nullptr};
    Mpv::get().command(h_, mouse);
    if (keys_.empty()) nextKey_ = SDL_GetTicks64() + kButtonDelayMs;
    keys_.push_back(down ? "keydown" : "keyup");
  }

  bool loaded() const override { return h_ != nullptr; }

  // libmpv draws no controls here (its own bar shows a file name and track counters that mean
  // nothing in the game): the panel draws them and drives playback through these.
  // Asked before the film is up (the player still being made, or loading), it waits for it.
  void setPaused(bool paused) override {
    if (h_ && fileLoaded_ && !loading_) {
      Mpv::get().setProperty(h_, "pause", paused ? "yes" : "no");
      // libmpv tells a change back (which becomes the panel's state); no change, no word.
      pauseAsked_ = paused != paused_ ? std::optional<bool>(paused) : std::nullopt;
    } else {
      pauseWanted_ = paused;
    }
  }

  void seek(double fraction) override {
    if (!h_ || !fileLoaded_) return;
    std::string pct = std::to_string(std::clamp(fraction, 0.0, 1.0) * 100);
    const char* cmd[] = {"seek", pct.c_str(), "absolute-percent", nullptr};
    Mpv::get().command(h_, cmd);
    percent_ = std::clamp(fraction, 0.0, 1.0) * 100;
    seeking_ = true;  // until libmpv restarts playback there
  }

  double progress() const override {
    return fileLoaded_ ? std::clamp(percent_ / 100, 0.0, 1.0) : 0.0;
  }

  void poll() override {
    start();
    sendKeys();
    pump(0);
    draw();
    deliver();
  }

  bool newFrame() const override { return shown_ && fresh_; }

  std::optional<double> msUntilWork() const override {
    if (!queue_.empty() || force_ || (pending_ && made())) return 0.0;
    if (h_ && !keys_.empty()) {
      Uint64 now = SDL_GetTicks64();
      return nextKey_ > now ? static_cast<double>(nextKey_ - now) : 0.0;
    }
    return std::nullopt;  // libmpv's own wake-ups say when it has something
  }

  SDL_Rect paint(SDL_Renderer* r) override {
    bool fresh = std::exchange(fresh_, false);
    if (!shown_ || !picture_ || pixels_.empty()) return {0, 0, 0, 0};
    if (tex_ && (texRenderer_ != r || texW_ != bufW_ || texH_ != bufH_)) {
      SDL_DestroyTexture(tex_);
      tex_ = nullptr;
    }
    if (!tex_) {
      tex_ =
          SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, bufW_, bufH_);
      if (!tex_) return {0, 0, 0, 0};
      texRenderer_ = r;
      texW_ = bufW_;
      texH_ = bufH_;
      fresh = true;
    }
    if (fresh) SDL_UpdateTexture(tex_, nullptr, pixels_.data(), bufW_ * 4);
    SDL_Rect dst{rect_.x, rect_.y, rect_.w, rect_.h};
    SDL_RenderCopy(r, tex_, nullptr, &dst);
    return dst;
  }

  SDL_Rect area() const override { return shown_ && picture_ ? rect_ : SDL_Rect{0, 0, 0, 0}; }

  void dropTexture() override {
    if (tex_) SDL_DestroyTexture(tex_);
    tex_ = nullptr;
    texRenderer_ = nullptr;
  }

  void settle(int ms) override {
    Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
    while (pending_ && !made() && SDL_GetTicks64() < end) SDL_Delay(5);
    start();
    if (!h_) return;
    bool drew = false;
    while (SDL_GetTicks64() < end) {
      bool keys = sendKeys();
      pump(0.01);
      drew = draw() || drew;
      deliver();  // the panel places the player as soon as its code is up
      // What the button does is yet to be seen; a picture drawn before a seek is done is the
      // old place's.
      if (keys || seeking_) drew = false;
      // Settled: no press to send, the film up, a seek done and its picture drawn, and a play or
      // pause asked for told back by libmpv (the panel's state follows that word, however long
      // it takes).
      if (keys_.empty() && !loading_ && !pauseAsked_ && !seeking_ &&
          (drew || (paused_ && picture_) || !fileLoaded_))
        break;
    }
  }

 private:
  void deliver() {
    while (!queue_.empty()) {
      auto f = std::move(queue_.front());
      queue_.pop_front();
      f();
    }
  }

  // Sends the next button press or release when it is due (one at a time, a moment apart, so
  // that the controls see each); true when it sent one.
  bool sendKeys() {
    if (!h_ || keys_.empty() || SDL_GetTicks64() < nextKey_) return false;
    const char* key[] = {keys_.front(), "MBTN_LEFT", nullptr};
    Mpv::get().command(h_, key);
    keys_.pop_front();
    nextKey_ = SDL_GetTicks64() + kButtonDelayMs;
    return true;
  }

  // Loads the source afresh, paused at `start` seconds: its first picture shows, nothing plays.
  void open(double start) {
    Mpv& m = Mpv::get();
    m.setProperty(h_, "pause", "yes");
    std::string opts = "start=" + std::to_string(start);
    const char* cmd[] = {"loadfile", source_.c_str(), "replace", opts.c_str(), nullptr};
    started_ = false;
    seeking_ = false;
    percent_ = 0;
    if (m.command(h_, cmd) >= 0) loading_ = true;
    fileLoaded_ = false;
  }

  void sendReady() {
    readySent_ = true;
    queue_.push_back([this] {
      if (auto f = ready_) f();
    });
  }

  void state(int s) {
    queue_.push_back([this, s] {
      if (auto f = stateChange_) f(s);
    });
  }

  // Takes libmpv's events; waits up to `timeout` seconds for the first.
  void pump(double timeout) {
    if (!h_ || (timeout <= 0 && !woken_.exchange(false))) return;
    Mpv& m = Mpv::get();
    for (mpv_event* e = m.waitEvent(h_, timeout); e && e->event_id != MPV_EVENT_NONE;
         e = m.waitEvent(h_, 0)) {
      switch (e->event_id) {
        case MPV_EVENT_START_FILE:
          started_ = true;
          break;
        case MPV_EVENT_FILE_LOADED:
          fileLoaded_ = true;
          break;
        case MPV_EVENT_PLAYBACK_RESTART:
          // The first picture at the start time is up (also after each seek).
          force_ = true;
          seeking_ = false;
          if (loading_ && fileLoaded_) {
            loading_ = false;
            if (!readySent_ && ready_) sendReady();
            state(kCued);
            if (pauseWanted_) setPaused(*std::exchange(pauseWanted_, std::nullopt));
          }
          break;
        case MPV_EVENT_END_FILE:
          if (started_) loading_ = false;  // not the end of the file that a new load replaced
          break;
        case MPV_EVENT_PROPERTY_CHANGE: {
          auto* p = static_cast<mpv_event_property*>(e->data);
          if (e->reply_userdata == 3) {
            if (p->format == MPV_FORMAT_DOUBLE && p->data)
              percent_ = *static_cast<double*>(p->data);
            break;
          }
          if (p->format != MPV_FORMAT_FLAG || !p->data) break;
          bool on = *static_cast<int*>(p->data) != 0;
          if (e->reply_userdata == 1) {
            paused_ = on;
            if (pauseAsked_ == on) pauseAsked_.reset();
            if (fileLoaded_) state(on ? kPaused : kPlaying);
          } else if (e->reply_userdata == 2 && on && fileLoaded_) {
            state(kEnded);
          }
          break;
        }
        default:
          break;
      }
    }
  }

  // Draws the player's picture into memory at the size it shows at; true when it drew.
  bool draw() {
    bool forced = std::exchange(force_, false);
    if (!ctx_ || !(redraw_.exchange(false) || forced)) return false;
    Mpv& m = Mpv::get();
    bool frame = (m.renderUpdate(ctx_) & MPV_RENDER_UPDATE_FRAME) != 0 || forced;
    int w = std::max(rect_.w, 2), h = std::max(rect_.h, 2);
    if (w != bufW_ || h != bufH_) {
      bufW_ = w;
      bufH_ = h;
      pixels_.assign(static_cast<std::size_t>(w) * h * 4, 0);
      frame = true;
    }
    if (!frame) return false;
    int size[2] = {bufW_, bufH_};
    std::size_t stride = static_cast<std::size_t>(bufW_) * 4;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels_.data()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (m.render(ctx_, params) < 0) return false;
    picture_ = fileLoaded_;
    fresh_ = true;
    return true;
  }

  using Made = MpvMade;

  // One load's maker: the thread, and what it hands over. The game's thread writes `wanted` and
  // reads `made` only under `m`, the maker sets `made` and `done` under it, so a load that comes
  // while a maker runs either takes what it made or leaves it to the maker to let go of.
  struct Job {
    std::vector<Made> old;  // players to let go of first (the games' before)
    std::mutex m;
    Made made;
    bool done = false;   // `made` is set
    bool wanted = true;  // false: a later load came first; the maker lets go of what it made
    std::atomic<bool> ended{false};  // the thread has nothing left to do: joining it is at once
  };
  struct Maker {
    std::thread thread;
    std::shared_ptr<Job> job;
  };

  // On a maker thread: lets go of the players of the games before, then makes the new one, up to
  // the point where it can load a file; a player no load wants any more is let go of at once.
  void make(Job& job) {
    for (Made m : std::exchange(job.old, {})) letGo(m);
    // libmpv's wake-ups reach this player, which joins every maker thread before it goes; every
    // player made is let go of before that, by the thread that made it or by the player.
    MpvWake wake{[](void* p) {
                   static_cast<Player*>(p)->woken_ = true;
                   wakeMainLoop();
                 },
                 [](void* p) {
                   static_cast<Player*>(p)->redraw_ = true;
                   wakeMainLoop();
                 },
                 this};
    Made made = parts_.make(audio_, wake);
    bool wanted;
    {
      std::lock_guard lock(job.m);
      wanted = job.wanted;
      if (wanted) job.made = made;
      job.done = true;
    }
    if (wanted)
      wakeMainLoop();  // the main loop takes the player over
    else
      letGo(made);
    job.ended = true;
  }

  // The current load's player is made (a maker of a load replaced since does not count).
  bool made() const {
    if (makers_.empty()) return false;
    Job& job = *makers_.back().job;
    std::lock_guard lock(job.m);
    return job.done && job.wanted;
  }

  // Joins the maker threads that have ended (at once), but the current load's.
  void reap() {
    for (auto it = makers_.begin(); it != makers_.end();) {
      bool current = std::next(it) == makers_.end();
      if (it->job->ended && !(current && pending_)) {
        it->thread.join();
        it = makers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // From the main loop: takes the player over once its maker has made it, and has it load the
  // film.
  void start() {
    if (!pending_ || !made()) return;
    Job& job = *makers_.back().job;
    Made made;
    {
      std::lock_guard lock(job.m);
      made = std::exchange(job.made, {});
    }
    pending_ = false;
    reap();
    h_ = made.h;
    ctx_ = made.ctx;
    if (h_) open(cueAt_);
  }

  // Frees a player (its render context first, as libmpv wants), on the calling thread.
  void letGo(Made made) const {
    if (!made.h && !made.ctx) return;  // asking for the library would open it
    parts_.letGo(made);
  }

  // Takes the player out of use; the next maker lets go of it, off the main loop.
  void release() {
    if (tex_) SDL_DestroyTexture(tex_);
    tex_ = nullptr;
    old_.push_back({h_, ctx_});
    ctx_ = nullptr;
    h_ = nullptr;
    queue_.clear();
    keys_.clear();
    pending_ = false;
    fileLoaded_ = loading_ = readySent_ = picture_ = false;
    pauseWanted_.reset();
    pauseAsked_.reset();
    woken_ = false;
    redraw_ = false;
    force_ = false;
  }

  bool audio_;
  MpvParts parts_;
  std::vector<Maker> makers_;  // the current load's last; the others end by themselves
  std::vector<Made> old_;      // players to let go of (by the next maker)
  bool pending_ = false;       // a load waits for its player to be made
  double cueAt_ = 0;           // where a player made later starts
  mpv_handle* h_ = nullptr;
  mpv_render_context* ctx_ = nullptr;
  std::string source_;
  std::function<void()> ready_;
  std::function<void(int)> stateChange_;
  std::deque<std::function<void()>> queue_;
  static constexpr Uint64 kButtonDelayMs = 60;
  std::deque<const char*> keys_;
  Uint64 nextKey_ = 0;
  std::atomic<bool> woken_{false}, redraw_{false};
  double percent_ = 0;               // how far the film has played, as libmpv last said
  std::optional<bool> pauseWanted_;  // the controls' last wish, for once the film is up
  std::optional<bool> pauseAsked_;   // a wish sent to libmpv that it has not told back yet
  bool seeking_ = false;             // a seek sent that libmpv has not restarted playback at
  bool fileLoaded_ = false, loading_ = false, started_ = false, readySent_ = false, paused_ = true,
       picture_ = false;
  bool shown_ = false, fresh_ = false, force_ = false;
  SDL_Rect rect_{0, 0, 0, 0};
  std::pair<int, int> size_{650, 450};
  std::vector<unsigned char> pixels_;
  int bufW_ = 0, bufH_ = 0;
  SDL_Texture* tex_ = nullptr;  // the picture, as last painted
  SDL_Renderer* texRenderer_ = nullptr;
  int texW_ = 0, texH_ = 0;
};

}  // namespace

MpvParts libmpvParts() { return {makeWithLibmpv, letGoWithLibmpv}; }

std::unique_ptr<MpvVideoPlayer> makeMpvVideoPlayer(bool audio, MpvParts parts) {
  return std::make_unique<Player>(audio, std::move(parts));
}

}  // namespace he
