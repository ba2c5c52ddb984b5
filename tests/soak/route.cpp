#include "tests/soak/route.h"

#include <algorithm>
#include <cstring>


#include "platform/text_field.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he::testing {

namespace {

using K = RouteStep::Kind;

const std::vector<RouteStep> kRoute = {
    // "main"
    {K::Tap, "f9", "gball1Pickup.gball1", nullptr, "gball1_Taken"},
    {K::Tap, "f13", "clothCabinet.cloth", nullptr, "clothDraw"},
    {K::Tap, "f13", "clothCabinet.rball1|clothCabinet.rball1open", nullptr, "rball1_Taken"},
    // "f1"
    {K::Tap, "f4", "yball1Pickup.yball1", nullptr, "yball1_Taken"},
    {K::Tap, "f6", "yball3Pickup.yball3", nullptr, "yball3_Taken"},
    {K::Tap, "f10", "gball2Pickup.gball2", nullptr, "gball2_Taken"},
    {K::Tap, "f11", "gball3Pickup.gball3", nullptr, "gball3_Taken"},
    {K::Tap, "f14", "pillowPickup.pillow", nullptr, "pillowMove"},
    {K::Tap, "f14", "pillowPickup.rball2", nullptr, "rball2_Taken"},
    {K::Tap, "f20", "key1Pickup.key1", nullptr, "key1_Taken"},
    // "f2"
    {K::Tap, "f31", "diamond3Pick.diamond3", nullptr, "diamond3_Taken"},
    {K::Tap, "f32", "diamond4Pick.diamond4", nullptr, "diamond4_Taken"},
    {K::Tap, "f33", "diamond5Pick.diamond5", nullptr, "diamond5_Taken"},
    {K::Tap, "f34", "diamond6Pick.diamond6", nullptr, "diamond6_Taken"},
    {K::Tap, "f36", "box2Pick.box2", nullptr, "box2_Taken"},
    // "f3"
    {K::Tap, "f5", "yball2Pick.yball2", nullptr, "yball2_Taken"},
    {K::Tap, "f15", "rball3Pick.rball3", nullptr, "rball3_Taken"},
    {K::Tap, "f22", "key2Pick.key2", nullptr, "key2_Taken"},
    {K::Tap, "f8", "bluekeyPick.bluekey", nullptr, "bluekey_Taken"},
    {K::Tap, "f26", "vball2Pick.vball2", nullptr, "vball2_Taken"},
    {K::Tap, "f29", "diamond1Pick.diamond1", nullptr, "diamond1_Taken"},
    {K::Tap, "f30", "diamond2Pick.diamond2", nullptr, "diamond2_Taken"},
    // The yellow set and the red key. A cabinet's item is taken through its reopen area when the
    // cabinet stands closed (a tap there opens it again first).
    {K::Use, "f7", "Yball1", "ydoor", "yball1_Hitted"},
    {K::Use, "f7", "Yball2", "ydoor", "yball2_Hitted"},
    {K::Use, "f7", "Yball3", "ydoor", "yball3_Hitted"},
    {K::Tap, "f7", "ydoor.redkey|ydoor.redkeyopen", nullptr, "redkey_Taken"},
    // The green set and the first red arrow.
    {K::Use, "f12", "Gball1", "gdoor", "gball1_Hitted"},
    {K::Use, "f12", "Gball2", "gdoor", "gball2_Hitted"},
    {K::Use, "f12", "Gball3", "gdoor", "gball3_Hitted"},
    {K::Tap, "f12", "gdoor.redarr1|gdoor.redarr1open", nullptr, "redarr1_Taken"},
    // The red set and the second red arrow.
    {K::Use, "f16", "Rball1", "rdoor", "rball1_Hitted"},
    {K::Use, "f16", "Rball2", "rdoor", "rball2_Hitted"},
    {K::Use, "f16", "Rball3", "rdoor", "rball3_Hitted"},
    {K::Tap, "f16", "rdoor.redarr2|rdoor.redarr2open", nullptr, "redarr2_Taken"},
    // Key 1, key 2.
    {K::Use, "f21", "Key1", "kdoor", "key1_Hitted"},
    {K::Tap, "f21", "kdoor.vball1|kdoor.vball1open", nullptr, "vball1_Taken"},
    {K::Use, "f23", "Key2", "k2door", "key2_Hitted"},
    {K::Tap, "f23", "k2door.box1|k2door.box1open", nullptr, "box1_Taken"},
    // The diamond board.
    {K::Use, "f35", "Diamond1", "ddoor", "diamond1_Hitted"},
    {K::Use, "f35", "Diamond2", "ddoor", "diamond2_Hitted"},
    {K::Use, "f35", "Diamond3", "ddoor", "diamond3_Hitted"},
    {K::Use, "f35", "Diamond4", "ddoor", "diamond4_Hitted"},
    {K::Use, "f35", "Diamond5", "ddoor", "diamond5_Hitted"},
    {K::Use, "f35", "Diamond6", "ddoor", "diamond6_Hitted"},
    {K::Tap, "f35", "ddoor.ddoor.redarr5|ddoor.ddoor.redarr5open", nullptr, "redarr5_Taken"},
    // The clue, the digit lock and the drawer it opens.
    {K::Tap, "f17", "clue.clMve", nullptr, "numClue1"},
    {K::Type, "f17", "3851", "dlock.txt1 dlock.txt2 dlock.txt3 dlock.txt4", "txtEntr1"},
    {K::Tap, "f18", "drawer.redarr3|drawer.redarr3close", nullptr, "redarr3_Taken"},
    // Box 1 and its colour wheels: 6, 2 and 8 presses.
    {K::Use, "f24", "Box1", "b1Win.b1.b1Hit", "box1_Hitted"},
    {K::Tap, "f24", "b1Win.b1.wheels.n1", nullptr, "clr1"},
    {K::Tap, "f24", "b1Win.b1.wheels.n2", nullptr, "clr2"},
    {K::Tap, "f24", "b1Win.b1.wheels.n3", nullptr, "clr3"},
    // The dial lock at the wheels' colours, and the colour cabinet inside it.
    {K::Tap, "f25", "dialLock.n1", nullptr, "Check1|dialLock.n1@a6"},
    {K::Tap, "f25", "dialLock.n2", nullptr, "Check1|dialLock.n2@a7"},
    {K::Tap, "f25", "dialLock.n3", nullptr, "Check1"},
    {K::Tap, "f25", "dialLock.clrNest.clrcab.vball3|dialLock.clrNest.clrcab.vball3open", nullptr, "vball3_Taken"},
    // The violet balls, and the fourth red arrow behind their door.
    {K::Use, "f27", "Vball1", "vdoor", "vball1_Hitted"},
    {K::Use, "f27", "Vball2", "vdoor", "vball2_Hitted"},
    {K::Use, "f27", "Vball3", "vdoor", "vball3_Hitted"},
    {K::Tap, "f28", "vcab.redarr4|vcab.redarr4open", nullptr, "redarr4_Taken"},
    // Box 2: its icon into its clasp, the five red arrows onto its board, the green key from the
    // tray (spot r5 of the first run, m7 of the second).
    {K::Use, "f37", "Box2", "b2Win.b2.b2Hit", "box2_Hitted"},
    {K::Use, "f37", "Redarr1", "b2Win.b2.rHit", "redarr1_Hitted"},
    {K::Use, "f37", "Redarr2", "b2Win.b2.rHit", "redarr2_Hitted"},
    {K::Use, "f37", "Redarr3", "b2Win.b2.rHit", "redarr3_Hitted"},
    {K::Use, "f37", "Redarr4", "b2Win.b2.rHit", "redarr4_Hitted"},
    {K::Use, "f37", "Redarr5", "b2Win.b2.rHit", "redarr5_Hitted"},
    {K::Tap, "f37", "b2Win.b2.runA.r5|b2Win.b2.runB.m7", nullptr, "greenkey_Taken"},
    // The three keys into the key door.
    {K::Use, "f38", "Bluekey", "kddoor", "bluekey_Hitted"},
    {K::Use, "f38", "Redkey", "kddoor", "redkey_Hitted"},
    {K::Use, "f38", "Greenkey", "kddoor", "greenkey_Hitted"},
};

// The hotspot of its wall that opens each close-up (the wall is where its down arrow leads).
struct Opens {
  const char* view;
  const char* hotspot;
};
constexpr Opens kHotspotOf[] = {
    {"f9", "mc1"},   {"f12", "mc2"},  {"f13", "mc3"},  {"f21", "mc4"},  {"f23", "mc5"},  {"f38", "mc6"},
    {"f4", "mc7"},   {"f6", "mc8"},   {"f10", "mc9"},  {"f11", "mc10"}, {"f14", "mc11"}, {"f16", "mc12"},
    {"f20", "mc13"}, {"f25", "mc14"}, {"f18", "mc15"}, {"f31", "mc16"}, {"f32", "mc17"}, {"f33", "mc18"},
    {"f34", "mc19"}, {"f35", "mc20"}, {"f36", "mc21"}, {"f5", "mc22"},  {"f7", "mc23"},  {"f29", "mc24"},
    {"f15", "mc25"}, {"f17", "mc26"}, {"f22", "mc27"}, {"f27", "mc28"}, {"f28", "mc28"}, {"f8", "mc29"},
    {"f30", "mc30"}, {"f26", "mc31"},
};

// The two pop-ups open from the icon of their box.
constexpr Opens kPopupIcon[] = {{"f24", "Box1"}, {"f37", "Box2"}};

const char* const kWalls[] = {"main", "f1", "f2", "f3"};

int wallIndex(const std::string& v) {
  for (int i = 0; i < 4; ++i)
    if (v == kWalls[i]) return i;
  return -1;
}

template <size_t N>
const char* lookup(const Opens (&table)[N], const std::string& v) {
  for (const auto& o : table)
    if (v == o.view) return o.hotspot;
  return nullptr;
}

const char* popupIcon(const std::string& v) { return lookup(kPopupIcon, v); }

// The non-empty parts of `text` between `sep`s.
std::vector<std::string> split(const char* text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* c = text;; ++c) {
    if (*c == sep || *c == '\0') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*c == '\0') return parts;
    } else {
      part += *c;
    }
  }
}

}  // namespace

