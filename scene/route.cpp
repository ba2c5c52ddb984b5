/*
 * Turns the pack's route rows into checked steps, evaluates the conditions those steps carry
 * against the live stage, and plays a step through driver lines. Rows that fail a check become
 * messages in the route instead of steps, so the walker can rely on what readRoute has
 * established. Playing a step closes open panels, walks to its view one move at a time, then acts
 * until the step's done condition holds. Each move is worked out afresh from the view the scene
 * shows, and waiting for the input lock separates the moves. Failures travel back as text, with an
 * empty string for success.
 */
#include "scene/route.h"

#include <algorithm>

#include "platform/content.h"
#include "platform/stage.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {

// The two pop-ups open from the icon of their box.
struct PopupIcon {
  const char* view;
  const char* icon;
};
// The same two views must be listed in kPopups of scene.cpp, which decides that the scene sets
// them up with a close button and no arrows.
constexpr PopupIcon kPopupIcon[] = {{"f24", "Box1"}, {"f37", "Box2"}};

// Left to right, as the rooms are chained in scene.cpp: nextMove compares positions in this list
// to choose an arrow, so reordering it would send the walker the wrong way.
const char* const kWalls[] = {"main", "f1", "f2", "f3"};

int wallIndex(const std::string& v) {
  for (int i = 0; i < 4; ++i)
    if (v == kWalls[i]) return i;
  return -1;
}

// A null result also serves as the test that a view is no pop-up.
const char* popupIcon(const std::string& v) {
  for (const auto& p : kPopupIcon)
    if (v == p.view) return p.icon;
  return nullptr;
}

// The non-empty parts of `text` between `sep`s.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == sep) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part has no separator after it, so the loop has not stored it yet.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

const std::string kScene = "gameAll.games.";

// Whether every part of a condition names something: each of its "A B" parts has an alternative,
// and each "PATH@LABEL" both a path and a label. (A part of separators alone never holds, and an
// empty condition always does.)
bool wellFormed(const std::string& condition) {
  // Spaces are split first and '|' within each part, as holds does, so "A B|C" means A and either
  // B or C. Doubled separators are harmless because split drops empty parts, but a lone "|" leaves
  // no alternative and is refused, as are "@LABEL" and "PATH@".
  for (const auto& all : split(condition, ' ')) {
    const auto any = split(all, '|');
    if (any.empty()) return false;
    for (const auto& a : any)
      if (auto at = a.find('@'); at != std::string::npos && (at == 0 || at + 1 == a.size()))
        return false;
  }
  return true;
}

// Checks run in order and each is skipped once `why` is set, so a bad row yields one message, for
// its first problem. Other rows are still read, and the steps kept stay in table order, which
// stepPossibleNow depends on.
Route readRoute(const Library& lib) {
  Route r;
  const auto* rows = lib.table("route");
  if (!rows) {
    r.problems.push_back("the pack has no \"route\" table");
    return r;
  }
  for (const auto& row : *rows) {
    RouteStep s;
    s.where = row.file + ":" + std::to_string(row.line);
    s.view = row["view"];
    s.done = row["done"];
    s.needs = row["needs"];
    // Each has() counts as 0 or 1, so a row with both tap and drag gives 2 and a row with none
    // gives 0; both are refused.
    int kinds = row.has("tap") + row.has("drag") + row.has("type") + row.has("walk");
    std::string why;
    if (kinds != 1)
      why = "a step is one of tap, drag, type or walk";
    else if (row.has("tap"))
      s.kind = RouteStep::Kind::Tap, s.what = row["tap"];
    else if (row.has("drag"))
      s.kind = RouteStep::Kind::Drag, s.what = row["drag"], s.onto = row["onto"];
    else if (row.has("type"))
      s.kind = RouteStep::Kind::Type, s.what = row["type"], s.onto = row["into"];
    else
      s.kind = RouteStep::Kind::Walk;
    // Splitting `done` also catches one made of spaces alone. Such a condition would hold from the
    // start and the step would count as done at once.
    if (why.empty() && (s.view.empty() || split(s.done, ' ').empty()))
      why = "a step needs a view and a done condition";
    if (why.empty() && (!wellFormed(s.done) || !wellFormed(s.needs)))
      why = "a condition names nothing between its separators, or a clip or label at its @";
    // (A tap's alternatives are split at '|', the fields typed into at ' ': each needs one.)
    if (why.empty() && s.kind != RouteStep::Kind::Walk && split(s.what, '|').empty())
      why = "a step needs what it acts on";
    if (why.empty() && (s.kind == RouteStep::Kind::Drag || s.kind == RouteStep::Kind::Type) &&
        split(s.onto, ' ').empty())
      why = "a drag needs onto, typing needs into";
    // The space keeps the last name of `done` from fusing with the first name of `needs`.
    if (why.empty())
      if (std::string n = unknownName(s.done + " " + s.needs); !n.empty())
        why = "no world-state field " + n;
    if (why.empty())
      r.steps.push_back(std::move(s));
    else
      r.problems.push_back(s.where + ": " + why);
  }
  return r;
}

