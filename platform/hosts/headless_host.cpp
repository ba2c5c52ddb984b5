// The headless host: no window and no audio device; a software renderer draws into memory for
// screenshots, and the script steps the clock.
#include <SDL.h>

#include <iostream>

#include "recorder.h"
#include "stepped.h"

namespace he {
int runHeadlessHost(const HostOptions& opts, const GameBinding& game) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(0) != 0) {
    std::cerr << "house-escape: cannot start SDL: " << SDL_GetError() << "\n";
    return 3;
  }
  std::string broken;
  auto session = makeSession(opts, game, false, broken);
  if (!session) {
    std::cerr << "house-escape: broken content: " << broken << "\n";
    SDL_Quit();
    return 2;
  }
  int w = static_cast<int>(session->stage->width()), h = static_cast<int>(session->stage->height());
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = surf ? SDL_CreateSoftwareRenderer(surf) : nullptr;
  if (!r) {
    std::cerr << "house-escape: cannot create the offscreen renderer: " << SDL_GetError() << "\n";
    return 3;
  }
  int status = 0;
  {
    // Resizing swaps the offscreen surface: the renderer is rebuilt around the new one, with its
    // own texture cache.
    struct Resizable final : DriverTarget {
      Session& s;
      SDL_Surface* surf;
      SDL_Renderer* sdl;
      std::unique_ptr<SteppedTarget> inner;
      std::unique_ptr<Recorder> recorder;
      Resizable(Session& ss, SDL_Surface* su, SDL_Renderer* r) : s(ss), surf(su), sdl(r), recorder(Recorder::fromEnvironment(ss)) {
        makeInner();
      }
      void makeInner() {
        inner = std::make_unique<SteppedTarget>(s, sdl);
        if (recorder)
          inner->afterFrame = [this] {
            inner->drawNow();
            recorder->frame(sdl);
          };
      }
      ~Resizable() override {
        recorder.reset();
        inner.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surf);
      }
      Stage& stage() override { return inner->stage(); }
      void step(double ms) override { inner->step(ms); }
      std::string shot(const std::string& p) override { return inner->shot(p); }
      void present() override {
        inner->present();
        inner->keepStartPictures();
        if (exitAtFirstFrame()) leaveAtFirstFrame(s);
      }
      RecordingSound& sound() override { return inner->sound(); }
      HostLifecycle& lifecycle() override { return inner->lifecycle(); }
      GameProbe& probe() override { return inner->probe(); }
      void resize(int nw, int nh) override {
        SDL_Surface* ns = SDL_CreateRGBSurfaceWithFormat(0, nw, nh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* nr = ns ? SDL_CreateSoftwareRenderer(ns) : nullptr;
        if (!nr) {
          if (ns) SDL_FreeSurface(ns);
          return;
        }
        inner.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surf);
        surf = ns;
        sdl = nr;
        makeInner();
        s.stage->resize(nw, nh);
      }
    } target(*session, surf, r);
    session->stage->start();
    // A script starts once the first display frame has run; what it shows is drawn ahead.
    target.step(session->stage->frameMs());
    target.inner->prepare(session->startPictures());
    status = runScriptOnPack(opts.script, target, *session->library);
    session.reset();
  }
  SDL_Quit();
  return status;
}

}  // namespace he
