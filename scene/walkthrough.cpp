// The help menu's way to the walkthrough panel and back: opening it holds the game and stops the
// music, its close button (or the shell's back key) returns straight to the game.
#include "app/root.h"
#include "app/shell.h"
#include "app/walkthrough_panel.h"
#include "scene/scene.h"

namespace he {

void RoomScene::wthrwfun() {
  GameShell& sh = shell();
  Clip* panel = get("wthrough1");
  if (!panel) return;
  panel->setVisible(true);
  if (Clip* b = get("wthrough1.wclsBtn")) b->setVisible(sh.walkLoaded);
  root().wthrw = true;
  sh.pauseSoundStop();
  if (Clip* p = get("pausebut")) p->setVisible(false);
  disarm("HelpMc.clsBtn", EventType::Tap, "helpClsFunc");
  disarm("HelpMc.mgame", EventType::Tap, "mgamesfun");
  disarm("HelpMc.wthrwMc", EventType::Tap, "wthrwfun");
  if (Clip* menu = get("HelpMc")) menu->setVisible(false);
  arm("wthrough1.wclsBtn", EventType::Tap, "wthrwClsFunc", &RoomScene::wthrwClsFunc);
  if (auto* w = panel->as<WalkthroughPanel>()) w->follow();
}

void RoomScene::wthrwClsFunc() {
  GameShell& sh = shell();
  sh.pauseSoundPlay();
  root().wthrw = false;
  sh.Pause = false;
  Clip* panel = get("wthrough1");
  if (panel)
    if (auto* w = panel->as<WalkthroughPanel>()) w->delVideoFun();
  sh.gameDisable = false;
  disarm("wthrough1.wclsBtn", EventType::Tap, "wthrwClsFunc");
  if (panel) {
    panel->setVisible(false);
    if (auto* w = panel->as<WalkthroughPanel>()) w->follow();
  }
}

}  // namespace he
