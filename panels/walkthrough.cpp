#include "panels/walkthrough.h"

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
  listenWhile(EventType::EnterFrame, "follow", [this] { return my_player && (!placedOnce_ || placement() != placed_); },
              [this](Event&) { follow(); });
  if (Clip* holder = get("vLoad")) {
    handle(*holder, EventType::PointerDown, "player", [this](Event& e) { forward(e, true); });
    handle(*holder, EventType::PointerUp, "player", [this](Event& e) { forward(e, false); });
  }
}

void Walkthrough::onLoaderInit() {
  my_player = service();
  if (!my_player) return;
  follow();
  my_player->subscribe(bound<>([this] { onPlayerReady(); }),
                       bound<int>([this](int s) { onPlayerStateChange(s); }));
}

void Walkthrough::onPlayerReady() {
  shell().walkLoaded = true;
  if (Clip* b = get("wclsBtn")) b->setVisible(true);
  if (my_player) my_player->setSize(kWidth, kHeight);
}

void Walkthrough::onPlayerStateChange(int s) { state = s; }

void Walkthrough::delVideoFun() {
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
    Point tl = holder->localToGlobal({0, 0}), br = holder->localToGlobal({kWidth, kHeight});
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

void registerWalkthroughBehaviours(BehaviourRegistry& r) { r.add<Walkthrough>("zovazira219copy2_268"); }

}  // namespace he
