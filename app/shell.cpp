#include "app/shell.h"

#include "app/root.h"
#include "app/volume_panel.h"
#include "state/MyVar.h"

namespace he {

namespace {
// The music repeats "without end": the largest 32-bit signed repeat count.
constexpr int kEndless = 2147483647;
}  // namespace

jkl_3::jkl_3(Clip& c) : Behaviour(c) {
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
    arm("playbtn", &jkl_3::playbtnfn);
    arm("insbtn", &jkl_3::insbtnfn);
    arm("wmc", &jkl_3::wmcfun);
  });
  frameScript("ins", [this] {
    clip().stop();
    arm("backBut", &jkl_3::backFun);
  });
  frameScript("how", [this] {
    clip().stop();
    arm("skipbtn", &jkl_3::skipFunc);
  });
  frameScript("game", [this] { clip().stop(); });
  frameScript("cong", [this] {
    clip().stop();
    arm("QuitBtn", &jkl_3::QuitFunc, EventType::Click);
    arm("wmc", &jkl_3::wmcfun);
    arm("logoMc", &jkl_3::logoFunc);
    arm("plyAgain", &jkl_3::againFunc);
  });
}

AppRoot& jkl_3::root() const { return container<AppRoot>(1); }

void jkl_3::arm(const char* name, void (jkl_3::*fn)(), EventType on) {
  if (Clip* b = get(name)) {
    b->setButtonMode(true);
    b->setMouseChildren(false);
    b->on(on, name, [this, fn](Event&) { (this->*fn)(); });
  }
}

void jkl_3::setUp() {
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
      cls->on(EventType::Tap, "soundClsFun", [this](Event&) { soundClsFun(); });
    }
  }
  stage().on(EventType::Deactivate, "sndOff", [this](Event&) { sndOff(); });
  stage().on(EventType::Activate, "sndOn", [this](Event&) { sndOn(); });
  if (Lifecycle* life = stage().services().lifecycle) life->keepAwake(true);
  stage().on(EventType::KeyDown, "CheckKeypress", [this](Event& e) { CheckKeypress(e); });
  // The volume panel reads the volumes and playbacks set above, so its set-up comes now.
  if (Clip* panel = clip().child("soundMc"))
    if (auto* vp = panel->as<dgr15dcopy_17>()) vp->setUp(*this);
}

// ------------------------------------------------------------------ exit dialog

void jkl_3::gamepfun() {
  Clip* dialog = get("exitBg");
  if (!dialog) return;
  auto armDialog = [&] {
    arm("exitBg.conBtn", &jkl_3::conFunc);
    arm("exitBg.exitBtn", &jkl_3::exitApp);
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

void jkl_3::cfun() {
  if (!gameDisable) Pause = false;
  if (!root().wthrw) startMusic();
  backButOpt = 0;
  if (Clip* dialog = get("exitBg")) {
    dialog->setVisible(false);
    if (Clip* b = dialog->child("conBtn")) b->off(EventType::Tap, "exitBg.conBtn");
    if (Clip* b = dialog->child("exitBtn")) b->off(EventType::Tap, "exitBg.exitBtn");
  }
}

void jkl_3::exitApp() {
  if (Lifecycle* life = stage().services().lifecycle) life->exit(0);
}

// ------------------------------------------------------------------ keys and lifecycle

void jkl_3::CheckKeypress(Event& e) {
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
      if (VideoPlayer* v = stage().services().video) v->close();
      panel->setVisible(false);
      e.preventDefault();
      Pause = false;
      gameDisable = false;
      startMusic();
    }
  }
  // Anything not consumed goes on to the platform, whose back action leaves the application.
}

void jkl_3::sndOff() {
  if (!root().sndVar) {
    root().sndVar = true;
    pauseSoundStop();
  }
}

void jkl_3::sndOn() {
  backButOpt = 0;
  if (root().sndVar) {
    root().sndVar = false;
    pauseSoundPlay();
  }
}

// ------------------------------------------------------------------ buttons

void jkl_3::wmcfun() {
  if (root().netStatus == 1) root().showRatingsPageNow();
}

void jkl_3::logoFunc() {
  if (UrlOpener* u = stage().services().urls) u->open(root().config().storePage(root().config().featuredStoreId));
}

void jkl_3::againFunc() {
  reset();
  clip().gotoAndStop("start");
}

void jkl_3::reset() {
  MyVar::IsClick = false;
  MyVar::gcount = 0;
  MyVar::resetch();
}

// ------------------------------------------------------------------ audio

void jkl_3::startMusic() {
  SoundService* s = stage().services().sound;
  if (!s) return;
  // A start while the loop still plays restarts the one loop instead of adding a second.
  if (sc && s->playing(sc)) s->stop(sc);
  sc = s->play(Bg, kEndless, soundVolume);
  if (!sc) stage().fault("no music \"" + Bg + "\" to play");
  setCurVolume();
}

void jkl_3::pauseSoundPlay() { startMusic(); }

void jkl_3::pauseSoundStop() {
  if (sc && stage().services().sound) stage().services().sound->stopAll();
}

void jkl_3::playSound(const std::string& id) {
  SoundService* s = stage().services().sound;
  if (!s) return;
  if (!s->has(id)) {
    stage().fault("no sound \"" + id + "\" in the content pack");
    return;
  }
  scm = s->play(id, 0, svol);
}

void jkl_3::setCurVolume() {
  if (sc && stage().services().sound) stage().services().sound->setVolume(sc, soundVolume);
}

void jkl_3::setCurVolume1() {
  if (scm && stage().services().sound) stage().services().sound->setVolume(scm, svol);
}

void jkl_3::muteFun() {
  gameDisable = true;
  Pause = true;
  if (Clip* p = get("soundMc")) p->setVisible(true);
}

void jkl_3::soundClsFun() {
  gameDisable = false;
  Pause = false;
  if (Clip* p = get("soundMc")) p->setVisible(false);
}

}  // namespace he