const std::vector<RouteStep>& winningRoute() { return kRoute; }

bool RoutePlayer::isDone(const char* field) const {
  // "A|B": either holds.
  if (const char* bar = std::strchr(field, '|')) return isDone(std::string(field, bar).c_str()) || isDone(bar + 1);
  // "PATH@LABEL": a clip below the scene stands on that label.
  if (const char* at = std::strchr(field, '@')) {
    RoomScene* s = game_.scene();
    Clip* c = s ? s->clip().find(std::string(field, at)) : nullptr;
    return c && c->frameLabel() == at + 1;
  }
  auto f = MyVar::field(field);
  if (!f) return false;
  if (auto b = std::get_if<bool*>(&*f)) return **b;
  return *std::get<int*>(*f) != 0;
}

std::string RoutePlayer::view() const {
  RoomScene* s = game_.scene();
  return s && s->clip().onStage() ? s->clip().frameLabel() : std::string();
}

std::string RoutePlayer::run(const std::string& lines) {
  // Waits in a row are written as one.
  if (lines.rfind("wait ", 0) == 0) {
    waited_ += std::stod(lines.substr(5));
  } else {
    flushWait();
    script_ += lines;
  }
  return game_.run(lines);
}

void RoutePlayer::flushWait() {
  if (waited_ > 0) script_ += "wait " + std::to_string(static_cast<long>(waited_)) + "\n";
  waited_ = 0;
}