// Evaluates one alternative, with no separators left in it. Whatever cannot be found (no shell, no
// room scene, no such clip or field) counts as not holding, so conditions can be asked at any
// moment, even after the scene has gone.
bool atomHolds(const std::string& a, const Stage& stage) {
  if (a == "won") {
    Clip* shell = stage.root().child("gameAll");
    return shell && shell->frameLabel() == "cong";
  }
  if (auto at = a.find('@'); at != std::string::npos) {
    RoomScene* s = roomScene(stage);
    Clip* c = s ? s->clip().find(a.substr(0, at)) : nullptr;
    return c && c->frameLabel() == a.substr(at + 1);
  }
  auto f = MyVar::field(a);
  if (!f) return false;
  // A field is a pointer to a bool or to an int. If a third kind were added to the variant, the
  // std::get below would throw for it.
  if (auto b = std::get_if<bool*>(&*f)) return **b;
  return *std::get<int*>(*f) != 0;
}

}  // namespace

const Route& routeOf(const Library& lib) {
  return lib.derived<Route>([&] { return readRoute(lib); });
}

// Each space-separated part needs one alternative that holds; the first part without one settles
// the answer.
bool holds(const std::string& condition, const Stage& stage) {
  for (const auto& all : split(condition, ' ')) {
    bool any = false;
    for (const auto& a : split(all, '|')) any = any || atomHolds(a, stage);
    if (!any) return false;
  }
  return true;
}

// Skips "won" and the '@' forms, so a mistyped clip path is not reported here; it shows only as a
// condition that does not hold.
std::string unknownName(const std::string& condition) {
  for (const auto& all : split(condition, ' '))
    for (const auto& a : split(all, '|')) {
      if (a == "won" || a.find('@') != std::string::npos) continue;
      if (!MyVar::field(a)) return a;
    }
  return "";
}

RoomScene* roomScene(const Stage& stage) {
  Clip* c = stage.root().find("gameAll.games");
  return c && c->onStage() ? c->as<RoomScene>() : nullptr;
}

std::string currentView(const Stage& stage) {
  RoomScene* s = roomScene(stage);
  return s ? s->clip().frameLabel() : std::string();
}

// Conditions are evaluated anew on each call, so a step whose `done` stops holding is offered
// again. The pointer leads into route.steps and is valid only as long as that vector is unchanged.
const RouteStep* stepPossibleNow(const Route& route, const Stage& stage) {
  if (!roomScene(stage)) return nullptr;
  for (const auto& s : route.steps)
    if (!holds(s.done, stage) && holds(s.needs, stage)) return &s;
  return nullptr;
}

// ---- the walker

// Whether a tap on the clip at `path` would reach it (nothing covers it, it is drawn, it is shown).
bool RouteWalker::tappable(const std::string& path) const {
  RoomScene* s = roomScene(stage_);
  Clip* c = s ? s->clip().find(path) : nullptr;
  if (!c || !c->onStage()) return false;
  auto p = stage_.pointInside(*c);
  if (!p) return false;
  // The hit may be a clip nested inside the wanted one, so its parents are climbed until the
  // wanted clip turns up or the root is passed.
  for (Clip* hit = stage_.hitTest(*p); hit; hit = hit->parent())
    if (hit == c) return true;
  return false;
}

// The scene takes input again once the animation that locked it has ended.
std::string RouteWalker::waitForInput() {
  // The lock has several parts: both mouse flags that DisabledFunc clears must be back on, and
  // MyVar::IsClick must be off.
  auto free = [&] {
    Clip* shell = stage_.root().child("gameAll");
    if (!shell || shell->frameLabel() != "game")
      return true;  // the game has ended: nothing is locked
    RoomScene* s = roomScene(stage_);
    return s && s->clip().mouseEnabled() && s->clip().mouseChildren() && !MyVar::IsClick;
  };
  // At most 200 waits of 100 ms. The test comes before the wait, so an unlocked scene costs no
  // time.
  for (int i = 0; i < 200 && !free(); ++i)
    if (std::string why = run("wait 100\n"); !why.empty()) return why;
  return free() ? "" : "the scene kept its input locked for 20 s";
}

