// The headless host: no window and no audio device; a software renderer draws into memory for
// screenshots, and the script steps the clock.
#include <SDL.h>

#include <iostream>

#include "recorder.h"
#include "stepped.h"

namespace he {
namespace {

// A surface in memory and SDL's software renderer drawing into it, let go together.
struct Offscreen {
  explicit Offscreen(int w, int h) {
    surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = surf ? SDL_CreateSoftwareRenderer(surf) : nullptr;
  }
  ~Offscreen() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surf) SDL_FreeSurface(surf);
  }
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;
  explicit operator bool() const { return sdl != nullptr; }
  SDL_Surface* surf = nullptr;
  SDL_Renderer* sdl = nullptr;
};

// The script's target. Resizing swaps the offscreen surface: the renderer is rebuilt around the
// new one, with its own texture cache.
class OffscreenTarget final : public DriverTarget {
 public:
  OffscreenTarget(Session& s, std::unique_ptr<Offscreen> out)
      : s_(s), out_(std::move(out)), recorder_(Recorder::fromEnvironment(s)) {
    makeInner();
  }
  ~OffscreenTarget() override {
    recorder_.reset();
    inner_.reset();  // before the renderer it draws with
    dropPlayerTexture();
  }
  Stage& stage() override { return inner_->stage(); }
  void step(double ms) override { inner_->step(ms); }
  std::string shot(const std::string& p) override { return inner_->shot(p); }
  void present() override {
    inner_->present();
    inner_->keepStartPictures();
    if (exitAtFirstFrame()) leaveAtFirstFrame(s_);
  }
  RecordingSound& sound() override { return inner_->sound(); }
  HostLifecycle& lifecycle() override { return inner_->lifecycle(); }
  GameProbe& probe() override { return inner_->probe(); }
  void resize(int w, int h) override {
    auto next = std::make_unique<Offscreen>(w, h);
    if (!*next) return;
    inner_.reset();
    dropPlayerTexture();
    out_ = std::move(next);
    makeInner();
    s_.stage->resize(w, h);
  }
  // Starts drawing what the stage shows now on the renderer's worker threads, taking what the
  // start-up cache holds of it.
  void prepare() { inner_->prepare(s_.startPictures()); }

 private:
  // The player's texture was made on the offscreen renderer, which takes it along when it goes
  // (a resize, the end of the run): the player lets go of it first, not after.
  void dropPlayerTexture() {
    if (s_.player) s_.player->dropTexture();
  }

  void makeInner() {
    inner_ = std::make_unique<SteppedTarget>(s_, out_->sdl, out_->surf);
    if (recorder_)
      inner_->afterFrame = [this] {
        inner_->drawNow();
        recorder_->frame(out_->sdl);
      };
  }

  Session& s_;
  std::unique_ptr<Offscreen> out_;
  std::unique_ptr<SteppedTarget> inner_;
  std::unique_ptr<Recorder> recorder_;
};

// SDL, started for the run and quit when it ends.
struct SdlStarted {
  SdlStarted() : ok(SDL_Init(0) == 0) {}
  ~SdlStarted() { SDL_Quit(); }
  SdlStarted(const SdlStarted&) = delete;
  SdlStarted& operator=(const SdlStarted&) = delete;
  bool ok;
};

}  // namespace

int runHeadlessHost(const HostOptions& opts, const GameBinding& game) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SdlStarted sdl;
  if (!sdl.ok) {
    std::cerr << "house-escape: cannot start SDL: " << SDL_GetError() << "\n";
    return 3;
  }
  std::string broken;
  auto session = makeSession(opts, game, false, broken);
  if (!session) {
    std::cerr << "house-escape: broken content: " << broken << "\n";
    return 2;
  }
  auto out = std::make_unique<Offscreen>(static_cast<int>(session->stage->width()),
                                         static_cast<int>(session->stage->height()));
  if (!*out) {
    std::cerr << "house-escape: cannot create the offscreen renderer: " << SDL_GetError() << "\n";
    return 3;
  }
  OffscreenTarget target(*session, std::move(out));
  session->stage->start();
  // A script starts once the first display frame has run; what it shows is drawn ahead.
  target.step(session->stage->frameMs());
  target.prepare();
  return runScriptOnPack(opts.script, target, *session->library);
}

}  // namespace he
