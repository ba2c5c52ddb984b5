/*
 * Runs the room scene's timeline as a set of views: it starts the scene, sets up the arrows for
 * the view shown, moves between views by arrow or swipe, and holds the input lock. The first
 * frame's script prepares the parts and jumps to "main"; from then on each labelled frame's script
 * sets up its own view, and the handlers armed there jump to the next. Static tables say which
 * view lies left, right or below. The `swipe` flag and the clip's mouse settings form the shared
 * lock, which animations take and release as one.
 */
#include "scene/scene.h"

#include <cmath>

#include "app/root.h"
#include "app/shell.h"
#include "scene/help.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

namespace {

struct RoomRow {
  const char* view;
  const char* left;   // "" hidden
  const char* right;  // "" hidden
};
// Neighbours must agree in both directions: the right of "f1" is "f2" and the left of "f2" is
// "f1". The route walker relies on this same order.
constexpr RoomRow kRooms[] = {
    {"main", "", "f1"},
    {"f1", "main", "f2"},
    {"f2", "f1", "f3"},
    {"f3", "f2", ""},
};

// The down arrow of each close-up, grouped by the room view it leads to.
struct DownRow {
  const char* to;
  std::vector<const char*> from;
};
// The two pop-ups are absent on purpose, so downTarget gives "" for them; they are left by their
// close button. A close-up missing here would show a down arrow that leads nowhere.
const DownRow kDown[] = {
    {"main", {"f9", "f12", "f13", "f21", "f23", "f38"}},
    {"f1", {"f4", "f6", "f10", "f11", "f14", "f16", "f20", "f25"}},
    {"f2", {"f18", "f19", "f31", "f32", "f33", "f34", "f35", "f36"}},
    {"f3", {"f5", "f7", "f8", "f15", "f17", "f26", "f27", "f28", "f22", "f29", "f30"}},
};

// The views that open over the room as pop-ups (the two box windows).
constexpr const char* kPopups[] = {"f24", "f37"};

const RoomRow* roomRow(const std::string& view) {
  for (const auto& r : kRooms)
    if (view == r.view) return &r;
  return nullptr;
}

}  // namespace

// help_ is declared before moreUse_, so HelpGuide is built while the scene is still under
// construction and moreUse_ is not yet set; its constructor must not read the extra rows.
RoomScene::RoomScene(Clip& c, std::span<const UseRow> moreUse)
    : Behaviour(c), help_(std::make_unique<HelpGuide>(*this)), moreUse_(moreUse) {
  // The two help values are computed at each reading, while the fields below are exposed by
  // address and so show their current contents.
  expose("revealed", [this] { return FieldValue{static_cast<double>(help_->revealed())}; });
  expose("hintLevel", [this] { return FieldValue{static_cast<double>(help_->level())}; });
  expose("fingerX", &fingerX);
  expose("fingerY", &fingerY);
  expose("swipe", &swipe);
  expose("netCnt", &netCnt);
  expose("invMoveNum", &invMoveNum);
  expose("values", &values);
  expose("str", &str);
  expose("sec", &sec);
  expose("min", &min);
  frameScript(1, [this] { startUp(); });
  // Every labelled frame of the scene is a view.
  for (const auto& [frame, view] : c.symbol()->labels) frameScript(frame, [this] { viewSetUp(); });
}

// Defined here, where scene/help.h is included, because destroying the unique_ptr needs the
// complete HelpGuide; the header only declares that class.
RoomScene::~RoomScene() = default;

GameShell& RoomScene::shell() const { return ancestor<GameShell>(); }
AppRoot& RoomScene::root() const { return ancestor<AppRoot>(); }

// Whatever is neither empty, a wall nor a pop-up counts as a close-up, even a name no frame
// carries. Callers that need a real view must check the label themselves, as showViewDirect does.
RoomScene::ViewKind RoomScene::kindOf(const std::string& view) {
  if (view.empty()) return ViewKind::Startup;  // frame 1, before the first view
  if (roomRow(view)) return ViewKind::Room;
  for (const char* p : kPopups)
    if (view == p) return ViewKind::Popup;
  return ViewKind::Closeup;
}

std::string RoomScene::downTarget(const std::string& view) {
  for (const auto& row : kDown)
    for (const char* f : row.from)
      if (view == f) return row.to;
  return "";
}

std::string RoomScene::leftOf(const std::string& view) {
  const RoomRow* r = roomRow(view);
  return r ? r->left : "";
}

std::string RoomScene::rightOf(const std::string& view) {
  const RoomRow* r = roomRow(view);
  return r ? r->right : "";
}

// Does nothing for a missing clip, so views may lack a control. The key names the handler, and
// taking it off later needs the same event type and key.
void RoomScene::arm(Clip* c, EventType t, const std::string& key, void (RoomScene::*fn)()) {
  if (!c) return;
  c->setButtonMode(true);
  handle(*c, t, key, [this, fn](Event&) { (this->*fn)(); });
}