// Whether a tap on the clip at `path` would reach it (nothing covers it, it is drawn, it is shown).
bool RoutePlayer::tappable(const std::string& path) const {
  RoomScene* s = game_.scene();
  Clip* c = s ? s->clip().find(path) : nullptr;
  if (!c || !c->onStage()) return false;
  auto p = game_.stage().pointInside(*c);
  if (!p) return false;
  for (Clip* hit = game_.stage().hitTest(*p); hit; hit = hit->parent())
    if (hit == c) return true;
  return false;
}

// The scene takes input again once the animation that locked it has ended.
std::string RoutePlayer::waitForInput() {
  auto free = [&] {
    if (game_.probe().screen() != "game") return true;  // the game has ended: nothing is locked
    RoomScene* s = game_.scene();
    return s && s->clip().mouseEnabled() && s->clip().mouseChildren() && !MyVar::IsClick;
  };
  for (int i = 0; i < 200 && !free(); ++i) {
    std::string why = run("wait 100\n");
    if (!why.empty()) return why;
  }
  return free() ? "" : "the scene kept its input locked for 20 s";
}

std::string RoutePlayer::goTo(const std::string& target) {
  for (int moves = 0; moves < 12; ++moves) {
    if (std::string why = waitForInput(); !why.empty()) return why;
    const std::string at = view();
    if (at.empty()) return game_.probe().screen() == "game" ? "there is no room scene" : "";
    if (at == target) return "";
    std::string line;
    if (popupIcon(at)) {
      line = "tap gameAll.games.closebtn\n";
    } else if (const char* icon = popupIcon(target)) {
      if (std::string why = bringIntoSlot(icon); !why.empty()) return why;
      line = "press gameAll.games.speedControl." + std::string(icon) + "\nrelease\n";
    } else if (wallIndex(at) < 0) {
      line = "tap gameAll.games.downbtn\n";
    } else {
      const std::string wall = wallIndex(target) >= 0 ? target : RoomScene::downTarget(target);
      if (wall.empty()) return "no way to the view " + target;
      if (wall == at) {
        const char* spot = lookup(kHotspotOf, target);
        if (!spot) return "no hotspot opens " + target;
        line = "tap gameAll.games." + std::string(spot) + "\n";
      } else {
        line = wallIndex(wall) < wallIndex(at) ? "tap gameAll.games.leftbtn\n" : "tap gameAll.games.rightbtn\n";
      }
    }
    if (std::string why = run(line); !why.empty()) return why;
  }
  return "could not reach the view " + target + " (at " + view() + ")";
}