// Works in rounds because closing one panel can leave or bring up another. Success needs a round
// that finds nothing open, so of the four rounds at most three may close something.
std::string RouteWalker::closePanels() {
  struct Closer {
    const char* path;  // from the root
    bool byY;          // open when it stands at y 0 (else: when it is visible)
    const char* close;
  };
  static const Closer closers[] = {
      {"gameAll.exitBg", false, "tap gameAll.exitBg.conBtn\n"},
      {"gameAll.soundMc", false, "tap gameAll.soundMc.cls\n"},
      {"gameAll.games.instMc", true, "tap gameAll.games.instMc.clsBtn\n"},
      {"gameAll.games.moreMc", true, "tap gameAll.games.moreMc.closeBtn\n"},
      {"gameAll.games.catMc", true, "tap gameAll.games.catMc.closeBtn\n"},
      {"gameAll.games.HelpMc", false, "tap gameAll.games.HelpMc.clsBtn\n"},
      {"gameAll.games.wthrough1", false, "key back\n"},
  };
  // A clip can be flagged visible under a hidden parent, so the whole chain up to the root is
  // checked.
  auto shown = [](const Clip* c) {
    for (; c; c = c->parent())
      if (!c->visible()) return false;
    return true;
  };
  for (int round = 0; round < 4; ++round) {
    bool any = false;
    for (const auto& c : closers) {
      Clip* p = stage_.root().find(c.path);
      if (!p || !p->onStage() || !(c.byY ? p->y() == 0 && shown(p) : shown(p))) continue;
      any = true;
      if (std::string why = run(std::string(c.close) + "wait 600\n"); !why.empty()) return why;
    }
    if (!any) return "";
  }
  return "panels stay open";
}

// Chooses one move from the current view and leaves the rest to later calls. From "f4" to "f5":
// the down arrow to "f1", the right arrow to "f2" and to "f3", then the hotspot that opens "f5".
// An empty move without `why` means arrival or no scene. The pop-up cases come first, since a
// pop-up has no arrows and must be closed, and a box icon in the strip can be pressed without
// walking to a wall.
RouteWalker::Move RouteWalker::nextMove(const std::string& target) const {
  Move m;
  const std::string at = currentView(stage_);
  if (at.empty() || at == target) return m;
  if (popupIcon(at)) {
    m.target = kScene + "closebtn";
    m.lines = "tap " + m.target + "\n";
  } else if (const char* icon = popupIcon(target)) {
    m.slotIcon = icon;
    m.target = kScene + "speedControl." + icon;
    m.lines = "press " + m.target + "\nrelease\n";
  } else if (wallIndex(at) < 0) {
    m.target = kScene + "downbtn";
    m.lines = "tap " + m.target + "\n";
  } else {
    // A close-up is reached from the wall its own down arrow leads back to, so downTarget also
    // tells where to walk.
    const std::string wall = wallIndex(target) >= 0 ? target : RoomScene::downTarget(target);
    if (wall.empty()) {
      m.why = "no way to the view " + target;
      return m;
    }
    if (wall == at) {
      const std::string spot = RoomScene::hotspotOpening(target);
      if (spot.empty()) {
        m.why = "no hotspot opens " + target;
        return m;
      }
      m.target = kScene + spot;
    } else {
      m.target = kScene + (wallIndex(wall) < wallIndex(at) ? "leftbtn" : "rightbtn");
    }
    m.lines = "tap " + m.target + "\n";
  }
  return m;
}

std::string RouteWalker::nextMoveTarget(const std::string& view) const {
  return nextMove(view).target;
}

// If none of a tap's alternatives can be reached now, the first is named anyway, so the caller
// still has a clip to point at. For a drag the answer is the place the icon is dropped on, not the
// icon.
std::string RouteWalker::actionTarget(const RouteStep& s) const {
  switch (s.kind) {
    case RouteStep::Kind::Tap: {
      const auto paths = split(s.what, '|');
      for (const auto& q : paths)
        if (tappable(q)) return kScene + q;
      return paths.empty() ? "" : kScene + paths.front();
    }
    case RouteStep::Kind::Drag:
      return kScene + s.onto;
    case RouteStep::Kind::Type: {
      const auto fields = split(s.onto, ' ');
      return fields.empty() ? "" : kScene + fields.front();
    }
    case RouteStep::Kind::Walk:
      return "";
  }
  return "";
}

std::string RouteWalker::goTo(const std::string& target) {
  for (int moves = 0; moves < 12; ++moves) {
    if (std::string why = waitForInput(); !why.empty()) return why;
    // No scene is an error only while the shell still shows "game". Otherwise the game has ended
    // and there is nowhere left to walk, which counts as success.
    if (currentView(stage_).empty()) {
      Clip* shell = stage_.root().child("gameAll");
      return shell && shell->frameLabel() == "game" ? "there is no room scene" : "";
    }
    Move m = nextMove(target);
    if (!m.why.empty()) return m.why;
    if (m.lines.empty()) return "";
    // The icon has to stand in a slot before it is pressed, as it may be scrolled out of reach.
    if (!m.slotIcon.empty())
      if (std::string why = bringIntoSlot(m.slotIcon); !why.empty()) return why;
    if (std::string why = run(m.lines); !why.empty()) return why;
  }
  return "could not reach the view " + target + " (at " + currentView(stage_) + ")";
}

