#include "panels/walkthrough.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/root.h"
#include "app/shell.h"
#include "platform/services.h"

namespace he {

Walkthrough::Walkthrough(Clip& c) : Behaviour(c) {
  expose("my_loader", &my_loader);
  expose("state", &state);
  expose("playerLoaded", [this] { return FieldValue{my_player != nullptr}; });
  frameScript(1, [this] { setUp(); });
}

Walkthrough::~Walkthrough() {
  // The player belongs to this game: it goes out of sight and stops with the panel.
  if (my_player) {
    my_player->place(0, 0, 0, 0, false);
    my_player->destroy();
  }
}

GameShell& Walkthrough::shell() const { return ancestor<GameShell>(); }

VideoPlayer* Walkthrough::service() const { return stage().services().video; }

void Walkthrough::setUp() {
  // The scene is made anew for every game, and so is its player.
  my_player = nullptr;
  state = STATE_READY;
  VideoPlayer* v = service();
  if (!v) return;
  my_loader = true;
  v->load(ancestor<AppRoot>().config().videoSource(), bound<>([this] { onLoaderInit(); }));
  // Each frame, while the player is not where the panel shows it.
  listenWhile(
      EventType::EnterFrame, "follow",
      [this] { return my_player && (!placedOnce_ || placement() != placed_); },
      [this](Event&) { follow(); });
  if (Clip* holder = get("vLoad")) {
    handle(*holder, EventType::PointerDown, "player", [this](Event& e) { forward(e, true); });
    handle(*holder, EventType::PointerUp, "player", [this](Event& e) { forward(e, false); });
  }
  scrubbing_ = false;
  atEnd_ = false;
  playWanted_ = false;
  if (Clip* b = get("wCtl.playBtn")) {
    b->setButtonMode(true);
    handle(*b, EventType::Tap, "play", [this](Event&) {
      // Pressed while the player's code is still loading: it plays once the code is up.
      if (!my_player) {
        playWanted_ = true;
        return;
      }
      // At its end the film stays on its last picture, where playing shows nothing more: play
      // starts it again from the beginning, as a player's play button does.
      if (std::exchange(atEnd_, false)) my_player->seek(0);
      my_player->setPaused(false);
    });
  }
  if (Clip* b = get("wCtl.pauseBtn")) {
    b->setButtonMode(true);
    handle(*b, EventType::Tap, "pause", [this](Event&) {
      if (my_player) my_player->setPaused(true);
    });
  }
  if (Clip* bar = get("wCtl.seekBar")) {
    bar->setButtonMode(true);
    handle(*bar, EventType::PointerDown, "seek", [this](Event& e) {
      scrubbing_ = my_player != nullptr;
      seekAt(e.stageX);
    });
    listen(EventType::PointerUp, "seekEnd", [this](Event& e) {
      if (std::exchange(scrubbing_, false)) seekAt(e.stageX);
    });
  }
  // Each frame while the panel shows a player: the knob follows the film, or the finger.
  listenWhile(
      EventType::EnterFrame, "controls", [this] { return my_player && placed_.shown; },
      [this](Event&) {
        if (scrubbing_) seekAt(stage().pointer().x);
        showControls();
      });
  showControls();
}

void Walkthrough::seekAt(double stageX) {
  Clip* bar = clip().find("wCtl.seekBar");
  if (!my_player || !bar) return;
  double x = bar->globalToLocal({stageX, 0}).x;
  double f = std::clamp((x - kGrooveX) / kGrooveW, 0.0, 1.0);
  if (std::abs(f - my_player->progress()) > 1e-9) {
    my_player->seek(f);
    atEnd_ = false;
  }
}

void Walkthrough::showControls() {
  const bool playing = state == STATE_PLAYING;
  if (Clip* b = clip().find("wCtl.playBtn"); b && b->visible() == playing) b->setVisible(!playing);
  if (Clip* b = clip().find("wCtl.pauseBtn"); b && b->visible() != playing) b->setVisible(playing);
  const double f = my_player ? std::clamp(my_player->progress(), 0.0, 1.0) : 0.0;
  if (Clip* k = clip().find("wCtl.seekBar.knob"); k && k->x() != kGrooveX + f * kGrooveW)
    k->setX(kGrooveX + f * kGrooveW);
  // The played part, hidden while nothing has played (a clip scaled to nothing has no shape).
  if (Clip* fill = clip().find("wCtl.seekBar.fill")) {
    if (fill->visible() != (f > 0)) fill->setVisible(f > 0);
    if (f > 0 && fill->scaleX() != f * kGrooveW / 100) fill->setScaleX(f * kGrooveW / 100);
  }
}

void Walkthrough::onLoaderInit() {
  my_player = service();
  if (!my_player) return;
  follow();
  my_player->subscribe(bound<>([this] { onPlayerReady(); }),
                       bound<int>([this](int s) { onPlayerStateChange(s); }));
  // The player keeps a play asked before its film is up until it is.
  if (std::exchange(playWanted_, false)) my_player->setPaused(false);
}

void Walkthrough::onPlayerReady() {
  shell().walkLoaded = true;
  if (Clip* b = get("wclsBtn")) b->setVisible(true);
  if (my_player) my_player->setSize(kWidth, kHeight);
}

void Walkthrough::onPlayerStateChange(int s) {
  state = s;
  // Ended, until it plays, is cued again or is sent elsewhere (a pause may follow the end).
  if (s == STATE_ENDED)
    atEnd_ = true;
  else if (s != STATE_PAUSED)
    atEnd_ = false;
  showControls();
}

void Walkthrough::delVideoFun() {
  // A finger still on the seek bar as the panel closes moves the film cued again no more.
  scrubbing_ = false;
  atEnd_ = false;
  playWanted_ = false;  // a play pressed while it loaded goes with the panel
  if (!my_player) return;
  my_player->destroy();
  my_player->cueVideoById(ancestor<AppRoot>().config().videoId, 1);
}

Walkthrough::Placed Walkthrough::placement() const {
  Placed now;
  Clip* holder = clip().child("vLoad");
  // Shown while the panel is open (the help menu opened it) and on screen.
  now.shown = holder && clip().onStage() && ancestor<AppRoot>().wthrw && clip().visible();
  for (Clip* c = clip().parent(); now.shown && c; c = c->parent()) now.shown = c->visible();
  if (now.shown) {
    Point tl = holder->localToGlobal({0, 0}), br = holder->localToGlobal({kWidth, kPictureHeight});
    now.x = tl.x;
    now.y = tl.y;
    now.w = br.x - tl.x;
    now.h = br.y - tl.y;
  }
  return now;
}

void Walkthrough::follow() {
  if (!my_player) return;
  Placed now = placement();
  if (placedOnce_ && now == placed_) return;
  placed_ = now;
  placedOnce_ = true;
  my_player->place(now.x, now.y, now.w, now.h, now.shown);
}

void Walkthrough::forward(const Event& e, bool down) {
  Clip* holder = clip().child("vLoad");
  if (!my_player || !holder) return;
  Point p = holder->globalToLocal({e.stageX, e.stageY});
  my_player->pointer(p.x, p.y, down);
}

void registerWalkthroughBehaviours(BehaviourRegistry& r) {
  r.add<Walkthrough>("zovazira219copy2_268");
}

}  // namespace he