// Holds a scroll arrow until the icon stands within the four slots (x 100 to 400).
std::string RoutePlayer::bringIntoSlot(const std::string& name) {
  RoomScene* s = game_.scene();
  Clip* icon = s ? s->icon(name) : nullptr;
  if (!icon) return "no icon " + name;
  auto inSlot = [&] { return icon->x() >= 95 && icon->x() <= 405; };
  if (inSlot()) return "";
  const bool left = icon->x() < 100;
  std::string line = std::string("press gameAll.games.") + (left ? "Larrow" : "Rarrow") + "\n";
  if (std::string why = run(line); !why.empty()) return why;
  int frames = 0;
  while (!inSlot() && frames < 400) {
    game_.step(game_.stage().frameMs());
    ++frames;
  }
  // Written as one count, as a player holds the arrow.
  script_ += "frames " + std::to_string(frames) + "\n";
  line = "release\n";
  std::string why = run(line);
  if (!why.empty()) return why;
  return inSlot() ? "" : "the strip did not bring " + name + " into a slot";
}

std::string RoutePlayer::step(const RouteStep& s) {
  flushWait();
  std::string title = s.done;
  if (auto bar = title.find('|'); bar != std::string::npos) title.replace(bar, 1, " or ");
  script_ += "# " + title + "\n";
  if (std::string why = goTo(s.view); !why.empty()) return why;
  // A tap that finds its object still moving (a door half open) is tried again, as a player would.
  for (int attempt = 0; attempt < 12 && !isDone(s.done); ++attempt) {
    std::string line;
    switch (s.kind) {
      case K::Tap: {
        // "A|B": whichever of the two can be tapped.
        const std::vector<std::string> paths = split(s.what, '|');
        auto ready = [&]() -> std::string {
          for (const auto& q : paths)
            if (tappable(q)) return q;
          return "";
        };
        for (int i = 0; i < 100 && ready().empty(); ++i)
          if (std::string why = run("wait 100\n"); !why.empty()) return why;
        const std::string q = ready();
        line = "tap gameAll.games." + (q.empty() ? paths.front() : q) + "\n";
        break;
      }
      case K::Use:
        if (std::string why = bringIntoSlot(s.what); !why.empty()) return why;
        line = "drag gameAll.games.speedControl." + std::string(s.what) + " gameAll.games." + s.onto + "\n";
        break;
      case K::Type: {
        // One field: tap it, type the text. Several: tap each, type one character into it.
        const std::vector<std::string> fields = split(s.onto, ' ');
        const std::string text = s.what;
        for (size_t i = 0; i < fields.size(); ++i)
          line += "tap gameAll.games." + fields[i] + "\ntype " +
                  (fields.size() == 1 ? text : text.substr(std::min(i, text.size() - 1), 1)) + "\n";
        break;
      }
    }
    if (std::string why = run(line); !why.empty()) return why;
    for (int i = 0; i < 10 && !isDone(s.done); ++i)
      if (std::string why = run("wait 100\n"); !why.empty()) return why;
    if (std::string why = waitForInput(); !why.empty()) return why;
  }
  if (!isDone(s.done)) return std::string("it did not make ") + s.done + " hold";
  std::string done = s.done;
  if (auto bar = done.find('|'); bar != std::string::npos)
    done = isDone(done.substr(0, bar).c_str()) ? done.substr(0, bar) : done.substr(bar + 1);
  if (auto at = done.find('@'); at != std::string::npos)
    run("expect frame gameAll.games." + done.substr(0, at) + " " + done.substr(at + 1) + "\n");
  else if (auto f = MyVar::field(done); f && std::holds_alternative<bool*>(*f))
    run("expect flag " + done + " true\n");
  else
    run("expect flag " + done + " 1\n");
  std::string strip = "expect strip";
  if (RoomScene* sc = game_.scene())
    for (const auto& n : sc->stripNames()) strip += " " + n;
  run(strip + "\n");
  return waitForInput();
}

