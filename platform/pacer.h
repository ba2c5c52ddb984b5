// Steps a stage's clock by hand, as the headless host and tests do. While an HTTP request is in
// flight (or the stage's worker has a job) the game clock never runs ahead of real time, so a
// local server answers within the game time it would in a window, and a host that never answers
// costs real time only up to its time-out. A clock over the scripted HTTP twin has nothing real
// to wait for: it is made with `Pacing::none`, and held requests then cost no real time (a job of
// the stage's worker is waited for before the next frame).
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "services.h"
#include "stage.h"

namespace he {

class SteppedClock {
 public:
  enum class Pacing { realTime, none };
  SteppedClock(Stage& stage, HttpService& http, Pacing pacing = Pacing::realTime)
      : stage_(stage), http_(http), pacing_(pacing) {}

  // Moves game time on by `ms`, one display frame at a time; `afterFrame` runs after each, and
  // `stop` (if given) ends the stepping early when it turns true.
  void step(double ms, const std::function<void()>& afterFrame = nullptr,
            const std::function<bool()>& stop = nullptr) {
    double left = ms;
    while (left > 1e-9 && !(stop && stop())) {
      double dt = std::min(left, stage_.frameMs());
      http_.poll();
      // While a request is in flight or a job of the stage's worker (a decode) is pending, game
      // time keeps to real time; without pacing, a job still in work is waited for.
      if (pacing_ == Pacing::none) stage_.awaitWork();
      auto busy = [this] { return http_.busy() || stage_.working(); };
      if (pacing_ == Pacing::realTime && busy()) {
        using clock = std::chrono::steady_clock;
        if (!anchor_) anchor_ = Anchor{clock::now(), stage_.now()};
        for (;;) {
          double real =
              std::chrono::duration<double, std::milli>(clock::now() - anchor_->real).count();
          if (stage_.now() + dt - anchor_->game <= real || !busy()) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          http_.poll();
        }
      } else {
        anchor_.reset();
      }
      stage_.advance(dt);
      left -= dt;
      if (afterFrame) afterFrame();
    }
    http_.poll();
  }

 private:
  struct Anchor {
    std::chrono::steady_clock::time_point real;
    double game;
  };
  Stage& stage_;
  HttpService& http_;
  Pacing pacing_;
  std::optional<Anchor> anchor_;
};

}  // namespace he
