// Internal to the hosts: a driver target whose clock is stepped by the script (see pacer.h).
#pragma once

#include <SDL.h>

#include <functional>

#include "../driver/script.h"
#include "../pacer.h"
#include "../renderer.h"
#include "session.h"

namespace he {

class SteppedTarget : public DriverTarget {
 public:
  // `surface`: what `r` draws into when it is a software renderer made for a surface.
  SteppedTarget(Session& s, SDL_Renderer* r, SDL_Surface* surface = nullptr)
      : s_(s), sdl_(r), renderer_(r), clock_(*s.stage, *s.http) {
    renderer_.setSurface(surface);
  }

  Stage& stage() override { return *s_.stage; }
  RecordingSound& sound() override { return *s_.recordingSound; }
  HostLifecycle& lifecycle() override { return *s_.lifecycle; }
  GameProbe& probe() override { return *s_.probe; }

  void step(double ms) override {
    clock_.step(
        ms,
        [this] {
          if (s_.player) s_.player->poll();
          frameDone();
          if (afterFrame) afterFrame();
        },
        [this] { return lifecycle().exited; });
  }

  void resize(int w, int h) override { s_.stage->resize(w, h); }

  // Runs after each display frame the clock steps (the headless host's recording).
  std::function<void()> afterFrame;
  // Draws what the stage shows now, the player over it, into the target.
  void drawNow() {
    renderer_.draw(*s_.stage);
    if (s_.player) s_.player->paint(sdl_);
    s_.stage->markDrawn();
  }

  // Starts drawing what the stage shows now on the renderer's worker threads, taking what
  // `kept` holds of it (nullptr: nothing).
  void prepare(std::unique_ptr<StartPictures> kept = nullptr) {
    if (kept) renderer_.useStartPictures(std::move(kept));
    renderer_.prepare(*s_.stage);
  }
  // After the first frame is shown: keeps its pictures for the next start, if asked to.
  void keepStartPictures() { renderer_.keepStartPictures(); }

  void present() override {
    renderer_.draw(*s_.stage);
    if (s_.player) s_.player->paint(sdl_);
    SDL_RenderPresent(sdl_);
    s_.stage->markDrawn();
  }

  std::string shot(const std::string& path) override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    if (s_.player) {
      // The stepped clock takes no real time: the player gets the moment a person would wait.
      s_.player->settle(3000);
      s_.player->poll();
    }
    renderer_.draw(*s_.stage);
    if (s_.player) s_.player->paint(sdl_);
    s_.stage->markDrawn();
    return renderer_.savePng(path, w, h) ? "" : SDL_GetError();
  }

 protected:
  virtual void frameDone() {}
  Session& s_;
  SDL_Renderer* sdl_;
  Renderer renderer_;

 private:
  SteppedClock clock_;
};

}  // namespace he