std::string RoutePlayer::play(const std::string& stopBefore) {
  for (const auto& s : kRoute) {
    if (s.done == stopBefore) return "";
    if (isDone(s.done)) continue;
    if (std::string why = step(s); !why.empty()) return std::string("at ") + s.done + ": " + why;
  }
  return "";
}

std::string RoutePlayer::playNext() {
  for (const auto& s : kRoute) {
    if (isDone(s.done)) continue;
    std::string why = step(s);
    flushWait();
    return why.empty() ? "" : std::string("at ") + s.done + ": " + why;
  }
  return "";
}

std::string RoutePlayer::playUntil(const std::string& stopBefore) {
  std::string why = play(stopBefore);
  flushWait();
  return why;
}

std::string RoutePlayer::playToTheEnd() {
  if (std::string why = play(""); !why.empty()) return why;
  // With the three keys in, the exit opens when the door's wall is shown.
  flushWait();
  script_ += "# the exit\n";
  if (RoomScene* sc = game_.scene())
    if (Clip* t = sc->clip().child("times"); t && t->text()) run("expect text gameAll.games.times " + t->text()->text() + "\n");
  if (std::string why = goTo("main"); !why.empty()) return why;
  for (int i = 0; i < 300 && game_.probe().screen() != "cong"; ++i)
    if (std::string why = run("wait 100\n"); !why.empty()) return why;
  if (game_.probe().screen() != "cong") return "every step is done, but the game was not won";
  std::string why = run("expect screen cong\n");
  flushWait();
  return why;
}

}  // namespace he::testing
