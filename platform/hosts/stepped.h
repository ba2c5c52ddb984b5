// Internal to the hosts: a driver target whose clock is stepped by the script. While an HTTP
// request is in flight the game clock never runs ahead of real time, so a local server answers
// within the game time it would in a window and a dead host costs real time only up to its
// time-out.
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>
#include <thread>

#include "../driver/script.h"
#include "../renderer.h"
#include "session.h"

namespace he {

class SteppedTarget : public DriverTarget {
 public:
  SteppedTarget(Session& s, SDL_Renderer* r) : s_(s), sdl_(r), renderer_(r) {}

  Stage& stage() override { return *s_.stage; }
  RecordingSound& sound() override { return *s_.recordingSound; }
  RecordingLifecycle& lifecycle() override { return static_cast<RecordingLifecycle&>(*s_.lifecycle); }
  GameProbe& probe() override { return *s_.probe; }
  Renderer& renderer() { return renderer_; }

  void step(double ms) override {
    Stage& st = *s_.stage;
    double left = ms;
    while (left > 1e-9 && !lifecycle().exited) {
      double dt = std::min(left, st.frameMs());
      s_.http->poll();
      if (s_.http->busy()) {
        using clock = std::chrono::steady_clock;
        if (!anchor_) anchor_ = Anchor{clock::now(), st.now()};
        for (;;) {
          double real = std::chrono::duration<double, std::milli>(clock::now() - anchor_->real).count();
          if (st.now() + dt - anchor_->game <= real || !s_.http->busy()) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          s_.http->poll();
        }
      } else {
        anchor_.reset();
      }
      st.advance(dt);
      left -= dt;
      frameDone();
    }
    s_.http->poll();
  }

  void resize(int w, int h) override { s_.stage->resize(w, h); }

  void present() override {
    renderer_.draw(*s_.stage);
    SDL_RenderPresent(sdl_);
    s_.stage->markDrawn();
  }

  bool shot(const std::string& path) override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    renderer_.draw(*s_.stage);
    s_.stage->markDrawn();
    return renderer_.savePng(path, w, h);
  }

 protected:
  virtual void frameDone() {}
  Session& s_;
  SDL_Renderer* sdl_;
  Renderer renderer_;

 private:
  struct Anchor {
    std::chrono::steady_clock::time_point real;
    double game;
  };
  std::optional<Anchor> anchor_;
};

}  // namespace he
