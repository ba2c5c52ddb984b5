// The application root: lays the game shell over the whole stage and refits it on every resize,
// probes once whether the maker's server answers, and sets the rating prompt up when it does.
// It holds the flags the shell and the room scene share: netStatus, wthrw, sndVar.
#pragma once

#include "app/config.h"
#include "platform/behaviour.h"

namespace he {

class AppRoot final : public Behaviour {
 public:
  AppRoot(Clip& c, GameConfig config);
  ~AppRoot() override;

  int netStatus = 0;    // probe outcome: 0 pending, 1 the server answered, 2 the request failed
  bool wthrw = false;   // the walkthrough panel is open over the game
  bool sndVar = false;  // all sounds were stopped by a deactivation
  std::string urlPath;  // address of the probe
  HttpService::RequestId nloader = 0;

  const GameConfig& config() const { return config_; }

  void scaleSetting();
  // Whether the picture keeps the design's shape (centred, the rest the scene's edges drawn out)
  // rather than stretching to the stage; --fit chooses it, the volume panel switches it.
  bool keepShape() const { return keep_; }
  void setKeepShape(bool keep);
  void checkNetStatus();
  void remNetStatus();
  void ratingGameFun();
  void RatingPopup();
  void showRatingsPageNow();

 private:
  void setUp();
  void checkConnection();
  void failureConnection();

  GameConfig config_;
  bool subscribed_ = false;  // the probe's two outcomes are listened to
  bool prompt_ = false;      // the rating prompt was set up
  bool keep_ = false;
};

}  // namespace he