void RoomScene::arm(const char* path, EventType t, const std::string& key,
                    void (RoomScene::*fn)()) {
  arm(get(path), t, key, fn);
}

void RoomScene::disarm(const char* path, EventType t, const std::string& key) {
  if (Clip* c = get(path)) c->off(t, key);
}

// ------------------------------------------------------------------ start-up

void RoomScene::startUp() {
  // Clears a lock flag that may be left from an earlier run of the scene.
  swipe = false;
  for (const char* name : {"HelpMc", "wthrough1", "vidLoader"})
    if (Clip* c = get(name)) c->setVisible(false);
  startClock();
  categoryMenuSetUp();
  help_->setUp();
  iconSetUp();
  if (Clip* loader = shell().bLoader()) loader->setVisible(true);
  netCnt = 0;
  // Ends a poll still running from an earlier start, so that only one timer advances netCnt.
  stage().cancel(binter);
  binter = every(100, [this] { loadingPoll(); });
  // Comes last because the set-up of "main" calls into help_, which must have been set up by then.
  showView("main");
}

// Runs every 100 ms. A status of 1 ends the wait at the next poll, a status of 2 only from the
// 25th poll, about 2.5 s in; with other values it keeps polling. The inventory bar is set up only
// when the wait ends.
void RoomScene::loadingPoll() {
  ++netCnt;
  int net = root().netStatus;
  if (net == 1 || (netCnt >= 25 && net == 2)) {
    netCnt = 0;
    if (Clip* loader = shell().bLoader()) loader->setVisible(false);
    stage().cancel(binter);
    binter = 0;
    barSetUp();
  }
}

// ------------------------------------------------------------------ views

void RoomScene::showView(const std::string& label) { clip().gotoAndStop(label); }

std::string RoomScene::showViewDirect(const std::string& label) {
  if (!clip().symbol()->frameOf(label) || label.empty())
    return "no view \"" + label + "\" in the room scene";
  // Has to read the frame before the jump, while the clip still stands on the view being left. A
  // value other than 0 is kept, so going from one pop-up to the other does not replace it.
  if (kindOf(label) == ViewKind::Popup && MyVar::cframe == 0) MyVar::cframe = clip().currentFrame();
  // An animation of the view left is cut short by the jump: the input lock it held goes with it
  // (a sequence that finishes off the stage releases it again, which changes nothing).
  EnabledFunc();
  showView(label);
  return "";
}

// Both refusals come before the first change, so a failed call leaves the items and the strip as
// they were.
std::string RoomScene::giveDirect(const std::string& icon) {
  Clip* ic = nullptr;
  for (Clip* c : invArray)
    if (c && c->name() == icon) ic = c;
  if (!ic) return "no icon \"" + icon + "\" in the inventory bar";
  // Starts at 1 because slot 0 of the strip is a placeholder.
  for (size_t k = 1; k < andInvArray.size(); ++k)
    if (andInvArray[k] == ic) return "the icon " + icon + " is in the strip already";
  if (const Item* it = itemOfIcon(icon)) *it->taken = true;
  ic->setVisible(true);
  andInvFunc(ic);
  return "";
}

// Runs as the script of each labelled frame. It sets all three arrows each time, since they keep
// the visibility the previous view gave them, and arms only those that lead somewhere.
void RoomScene::viewSetUp() {
  clip().stop();
  Clip* left = get("leftbtn");
  Clip* right = get("rightbtn");
  Clip* down = get("downbtn");
  if (!left || !right || !down) return;
  const std::string view = clip().frameLabel();
  help_->viewChanged();
  switch (kindOf(view)) {
    case ViewKind::Startup:
      return;
    case ViewKind::Room: {
      bool l = !leftOf(view).empty(), r = !rightOf(view).empty();
      left->setVisible(l);
      right->setVisible(r);
      down->setVisible(false);
      if (l) arm(left, EventType::Tap, "leftbtnFun", &RoomScene::leftbtnFun);
      if (r) arm(right, EventType::Tap, "rightbtnFun", &RoomScene::rightbtnFun);
      SwipeAndTap();
      prefetchViews({leftOf(view), rightOf(view)});
      roomHotspots(view);
      break;
    }
    case ViewKind::Closeup:
      left->setVisible(false);
      right->setVisible(false);
      down->setVisible(true);
      arm(down, EventType::Tap, "downbtnFun", &RoomScene::downbtnFun);
      SwipeAndTap();
      prefetchViews({downTarget(view)});
      break;
    // Adds no swipe listeners. Any left from the view before do nothing here, because onTouchEnd
    // acts only when the matching arrow is visible.
    case ViewKind::Popup:
      left->setVisible(false);
      right->setVisible(false);
      down->setVisible(false);
      arm("closebtn", EventType::Tap, "closebtnfun", &RoomScene::closebtnfun);
      break;
  }
}

