/*
 * Fits the shell to the stage and turns the outcome of one HTTP probe into netStatus and, on
 * success, a rating prompt. The constructor exposes the shared flags and leaves the work to the
 * script of frame 1, which runs setUp. The request's callback picks checkConnection or
 * failureConnection while subscribed_ holds. RatingPopup and showRatingsPageNow do nothing until
 * ratingGameFun has set prompt_.
 */
#include "app/root.h"

#include <algorithm>

namespace he {

AppRoot::AppRoot(Clip& c, GameConfig config)
    : Behaviour(c), config_(std::move(config)), keep_(config_.keepShape) {
  // config_ is declared before keep_, so it is initialised first and keep_ can read it after the
  // argument has been moved from.
  expose("keepShape", &keep_);
  expose("netStatus", &netStatus);
  expose("wthrw", &wthrw);
  expose("sndVar", &sndVar);
  frameScript(1, [this] { setUp(); });
}

AppRoot::~AppRoot() {
  if (nloader && stage().services().http) stage().services().http->cancel(nloader);
}

void AppRoot::setUp() {
  // The root's timeline never moves. The stage draws content 1:1 in stage pixels from its
  // top-left corner; scaleSetting() does all the fitting.
  clip().stop();
  listen(EventType::Resize, "resizeBg", [this](Event&) { scaleSetting(); });
  scaleSetting();
  urlPath = config_.probeUrl();
  netStatus = 0;
  // The flag must be up before the request goes out, since the callback drops a result that
  // arrives without it. With no HTTP service netStatus stays 0.
  checkNetStatus();
  if (HttpService* http = stage().services().http) {
    nloader = http->get(urlPath, bound<const HttpResult&>([this](const HttpResult& r) {
                          nloader = 0;
                          if (!subscribed_) return;
                          if (r.ok)
                            checkConnection();
                          else
                            failureConnection();
                        }));
  }
  wthrw = false;
  sndVar = false;
}

void AppRoot::scaleSetting() {
  Clip* game1 = get("game1");
  Clip* gameAll = get("gameAll");
  if (!game1 || !gameAll) return;
  // game1 is drawn at the design size; stretched to the stage, its scale factors are the layout's.
  game1->setWidth(stage().width());
  game1->setHeight(stage().height());
  if (!keep_) {
    gameAll->setScaleX(game1->scaleX());
    gameAll->setScaleY(game1->scaleY());
    gameAll->setX(0);
    gameAll->setY(0);
    // The mask and letterbox may be left from keep mode, which setKeepShape can switch off while
    // the game runs.
    gameAll->setMask(std::nullopt);
    stage().setLetterbox(std::nullopt);
    return;
  }
  // One scale for both axes, centred; nothing of the shell shows outside its design area.
  const double dw = stage().library().stage().width, dh = stage().library().stage().height;
  // With an 800 by 480 design on a 1000 by 480 stage the ratios are 1.25 and 1, so s is 1 and the
  // area starts at x = 100, leaving 100 on either side.
  const double s = std::min(stage().width() / dw, stage().height() / dh);
  const Rect area{(stage().width() - dw * s) / 2, (stage().height() - dh * s) / 2, dw * s, dh * s};
  gameAll->setScaleX(s);
  gameAll->setScaleY(s);
  gameAll->setX(area.x);
  gameAll->setY(area.y);
  gameAll->setMask(area);
  stage().setLetterbox(area);
}

void AppRoot::setKeepShape(bool keep) {
  keep_ = keep;
  scaleSetting();
}

void AppRoot::checkNetStatus() { subscribed_ = true; }
void AppRoot::remNetStatus() { subscribed_ = false; }

void AppRoot::checkConnection() {
  netStatus = 1;
  ratingGameFun();
}

void AppRoot::failureConnection() {
  netStatus = 2;
  remNetStatus();
}

void AppRoot::ratingGameFun() {
  RatingService* rating = stage().services().rating;
  if (!config_.hasRatingService || !rating) return;
  RatingService::Setup s;
  s.appName = "";
  s.title = "Rate This App";
  s.message = "If you like this app, please rate it!";
  s.rateLabel = "Rate Now";
  s.laterLabel = "Ask Me Later";
  s.neverLabel = "Don't ask again";
  s.usesUntilPrompt = 2;
  s.daysUntilPrompt = 0;
  s.remindPeriod = 0;
  RatingService::Handlers h;
  h.onDidRate = [rating] { rating->setAutoPrompt(false); };  // onDidRate
  h.onDeclinedToRate = [] {};                                // onDeclinedToRate
  h.onWillNeverRate = [] {};                                 // onWillNeverRate
  h.onRateDisplayed = [] {};                                 // onRateDisplayed
  rating->create(s, std::move(h));
  prompt_ = true;
}

void AppRoot::RatingPopup() {
  // prompt_ is set only after ratingGameFun has found a service, so no null test is made here.
  if (prompt_) stage().services().rating->launchNotification();
}

void AppRoot::showRatingsPageNow() {
  if (prompt_) stage().services().rating->showRatingsPageNow();
}

}  // namespace he