// Holds a scroll arrow until the icon stands within the four slots (x 100 to 400).
std::string RouteWalker::bringIntoSlot(const std::string& name) {
  RoomScene* s = roomScene(stage_);
  Clip* icon = s ? s->icon(name) : nullptr;
  if (!icon) return "no icon " + name;
  // Allows 5 units on either side of the slots: an icon at 97 is accepted, one at 50 needs the
  // left arrow and one at 500 the right.
  auto inSlot = [&] { return icon->x() >= 95 && icon->x() <= 405; };
  if (inSlot()) return "";
  const bool left = icon->x() < 100;
  if (std::string why = run("press " + kScene + (left ? "Larrow" : "Rarrow") + "\n"); !why.empty())
    return why;
  // Advances single frames instead of timed waits, so the arrow can be let go on the very frame
  // the icon arrives. The release follows even when 400 frames were not enough; otherwise the
  // arrow would stay pressed.
  for (int frames = 0; !inSlot() && frames < 400; ++frames) d_.frame();
  if (std::string why = run("release\n"); !why.empty()) return why;
  return inSlot() ? "" : "the strip did not bring " + name + " into a slot";
}

// Panels are closed and the view reached once, before the attempts; a retry acts from wherever the
// game then stands. If `done` holds already, no action is made and the call succeeds.
std::string RouteWalker::perform(const RouteStep& s) {
  if (std::string why = closePanels(); !why.empty()) return why;
  if (std::string why = goTo(s.view); !why.empty()) return why;
  if (s.kind == RouteStep::Kind::Walk) {
    // A walk step has no action of its own: being in the view is expected to bring `done` about,
    // within 300 waits of 100 ms, or 30 s.
    for (int i = 0; i < 300 && !holds(s.done, stage_); ++i)
      if (std::string why = run("wait 100\n"); !why.empty()) return why;
    return holds(s.done, stage_) ? "" : "it did not make " + s.done + " hold";
  }
  // A tap that finds its object still moving (a door half open) is tried again, as a player would.
  for (int attempt = 0; attempt < 12 && !holds(s.done, stage_); ++attempt) {
    std::string line;
    switch (s.kind) {
      case RouteStep::Kind::Tap: {
        // "A|B": whichever of the two can be tapped.
        const std::vector<std::string> paths = split(s.what, '|');
        auto ready = [&]() -> std::string {
          for (const auto& q : paths)
            if (tappable(q)) return q;
          return "";
        };
        // Gives an alternative up to 10 s to become tappable. After that the first path is tapped
        // regardless; paths.front() exists because readRoute refuses a tap without one.
        for (int i = 0; i < 100 && ready().empty(); ++i)
          if (std::string why = run("wait 100\n"); !why.empty()) return why;
        const std::string q = ready();
        line = "tap " + kScene + (q.empty() ? paths.front() : q) + "\n";
        break;
      }
      case RouteStep::Kind::Drag:
        if (std::string why = bringIntoSlot(s.what); !why.empty()) return why;
        line = "drag " + kScene + "speedControl." + s.what + " " + kScene + s.onto + "\n";
        break;
      case RouteStep::Kind::Type: {
        // One field: tap it, type the text. Several: tap each, type one character into it.
        const std::vector<std::string> fields = split(s.onto, ' ');
        // With several fields, field i gets character i, and the last character repeats once the
        // text runs out: "42" into three fields types 4, 2, 2. The size() - 1 needs a non-empty
        // text, which readRoute ensures.
        for (size_t i = 0; i < fields.size(); ++i)
          line += "tap " + kScene + fields[i] + "\ntype " +
                  (fields.size() == 1 ? s.what : s.what.substr(std::min(i, s.what.size() - 1), 1)) +
                  "\n";
        break;
      }
      case RouteStep::Kind::Walk:
        break;
    }
    if (std::string why = run(line); !why.empty()) return why;
    // The effect may come a little after the action, so `done` gets up to 1 s before the attempt
    // is judged. Waiting for input then keeps the next attempt, or the next step, from acting
    // while the scene is locked.
    for (int i = 0; i < 10 && !holds(s.done, stage_); ++i)
      if (std::string why = run("wait 100\n"); !why.empty()) return why;
    if (std::string why = waitForInput(); !why.empty()) return why;
  }
  return holds(s.done, stage_) ? "" : "it did not make " + s.done + " hold";
}

}  // namespace he