// An empty label, as leftOf gives for "main", becomes frame 0 and is skipped.
void RoomScene::prefetchViews(const std::vector<std::string>& labels) {
  for (const auto& l : labels)
    if (int f = l.empty() ? 0 : clip().symbol()->frameOf(l)) stage().prefetch(clip(), f);
}

// ------------------------------------------------------------------ arrows

void RoomScene::leftbtnFun() {
  playSound("Arrowsnd");
  // The handler is taken off before the jump, so a second tap cannot start another one; the next
  // view's set-up arms the arrow again if it is shown there.
  if (Clip* b = get("leftbtn")) b->off(EventType::Tap, "leftbtnFun");
  if (auto to = leftOf(clip().frameLabel()); !to.empty()) showView(to);
}

void RoomScene::rightbtnFun() {
  playSound("Arrowsnd");
  if (Clip* b = get("rightbtn")) b->off(EventType::Tap, "rightbtnFun");
  if (auto to = rightOf(clip().frameLabel()); !to.empty()) showView(to);
}

void RoomScene::downbtnFun() {
  playSound("Arrowsnd");
  if (Clip* b = get("downbtn")) b->off(EventType::Tap, "downbtnFun");
  if (auto to = downTarget(clip().frameLabel()); !to.empty()) showView(to);
}

// ------------------------------------------------------------------ swipes

void RoomScene::SwipeAndTap() {
  // Called at each wall and close-up, because a swipe that changes the view removes both listeners
  // through remov.
  fingerX = 0;
  fingerY = 0;
  listen(EventType::TouchBegin, "onTouchBegin", [this](Event& e) { onTouchBegin(e); });
  listen(EventType::TouchEnd, "onTouchEnd", [this](Event& e) { onTouchEnd(e); });
}

void RoomScene::remov() {
  fingerX = 0;
  fingerY = 0;
  unlisten(EventType::TouchBegin, "onTouchBegin");
  unlisten(EventType::TouchEnd, "onTouchEnd");
}

void RoomScene::onTouchBegin(const Event& e) {
  fingerX = static_cast<int>(std::trunc(e.stageX));
  fingerY = static_cast<int>(std::trunc(e.stageY));
}

// A swipe must travel more than 150 along one axis and stay within 100 on the other. From (300,
// 200) to (140, 250) is 160 leftward and 50 down, so it shows the view to the right. The matching
// arrow must be visible, so a swipe goes only where a tap on an arrow could.
void RoomScene::onTouchEnd(const Event& e) {
  if (shell().Pause || swipe) return;
  const double sx = fingerX, sy = fingerY, ex = e.stageX, ey = e.stageY;
  const std::string view = clip().frameLabel();
  auto shown = [this](const char* n) {
    Clip* c = clip().child(n);
    return c && c->visible();
  };
  bool level = sy - 100 < ey && ey < sy + 100;
  if (ex < sx - 150 && level) {
    // The finger moved left: the wall to the right comes into view.
    if (shown("rightbtn") && !MyVar::IsClick && (view == "main" || view == "f1" || view == "f2")) {
      remov();
      showView(rightOf(view));
    }
  } else if (ex > sx + 150 && level) {
    if (shown("leftbtn") && !MyVar::IsClick && (view == "f1" || view == "f2" || view == "f3")) {
      remov();
      showView(leftOf(view));
    }
  } else if (ey < sy - 150 && sx - 100 < ex && ex < sx + 100) {
    if (shown("downbtn") && !MyVar::IsClick && !downTarget(view).empty()) {
      remov();
      showView(downTarget(view));
    }
  }
}

// ------------------------------------------------------------------ input lock

void RoomScene::DisabledFunc() {
  // The mouse settings block clicks on the clip and its children, and the flag makes onTouchEnd
  // ignore swipes. Locks are not counted: one EnabledFunc releases the scene however many times
  // this was called.
  swipe = true;
  clip().setMouseEnabled(false);
  clip().setMouseChildren(false);
}

void RoomScene::EnabledFunc() {
  swipe = false;
  clip().setMouseEnabled(true);
  clip().setMouseChildren(true);
}

void registerSceneBehaviours(BehaviourRegistry& r, std::span<const UseRow> moreUse) {
  checkUseRows(moreUse);  // a row that names no item, or that no drop would reach, fails here
  // The lambda copies the span, not the rows behind it, so each scene it creates reads the
  // caller's own array.
  r.add("Sym312456bol1_135",
        [moreUse](Clip& c) { return std::make_unique<RoomScene>(c, moreUse); });
}

}  // namespace he
