// The runner: reads a script file, checks every line's form, then carries the commands out one by
// one against the target, as a player would (taps go through hit testing, fingers through the
// touch screen's mapping).
#include "runner.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>

#include "../host.h"
#include "../stage.h"

namespace he::driver {

void check(const std::string& why, const std::string& prefix) {
  if (!why.empty()) fail(prefix + why);
}

int Runner::run(const std::string& path) {
  std::string why = scriptFileProblem(path);
  std::string text;
  if (why.empty()) {
    // Read no more than the limit allows, whatever the file has become since it was checked; a
    // piece at a time, so that a short script does not hold (and clear) a buffer of the limit's
    // size for the whole run.
    std::ifstream file(path, std::ios::binary);
    char piece[16384];
    while (text.size() <= kMaxScriptBytes) {
      std::size_t want = std::min(sizeof piece, kMaxScriptBytes + 1 - text.size());
      file.read(piece, static_cast<std::streamsize>(want));
      if (file.gcount() <= 0) break;
      text.append(piece, static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad())
      why = "cannot be read";
    else if (text.size() > kMaxScriptBytes)
      why = "is larger than 1 MiB";
  }
  if (!why.empty()) {
    err_ << path << ": cannot run the script: " << why << "\n";
    return 1;
  }
  std::vector<ScriptCommand> lines;
  if (std::string wrong = parseScript(text, lines); !wrong.empty()) {
    err_ << path << ":" << wrong << "\n";
    return 1;
  }
  soundMark_ = t_.sound().played();
  if (auto* urls = dynamic_cast<RecordingUrlOpener*>(t_.stage().services().urls))
    openedMark_ = urls->dropped + urls->opened.size();
  for (const auto& c : lines) {
    try {
      command(c);
      t_.afterCommand();
    } catch (const Failure& f) {
      err_ << path << ":" << c.line << ": " << f.message << "\n";
      return 1;
    }
  }
  return 0;
}

void Runner::command(const ScriptCommand& c) {
  if (t_.lifecycle().exited && c.verb != "expect exit")
    fail("the game has exited; only \"expect exit CODE\" may follow");
  commands()[c.row].run(*this, c);
}

// Lines a game runs as a player would (for `hint`, `play hint`, `reveal`): "" or what went wrong.
std::string Runner::runLines(const std::string& text) {
  std::vector<ScriptCommand> lines;
  if (std::string wrong = parseScript(text, lines); !wrong.empty()) return "line " + wrong;
  for (const auto& c : lines) {
    if (commands()[c.row].asksHelp) return "\"" + c.text + "\" cannot run inside help";
    try {
      command(c);
      t_.afterCommand();
    } catch (const Failure& f) {
      return c.text + ": " + f.message;
    }
  }
  return "";
}

void Runner::help(const ScriptCommand& c) {
  GameProbe& probe = t_.probe();
  GameProbe::RunLines lines = [this](const std::string& text) { return runLines(text); };
  std::string why = c.verb == "hint" ? probe.askHint(lines)
                    : c.verb == "reveal"
                        ? probe.reveal(lines)
                        : probe.playHint(lines, [this] { t_.step(t_.stage().frameMs()); });
  check(why, c.text + ": ");
}

Stage& Runner::stage() { return t_.stage(); }

// Paths start below the root; "." is the root; "*" is any one child, "**" any chain. The first
// match in stacking order wins. A (clip, segment) pair that failed once fails again, so each
// is tried at most once: a path of many "**" costs clips x segments, not exponential time.
Clip* Runner::resolve(const std::string& path) {
  auto segs = pathSegments(path);  // its form was checked when the script was read
  std::set<std::pair<const Clip*, size_t>> failed;
  std::function<Clip*(Clip&, size_t)> walk = [&](Clip& c, size_t i) -> Clip* {
    if (i == segs.size()) return &c;
    if (failed.count({&c, i})) return nullptr;
    const std::string& s = segs[i];
    Clip* found = nullptr;
    if (s == "**") {
      found = walk(c, i + 1);
      for (size_t k = 0; !found && k < c.children().size(); ++k) found = walk(*c.children()[k], i);
    } else {
      for (size_t k = 0; !found && k < c.children().size(); ++k) {
        Clip& ch = *c.children()[k];
        if (s == "*" || ch.name() == s) found = walk(ch, i + 1);
      }
    }
    if (!found) failed.insert({&c, i});
    return found;
  };
  return walk(t_.stage().root(), 0);
}

Clip& Runner::need(const std::string& path) {
  Clip* c = resolve(path);
  if (!c) fail("no object at " + path);
  return *c;
}

bool Runner::onScreen(const Clip& c) {
  for (const Clip* p = &c; p; p = p->parent())
    if (!p->visible()) return false;
  return c.onStage();
}

Point Runner::inside(const std::string& path) {
  Clip& c = need(path);
  if (!onScreen(c)) fail(path + " is not visible, so it cannot be tapped");
  auto p = t_.stage().pointInside(c);
  if (!p) fail(path + " has nothing drawn to tap");
  return *p;
}

void Runner::tap(Point p) {
  Stage& st = stage();
  st.pointerMove(p.x, p.y);
  st.pointerDown(p.x, p.y);
  st.pointerUp(p.x, p.y);
}

void Runner::swipe(Point from, Point to) {
  Stage& st = stage();
  st.pointerMove(from.x, from.y);
  st.pointerDown(from.x, from.y);
  st.pointerMove((from.x + to.x) / 2, (from.y + to.y) / 2);
  st.pointerMove(to.x, to.y);
  st.pointerUp(to.x, to.y);
}

// Press inside the first path, move in steps (a frame each) to the second's centre, release.
void Runner::drag(const ScriptCommand& c, Pointer how) {
  Point from = inside(c.args[0]);
  Rect b = need(c.args[1]).bounds(nullptr);
  if (b.empty()) fail(c.args[1] + " has nothing drawn to drag to");
  Point end{b.x + b.w / 2, b.y + b.h / 2};
  if (how == Pointer::Finger) oneFinger();
  auto pointer = [&](TouchPhase what, double x, double y) {
    auto m = what == TouchPhase::Down   ? DriverTarget::Mouse::Down
             : what == TouchPhase::Move ? DriverTarget::Mouse::Move
                                        : DriverTarget::Mouse::Up;
    if (how == Pointer::Finger)
      finger(what, 1, x, y);
    else if (how == Pointer::Mouse)
      t_.mouse(m, x, y);
    else
      t_.DriverTarget::mouse(m, x, y);
  };
  pointer(TouchPhase::Down, from.x, from.y);
  for (int i = 1; i <= kDragSteps; ++i) {
    pointer(TouchPhase::Move, from.x + (end.x - from.x) * i / kDragSteps,
            from.y + (end.y - from.y) * i / kDragSteps);
    t_.step(stage().frameMs());
  }
  pointer(TouchPhase::Up, end.x, end.y);
}

void Runner::finger(TouchPhase what, int f, double x, double y) { t_.touch(what, f, x, y); }

Point Runner::fingerAt(int f, const std::string& name) {
  auto at = t_.fingers().at(f);
  if (!at) fail("finger " + name + " is not down");
  return *at;
}

void Runner::oneFinger() {
  if (t_.fingers().anyDown()) fail("lift the fingers that are down (touch up F) first");
}

void Runner::swipeFinger(Point from, Point to) {
  oneFinger();
  finger(TouchPhase::Down, 1, from.x, from.y);
  finger(TouchPhase::Move, 1, (from.x + to.x) / 2, (from.y + to.y) / 2);
  finger(TouchPhase::Move, 1, to.x, to.y);
  finger(TouchPhase::Up, 1, to.x, to.y);
}

}  // namespace he::driver
