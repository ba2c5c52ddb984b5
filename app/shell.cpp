#include "app/shell.h"

#include "app/root.h"
#include "app/volume_panel.h"
#include "app/walkthrough_panel.h"
#include "state/MyVar.h"

namespace he {

namespace {
// The music repeats "without end": the largest 32-bit signed repeat count.
constexpr int kEndless = 2147483647;
}  // namespace

GameShell::GameShell(Clip& c) : Behaviour(c) {
  expose("Pause", &Pause);
  expose("gameDisable", &gameDisable);
  expose("backButOpt", &backButOpt);
  expose("walkLoaded", &walkLoaded);
  expose("soundVolume", &soundVolume);
  expose("svol", &svol);
  frameScript(1, [this] { setUp(); });
  frameScript("start", [this] {
    clip().stop();
    walkLoaded = false;
    arm("playbtn", &GameShell::playbtnfn);
    arm("insbtn", &GameShell::insbtnfn);
    arm("wmc", &GameShell::wmcfun);
  });
  frameScript("ins", [this] {
    clip().stop();
    arm("backBut", &GameShell::backFun);
  });
  frameScript("how", [this] {
    clip().stop();
    arm("skipbtn", &GameShell::skipFunc);
  });
  frameScript("game", [this] { clip().stop(); });
  frameScript("cong", [this] {
    clip().stop();
    arm("QuitBtn", &GameShell::QuitFunc, EventType::Click);
    arm("wmc", &GameShell::wmcfun);
    arm("logoMc", &GameShell::logoFunc);
    arm("plyAgain", &GameShell::againFunc);
  });
}

AppRoot& GameShell::root() const { return ancestor<AppRoot>(); }

void GameShell::arm(const char* name, void (GameShell::*fn)(), EventType on) {
  if (Clip* b = get(name)) {
    b->setButtonMode(true);
    b->setMouseChildren(false);
    handle(*b, on, name, [this, fn](Event&) { (this->*fn)(); });
  }
}

void GameShell::setUp() {
  // Touches arrive as individual touch points with taps: the runtime's only input mode.
  if (Clip* d = get("exitBg")) d->setVisible(false);
  Pause = false;
  soundVolume = 0.5;
  startMusic();
  backButOpt = 0;
  svol = 0.5;
  gameDisable = false;
  if (Clip* panel = get("soundMc")) {
    panel->setVisible(false);
    if (Clip* cls = panel->need("cls")) {
      cls->setButtonMode(true);
      cls->setMouseChildren(false);
      handle(*cls, EventType::Tap, "soundClsFun", [this](Event&) { soundClsFun(); });
    }
  }
  listen(EventType::Deactivate, "sndOff", [this](Event&) { sndOff(); });
  listen(EventType::Activate, "sndOn", [this](Event&) { sndOn(); });
  if (Lifecycle* life = stage().services().lifecycle) life->keepAwake(true);
  listen(EventType::KeyDown, "CheckKeypress", [this](Event& e) { CheckKeypress(e); });
  // The volume panel reads the volumes and playbacks set above, so its set-up comes now.
  if (Clip* panel = clip().child("soundMc"))
    if (auto* vp = panel->as<VolumePanel>()) vp->setUp(*this);
}

// ------------------------------------------------------------------ exit dialog

void GameShell::gamepfun() {
  Clip* dialog = get("exitBg");
  if (!dialog) return;
  auto armDialog = [&] {
    arm("exitBg.conBtn", &GameShell::conFunc);
    arm("exitBg.exitBtn", &GameShell::exitApp);
  };
  if (!Pause) {
    Pause = true;
    dialog->setVisible(true);
    pauseSoundStop();
    armDialog();
  } else if (gameDisable) {
    dialog->setVisible(true);
    armDialog();
    pauseSoundStop();
  }
}

void GameShell::cfun() {
  if (!gameDisable) Pause = false;
  if (!root().wthrw) startMusic();
  backButOpt = 0;
  if (Clip* dialog = get("exitBg")) {
    dialog->setVisible(false);
    if (Clip* b = dialog->child("conBtn")) b->off(EventType::Tap, "exitBg.conBtn");
    if (Clip* b = dialog->child("exitBtn")) b->off(EventType::Tap, "exitBg.exitBtn");
  }
}

void GameShell::exitApp() {
  if (Lifecycle* life = stage().services().lifecycle) life->exit(0);
}

// ------------------------------------------------------------------ keys and lifecycle

void GameShell::CheckKeypress(Event& e) {
  if (e.key != Key::Back) return;  // menu and search are recognised and left alone
  AppRoot& r = root();
  if (r.netStatus == 1 && backButOpt == 0) r.RatingPopup();
  if (backButOpt == 0 && !r.wthrw) {
    backButOpt = 1;
    e.preventDefault();
    gamepfun();
    return;
  }
  if (backButOpt == 0 && r.wthrw && clip().frameLabel() == "game") {
    Clip* panel = clip().find("games.wthrough1");
    if (panel && panel->visible()) {
      r.wthrw = false;
      auto* w = panel->as<WalkthroughPanel>();
      if (w) w->delVideoFun();
      panel->setVisible(false);
      if (w) w->follow();
      e.preventDefault();
      Pause = false;
      gameDisable = false;
      startMusic();
    }
  }
  // Anything not consumed goes on to the platform, whose back action leaves the application.
}

void GameShell::sndOff() {
  if (!root().sndVar) {
    root().sndVar = true;
    pauseSoundStop();
  }
}

void GameShell::sndOn() {
  backButOpt = 0;
  if (root().sndVar) {
    root().sndVar = false;
    pauseSoundPlay();
  }
}

// ------------------------------------------------------------------ buttons

void GameShell::wmcfun() {
  if (root().netStatus == 1) root().showRatingsPageNow();
}

void GameShell::logoFunc() {
  if (UrlOpener* u = stage().services().urls)
    u->open(root().config().storePage(root().config().featuredStoreId));
}

void GameShell::againFunc() {
  reset();
  clip().gotoAndStop("start");
}

// The help menu, the walkthrough and the volume panel hold the game while they are open; the
// scene, and its panels with it, is gone once the game ends, and so is what they held. Only the
// exit dialog, the shell's own, stays up over the congratulations screen (and holds it) if it is.
void GameShell::gameEnded() {
  gameDisable = false;
  Clip* dialog = get("exitBg");
  Pause = dialog && dialog->visible();
  root().wthrw = false;
  if (Clip* p = get("soundMc")) p->setVisible(false);
}

void GameShell::reset() {
  MyVar::IsClick = false;
  MyVar::gcount = 0;
  MyVar::resetch();
}

// ------------------------------------------------------------------ audio

void GameShell::startMusic() {
  SoundService* s = stage().services().sound;
  if (!s) return;
  // A start while the loop still plays restarts the one loop instead of adding a second.
  if (sc && s->playing(sc)) s->stop(sc);
  sc = s->play(Bg, kEndless, soundVolume);
  if (!sc) stage().fault("no music \"" + Bg + "\" to play");
  setCurVolume();
}

void GameShell::pauseSoundPlay() { startMusic(); }

void GameShell::pauseSoundStop() {
  if (sc && stage().services().sound) stage().services().sound->stopAll();
}

void GameShell::playSound(const std::string& id) {
  SoundService* s = stage().services().sound;
  if (!s) return;
  if (!s->has(id)) {
    stage().fault("no sound \"" + id + "\" in the content pack");
    return;
  }
  scm = s->play(id, 0, svol);
}

void GameShell::setCurVolume() {
  if (sc && stage().services().sound) stage().services().sound->setVolume(sc, soundVolume);
}

void GameShell::setCurVolume1() {
  if (scm && stage().services().sound) stage().services().sound->setVolume(scm, svol);
}

void GameShell::muteFun() {
  gameDisable = true;
  Pause = true;
  if (Clip* p = get("soundMc")) p->setVisible(true);
}

void GameShell::soundClsFun() {
  gameDisable = false;
  Pause = false;
  if (Clip* p = get("soundMc")) p->setVisible(false);
}

}  // namespace he
