// The room scene `games` (symbol `Sym312456bol1_135`): one timeline of 40 frames — frame 1 the
// start-up, frames 2-40 the views ("main", "f1"-"f3" the walls, "f4"-"f38" the close-ups; "f24" and
// "f37" pop-ups). It owns navigation (arrows, swipes, down arrows), the hotspots, the inventory
// bar, the HUD (clock, pause, help menu) and the input lock that every object animation takes.
//
// The class is spread over files by concern: scene.cpp (start-up, views, navigation, lock),
// hotspots.cpp, inventory.cpp, item_use.cpp, hud.cpp, category_menu.cpp.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"
#include "scene/item_use.h"

namespace he {

class GameShell;
class AppRoot;
class HelpGuide;

class RoomScene final : public Behaviour {
 public:
  // `moreUse`: rows of the use table beside the game's own (they must outlive the scene).
  explicit RoomScene(Clip& c, std::span<const UseRow> moreUse = {});
  ~RoomScene() override;

  // ---- views and navigation
  enum class ViewKind { Startup, Room, Closeup, Popup };
  static ViewKind kindOf(const std::string& view);
  // The room view a close-up's down arrow (and upward swipe) leads to, or "" for none.
  static std::string downTarget(const std::string& view);
  static std::string leftOf(const std::string& view);   // "" where the left arrow is hidden
  static std::string rightOf(const std::string& view);  // "" where the right arrow is hidden

  void SwipeAndTap();
  void remov();
  void onTouchBegin(const Event& e);
  void onTouchEnd(const Event& e);
  void leftbtnFun();
  void rightbtnFun();
  void downbtnFun();
  void DisabledFunc();
  void EnabledFunc();
  void showView(const std::string& label);

  int fingerX = 0, fingerY = 0;
  bool swipe = false;  // the input lock is on: swipes are ignored
  TimerId binter = 0;  // the loading poll
  int netCnt = 0;

  // ---- hotspots and pop-ups
  void closebtnfun();
  // The hotspot of its wall that opens a close-up, or "".
  static std::string hotspotOpening(const std::string& view);

  // ---- inventory bar and strip
  void andInvFunc(Clip* icon);
  void invSpliceFun(Clip* icon);
  void invRevArrangeFun();
  void invArrangeFun();
  void invResetFun(int slot);
  void invMoveFun();
  Clip* icon(const std::string& name) const;  // an item icon of the bar by name
  std::vector<std::string> stripNames() const;
  int initIndOf(const Clip* icon) const;

  std::vector<Clip*> invArray;     // slot 0 a placeholder, then the 30 icons in fixed order
  std::vector<Clip*> andInvArray;  // slot 0 a placeholder, then the strip
  double values = 30;              // y of every strip icon
  int invMoveNum = 0;              // 0 idle, 1 left arrow held, 2 right arrow held

  // ---- item use: dragging icons onto their targets, and the set checks the sockets call
  void bstartdrag(Clip* icon);
  void bstopdrag();
  void delayFun();
  void Leave();
  void yballCheck();
  void gballsCheck();
  void rballsCheck();
  void key1Check();
  void key2Check();
  void vballsCheck();
  void diamondCheck();
  void redarrCheck();
  void keysCheck();
  // The check of a set (`yballs`): sets its flag and opens what it opens once all its items are
  // placed. The named checks above are this for their sets.
  void checkSet(std::string_view set);

  // The targets of the use table that take an icon of the strip in this view now.
  std::vector<std::string> dropTargets() const;

  Clip* curinvMc = nullptr;  // the icon of the current press
  Point h;                   // its place in the bar when it was pressed
  TimerId delayTime = 0;     // the 1 ms interval that ends a drag

  // ---- HUD
  void gtimefun();
  void pauseit();
  void helpFunc();
  void helpEnaFun();
  void helpClsFunc();
  void helpDisFun();
  void musicFunc();
  void instFunc();
  void inscloseFunc();
  void instMcClsFunc();
  void callCong();
  bool endingRuns() const;  // the key door's chain to the end of the game is under way
  // The walkthrough panel, opened from the help menu (scene/walkthrough.cpp).
  void wthrwfun();
  void wthrwClsFunc();
  void playSound(const std::string& id);
  static std::string clockText(int seconds);

  TimerId gtime = 0;
  int sec = 0, min = 0;
  std::string ssec, smin;

  // ---- the help menu's more-games entry: the category menu `catMc` and the catalogue `moreMc`
  void mgamesfun();
  void clickFunc(const std::string& item);
  void closeFunc();
  void catcloseFunc();
  std::string str;  // the chosen category, "1" to "4"

  // ---- for content authors and galleries: show a view directly, as its set-up would
  std::string showViewDirect(const std::string& label);
  // Puts an icon into the strip with its item taken, as collecting it would end.
  std::string giveDirect(const std::string& icon);

  GameShell& shell() const;
  AppRoot& root() const;
  // The help menu's hint and reveal (scene/help.h).
  HelpGuide& help() const { return *help_; }

 private:
  void startUp();
  void viewSetUp();
  void roomHotspots(const std::string& view);
  // Has the pictures of views the player may go to next prepared in the background.
  void prefetchViews(const std::vector<std::string>& labels);
  void loadingPoll();
  void iconSetUp();
  void barSetUp();
  void startClock();
  void categoryMenuSetUp();
  void arm(Clip* c, EventType t, const std::string& key, void (RoomScene::*fn)());
  void arm(const char* path, EventType t, const std::string& key, void (RoomScene::*fn)());
  void disarm(const char* path, EventType t, const std::string& key);

  // The strip's places: a lifted icon's is its home `h`, which the strip moves in its stead.
  bool lifted(const Clip* icon) const;
  double stripX(int slot) const;
  void place(int slot, double x);

  std::unique_ptr<HelpGuide> help_;
  std::vector<std::pair<Clip*, int>> initInd_;  // each icon's place in the bar's stacking order
  TweenId catTween_ = 0;                        // the category menu coming in
  std::span<const UseRow> moreUse_;
  std::optional<Rect> dragMask_;  // the mask of the dragged icon, given back when it is home
};

// `moreUse`: rows of the use table beside the game's own (they must outlive the registry).
void registerSceneBehaviours(BehaviourRegistry& r, std::span<const UseRow> moreUse = {});

}  // namespace he
