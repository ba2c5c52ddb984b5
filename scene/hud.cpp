// The scene's heads-up display: the clock, the pause toggle, the help menu with its instructions
// and volume entries, the end of the game, and sound requests.
#include <cstdio>

#include "app/shell.h"
#include "scene/scene.h"
#include "platform/text_field.h"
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

std::string Sym312456bol1_135::clockText(int seconds) { return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60); }

void Sym312456bol1_135::startClock() {
  if (Clip* p = get("pausemc")) p->setVisible(false);
  stage().cancel(gtime);
  gtime = every(1000, [this] { gtimefun(); });
  sec = 0;
  min = 0;
  ssec.clear();
  smin.clear();
  if (Clip* t = get("times"); t && t->text()) t->text()->setText("00:00");
  arm("pausebut", EventType::Tap, "pauseit", &Sym312456bol1_135::pauseit);
}

void Sym312456bol1_135::gtimefun() {
  if (shell().Pause) return;
  ++MyVar::gcount;
  sec = MyVar::gcount % 60;
  ssec = twoDigits(sec);
  min = MyVar::gcount / 60;
  smin = twoDigits(min);
  if (Clip* t = clip().child("times"); t && t->text()) t->text()->setText(smin + ":" + ssec);
}

void Sym312456bol1_135::pauseit() {
  jkl_3& sh = shell();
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

void Sym312456bol1_135::helpFunc() {
  shell().Pause = true;
  shell().gameDisable = true;
  if (Clip* h = get("HelpMc")) h->setVisible(true);
  helpEnaFun();
}

void Sym312456bol1_135::helpEnaFun() {
  arm("HelpMc.clsBtn", EventType::Tap, "helpClsFunc", &Sym312456bol1_135::helpClsFunc);
  arm("HelpMc.musicMc", EventType::Tap, "musicFunc", &Sym312456bol1_135::musicFunc);
  arm("HelpMc.instMc", EventType::Tap, "instFunc", &Sym312456bol1_135::instFunc);
}

void Sym312456bol1_135::helpClsFunc() {
  shell().Pause = false;
  shell().gameDisable = false;
  disarm("HelpMc.clsBtn", EventType::Tap, "helpClsFunc");
  helpDisFun();
}

void Sym312456bol1_135::helpDisFun() {
  if (Clip* h = get("HelpMc")) h->setVisible(false);
}

void Sym312456bol1_135::musicFunc() { shell().muteFun(); }

void Sym312456bol1_135::instFunc() {
  Clip* panel = get("instMc");
  if (!panel) return;
  TweenDef open;
  open.seconds = 0.2;
  open.ease = Ease::Out;
  open.y = 0;
  stage().tween(*panel, open, [this] { inscloseFunc(); });
}

void Sym312456bol1_135::inscloseFunc() {
  arm("instMc.clsBtn", EventType::Tap, "instMcClsFunc", &Sym312456bol1_135::instMcClsFunc);
}

void Sym312456bol1_135::instMcClsFunc() {
  Clip* panel = get("instMc");
  if (!panel) return;
  TweenDef close;
  close.seconds = 0.2;
  close.ease = Ease::In;
  close.y = kInstructionsClosedY;
  stage().tween(*panel, close);
}

void Sym312456bol1_135::callCong() {
  remov();
  stage().cancel(gtime);
  gtime = 0;
  stage().off(EventType::EnterFrame, "invMoveFun");
  shell().clip().gotoAndStop("cong");
}

void Sym312456bol1_135::playSound(const std::string& id) { shell().playSound(id); }

}  // namespace he
