#include "scene/help.h"

#include <algorithm>
#include <set>

#include "app/shell.h"
#include "platform/content.h"
#include "platform/text_field.h"
#include "scene/scene.h"

namespace he {

namespace {

constexpr double kRevealMs = 2000;  // how long the reveal's glows show
constexpr double kBannerMs = 9000;  // how long a hint's words stay up
constexpr double kFollowMs = 100;   // how often the hint's glow follows the player
constexpr double kGlowMargin = 8;   // stage px around a spot's bounds
constexpr double kBannerTopY = 70, kBannerLowY = 300;  // where the hint's words stand
constexpr double kBannerBottom = kBannerTopY + 110;    // a spot above this would be covered

// The scene's children that are HUD, panels or help, not spots of the view.
const std::set<std::string> kNotOfTheView = {
    "speedControl", "helpBut",   "pausebut",  "Larrow",    "Rarrow",    "refInvMc",
    "invmc",        "times",     "pausemc",   "HelpMc",    "instMc",    "catMc",
    "moreMc",       "wthrough1", "vidLoader", "helpLayer", "hintBanner"};

std::string fill(std::string pattern, const std::string& place) {
  if (auto at = pattern.find("%s"); at != std::string::npos) pattern.replace(at, 2, place);
  return pattern;
}

bool shown(const Clip& c) {
  for (const Clip* p = &c; p; p = p->parent())
    if (!p->visible()) return false;
  return c.onStage();
}

}  // namespace

Stage& HelpGuide::stage() const { return s_.stage(); }
const Route& HelpGuide::route() const { return routeOf(stage().library()); }
Clip* HelpGuide::layer() const { return s_.clip().child("helpLayer"); }

std::string HelpGuide::text(const char* table, const char* keyColumn, const std::string& key,
                            const char* column) const {
  if (const auto* rows = stage().library().table(table))
    for (const auto& r : *rows)
      if (r[keyColumn] == key) return r[column];
  return "";
}

void HelpGuide::setUp() {
  for (const char* name : {"helpLayer", "hintBanner"})
    if (Clip* c = s_.clip().child(name)) {
      c->setMouseEnabled(false);
      c->setMouseChildren(false);
    }
  // A touch screen's two-finger hold is the reveal, while the game plays (no menu or panel up,
  // and no longer loading).
  stage().on(EventType::TwoFingerHold, s_.clip(), "revealHold", [this](Event&) {
    const Clip* loading = s_.shell().bLoader();
    if (!s_.shell().Pause && !(loading && loading->visible())) reveal();
  });
}

void HelpGuide::arm() {
  Clip& owner = s_.clip();
  if (Clip* c = s_.clip().find("HelpMc.hintMc")) {
    c->setButtonMode(true);
    c->on(EventType::Tap, "hintFunc", owner, [this](Event&) { askHint(); });
  }
  if (Clip* c = s_.clip().find("HelpMc.revealMc")) {
    c->setButtonMode(true);
    c->on(EventType::Tap, "revealFunc", owner, [this](Event&) { reveal(); });
  }
}

void HelpGuide::disarm() {
  if (Clip* c = s_.clip().find("HelpMc.hintMc")) c->off(EventType::Tap, "hintFunc");
  if (Clip* c = s_.clip().find("HelpMc.revealMc")) c->off(EventType::Tap, "revealFunc");
}

void HelpGuide::askHint() {
  if (Clip* menu = s_.clip().child("HelpMc"); menu && menu->visible()) s_.helpClsFunc();
  const RouteStep* now = stepPossibleNow(route(), stage());
  if (now && now == step_ && level_ > 0) {
    level_ = std::min(level_ + 1, 3);
  } else {
    step_ = now;
    level_ = now ? 1 : 0;
  }
  s_.playSound("hint");
  showBanner();
  follow();
  stage().cancel(follow_);
  follow_ = step_ ? stage().every(kFollowMs, s_.clip(), [this] { follow(); }) : 0;
}

std::string HelpGuide::placeWords() const {
  const std::string place = text("places", "view", step_->view, "text");
  return fill(
      text("helpTexts", "key", currentView(stage()) == step_->view ? "here" : "there", "text"),
      place);
}

void HelpGuide::showBanner() {
  Clip* banner = s_.clip().child("hintBanner");
  if (!banner) return;
  std::string title, body;
  if (!step_) {
    body = text("helpTexts", "key", "wait", "text");
  } else {
    title = text("helpTexts", "key", "title" + std::to_string(level_), "text");
    if (level_ == 1) {
      body = text("hints", "step", step_->done, "nudge");
    } else if (level_ == 2) {
      body = placeWords();
    } else {
      body = text("hints", "step", step_->done, "action");
    }
  }
  if (Clip* t = banner->child("title"); t && t->text()) t->text()->setText(title);
  if (Clip* t = banner->child("body"); t && t->text()) t->text()->setText(body);
  banner->setVisible(true);
  stage().cancel(bannerHide_);
  bannerHide_ = stage().after(kBannerMs, s_.clip(), [this] {
    if (Clip* b = s_.clip().child("hintBanner")) b->setVisible(false);
  });
}

void HelpGuide::clearHint() {
  step_ = nullptr;
  level_ = 0;
  stage().cancel(follow_);
  follow_ = 0;
  std::vector<Clip*> none;
  setGlows(hintGlows_, none);
  if (Clip* b = s_.clip().child("hintBanner")) b->setVisible(false);
}

void HelpGuide::follow() {
  if (!step_) return;
  if (holds(step_->done, stage())) {
    clearHint();
    return;
  }
  std::vector<Clip*> targets;
  if (level_ >= 2) {
    RouteWalker w(stage(), {});
    const bool there = currentView(stage()) == step_->view;
    const std::string path = there ? w.actionTarget(*step_) : w.nextMoveTarget(step_->view);
    if (Clip* c = path.empty() ? nullptr : stage().root().find(path); c && shown(*c))
      targets.push_back(c);
    // The action of a drag: the icon to take glows too.
    if (there && level_ == 3 && step_->kind == RouteStep::Kind::Drag)
      if (Clip* ic = s_.icon(step_->what); ic && shown(*ic)) targets.push_back(ic);
  }
  setGlows(hintGlows_, targets);
  // The words stand clear of what glows: at the top, or at the bottom when the spot is high up.
  // The place's words tell whether the player is there yet.
  if (Clip* banner = s_.clip().child("hintBanner")) {
    if (Clip* t = banner->child("body"); t && t->text() && level_ == 2)
      t->text()->setText(placeWords());
    double top = 480;
    for (Clip* t : targets) top = std::min(top, t->bounds(&s_.clip()).y);
    banner->setY(!targets.empty() && top < kBannerBottom ? kBannerLowY : kBannerTopY);
  }
}

void HelpGuide::setGlows(std::vector<std::shared_ptr<Clip>>& glows,
                         const std::vector<Clip*>& targets) {
  Clip* l = layer();
  while (glows.size() > targets.size()) {
    if (glows.back()->parent()) glows.back()->parent()->removeChild(glows.back().get());
    glows.pop_back();
  }
  if (!l) return;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (i == glows.size()) {
      auto glow = stage().instantiate("HelpGlow", "glow");
      if (!glow) return;  // a pack without the glow: logged once by instantiate, and nothing glows
      glows.push_back(glow);
      l->addChild(glow);
    }
    Clip& g = *glows[i];
    Rect b = targets[i]->bounds(l);
    g.setPosition(b.x - kGlowMargin, b.y - kGlowMargin);
    g.setScaleX((b.w + 2 * kGlowMargin) / 100);
    g.setScaleY((b.h + 2 * kGlowMargin) / 100);
  }
}

