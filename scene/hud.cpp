// The scene's heads-up display: the clock, the pause toggle, the help menu with its instructions
// and volume entries, the end of the game, and sound requests.
#include <cstdio>

#include "app/shell.h"
#include "platform/text_field.h"
#include "scene/help.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {
constexpr double kInstructionsClosedY = -470;

// "0" before a number under 10: 7 -> "07", 42 -> "42", 100 -> "100".
std::string twoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}
}  // namespace

std::string RoomScene::clockText(int seconds) {
  return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

void RoomScene::startClock() {
  if (Clip* p = get("pausemc")) p->setVisible(false);
  stage().cancel(gtime);
  gtime = every(1000, [this] { gtimefun(); });
  sec = 0;
  min = 0;
  ssec.clear();
  smin.clear();
  if (Clip* t = get("times"); t && t->text()) t->text()->setText("00:00");
  arm("pausebut", EventType::Tap, "pauseit", &RoomScene::pauseit);
}

void RoomScene::gtimefun() {
  if (shell().Pause) return;
  ++MyVar::gcount;
  sec = MyVar::gcount % 60;
  ssec = twoDigits(sec);
  min = MyVar::gcount / 60;
  smin = twoDigits(min);
  if (Clip* t = clip().child("times"); t && t->text()) t->text()->setText(smin + ":" + ssec);
}

void RoomScene::pauseit() {
  GameShell& sh = shell();
  if (!sh.Pause) {
    sh.pauseSoundStop();
    stage().cancel(gtime);
    gtime = 0;
    if (Clip* p = get("pausemc")) p->setVisible(true);
    sh.gameDisable = true;
    sh.Pause = true;
  } else {
    sh.pauseSoundPlay();
    sh.gameDisable = false;
    stage().cancel(gtime);
    gtime = every(1000, [this] { gtimefun(); });  // next tick a full period from now
    if (Clip* p = get("pausemc")) p->setVisible(false);
    sh.Pause = false;
  }
}

// From the last key's drop to the end of the game the key door's parts and then the escape play
// one after another, each handing the input lock on with one free frame between.
bool RoomScene::endingRuns() const {
  if (!MyVar::bluekey_Hitted || !MyVar::redkey_Hitted || !MyVar::greenkey_Hitted) return false;
  for (const char* part : {"kddoor.k1", "kddoor.k2", "kddoor.k3", "kddoor.d1", "kddoor.d2",
                           "kddoor.d3", "kddoor.lr", "md.md1.md2"})
    if (Clip* c = clip().find(part); c && c->isPlaying()) return true;
  return false;
}

void RoomScene::helpFunc() {
  // No menu opens over the ending, in whichever of its free frames it is asked for.
  if (endingRuns()) return;
  shell().Pause = true;
  shell().gameDisable = true;
  if (Clip* menu = get("HelpMc")) menu->setVisible(true);
  helpEnaFun();
}

void RoomScene::helpEnaFun() {
  arm("HelpMc.clsBtn", EventType::Tap, "helpClsFunc", &RoomScene::helpClsFunc);
  arm("HelpMc.musicMc", EventType::Tap, "musicFunc", &RoomScene::musicFunc);
  arm("HelpMc.instMc", EventType::Tap, "instFunc", &RoomScene::instFunc);
  arm("HelpMc.mgame", EventType::Tap, "mgamesfun", &RoomScene::mgamesfun);
  arm("HelpMc.wthrwMc", EventType::Tap, "wthrwfun", &RoomScene::wthrwfun);
  help_->arm();
}

void RoomScene::helpClsFunc() {
  shell().Pause = false;
  shell().gameDisable = false;
  disarm("HelpMc.clsBtn", EventType::Tap, "helpClsFunc");
  disarm("HelpMc.mgame", EventType::Tap, "mgamesfun");
  disarm("HelpMc.wthrwMc", EventType::Tap, "wthrwfun");
  help_->disarm();
  helpDisFun();
}

void RoomScene::helpDisFun() {
  if (Clip* menu = get("HelpMc")) menu->setVisible(false);
}

void RoomScene::musicFunc() { shell().muteFun(); }

void RoomScene::instFunc() {
  Clip* panel = get("instMc");
  if (!panel) return;
  TweenDef open;
  open.seconds = 0.2;
  open.ease = Ease::Out;
  open.y = 0;
  tween(*panel, open, [this] { inscloseFunc(); });
}

void RoomScene::inscloseFunc() {
  arm("instMc.clsBtn", EventType::Tap, "instMcClsFunc", &RoomScene::instMcClsFunc);
}

void RoomScene::instMcClsFunc() {
  Clip* panel = get("instMc");
  if (!panel) return;
  TweenDef close;
  close.seconds = 0.2;
  close.ease = Ease::In;
  close.y = kInstructionsClosedY;
  tween(*panel, close);
}

void RoomScene::callCong() {
  remov();
  stage().cancel(gtime);
  gtime = 0;
  unlisten(EventType::EnterFrame, "invMoveFun");
  help().stop();
  // The panels and menus of this game go with it; none of what they set holds the next screens.
  shell().gameEnded();
  shell().clip().gotoAndStop("cong");
}

void RoomScene::playSound(const std::string& id) { shell().playSound(id); }

}  // namespace he