std::vector<Clip*> HelpGuide::reactiveSpots() const {
  std::vector<Clip*> out;
  Stage& st = stage();
  // Would a tap at its drawn point reach it, and does it (or the field it is) take the tap?
  std::function<void(Clip&)> walk = [&](Clip& c) {
    if (!c.visible()) return;
    const bool takes = c.hasAny(EventType::Tap) || c.hasAny(EventType::PointerDown) ||
                       c.hasAny(EventType::Click) || (c.text() && c.text()->format().input);
    if (takes)
      if (auto p = st.pointInside(c))
        for (Clip* hit = st.hitTest(*p); hit; hit = hit->parent())
          if (hit == &c) {
            out.push_back(&c);
            break;
          }
    for (const auto& k : c.children()) walk(*k);
  };
  for (const auto& k : s_.clip().children())
    if (!kNotOfTheView.count(k->name())) walk(*k);
  // The targets that take an icon of the strip here.
  for (const std::string& path : s_.dropTargets())
    if (Clip* c = s_.clip().find(path);
        c && shown(*c) && std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  return out;
}

void HelpGuide::stop() {
  clearHint();
  stage().cancel(bannerHide_);
  bannerHide_ = 0;
  std::vector<Clip*> none;
  setGlows(revealGlows_, none);
  stage().cancel(revealEnd_);
  revealEnd_ = 0;
}

void HelpGuide::viewChanged() {
  std::vector<Clip*> none;
  setGlows(revealGlows_, none);
  stage().cancel(revealEnd_);
  revealEnd_ = 0;
  setGlows(hintGlows_, none);
}

void HelpGuide::reveal() {
  if (Clip* menu = s_.clip().child("HelpMc"); menu && menu->visible()) s_.helpClsFunc();
  s_.playSound("reveal");
  setGlows(revealGlows_, reactiveSpots());
  stage().cancel(revealEnd_);
  revealEnd_ = stage().after(kRevealMs, s_.clip(), [this] {
    std::vector<Clip*> none;
    setGlows(revealGlows_, none);
  });
}

std::string HelpGuide::playHint(const RouteWalker::Driver& driver) {
  const RouteStep* s = step_;
  if (!s || holds(s->done, stage()) || !holds(s->needs, stage()))
    s = stepPossibleNow(route(), stage());
  RouteWalker w(stage(), driver);
  if (!s) {
    // Nothing can be done until what moves has ended (the last key's rods): a player watches.
    if (std::string why = w.waitForInput(); !why.empty()) return why;
    return driver.run("wait 500\n");
  }
  if (std::string why = w.perform(*s); !why.empty()) return why;
  // As a player looks on a moment: what the step set going (a set's check one frame after the
  // input is free again) ends before anything else is asked.
  if (std::string why = w.waitForInput(); !why.empty()) return why;
  return driver.run("wait 200\n");
}

}  // namespace he
