#include "script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "../behaviour.h"
#include "../host.h"
#include "../stage.h"
#include "../text_field.h"

namespace he {
namespace {

// Limits of what one command may ask for.
constexpr double kMaxWaitMs = 3600000;     // an hour of game time
constexpr double kMaxFrames = 108000;      // an hour at this pack's 30 frames a second
constexpr double kMaxCoordinate = 1e6;     // stage pixels either way from the origin
constexpr size_t kMaxPathSegments = 64;
constexpr double kMaxFinger = 10;          // fingers are numbered from 1

struct Failure {
  std::string message;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string show(const FieldValue& v) {
  if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto d = std::get_if<double>(&v)) {
    std::ostringstream o;
    o << *d;
    return o.str();
  }
  return "\"" + std::get<std::string>(v) + "\"";
}

bool matches(const FieldValue& v, const std::string& want) {
  if (auto b = std::get_if<bool>(&v)) return (want == "true" && *b) || (want == "false" && !*b);
  if (auto d = std::get_if<double>(&v)) {
    char* end = nullptr;
    double w = std::strtod(want.c_str(), &end);
    return end && *end == '\0' && !want.empty() && std::abs(w - *d) < 1e-9;
  }
  return std::get<std::string>(v) == want;
}

[[noreturn]] void fail(const std::string& m) { throw Failure{m}; }

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Numbers are written plainly: an optional minus, digits, and an optional fraction ("-12",
// "0.5"). No exponents, no "inf" or "nan", nothing after the digits.
bool plainNumber(const std::string& s, double& v) {
  size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  size_t digits = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++digits;
  if (digits == 0) return false;
  if (i < s.size() && s[i] == '.') {
    size_t fraction = 0;
    for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++fraction;
    if (fraction == 0) return false;
  }
  if (i != s.size()) return false;
  v = std::strtod(s.c_str(), nullptr);
  return std::isfinite(v);
}

std::string plain(double v) {
  std::ostringstream o;
  o.precision(15);
  o << v;
  return o.str();
}

double number(const std::string& s, const char* what) {
  double v = 0;
  if (!plainNumber(s, v)) fail(std::string(what) + " must be a number, not \"" + s + "\"");
  return v;
}

// A number within [lo, hi]; `whole` asks for a whole one.
double number(const std::string& s, const char* what, double lo, double hi, bool whole = false,
              const char* unit = "") {
  double v = number(s, what);
  if (whole && v != std::floor(v)) fail(std::string(what) + " must be a whole number, not \"" + s + "\"");
  if (v < lo || v > hi)
    fail(std::string(what) + " must be from " + plain(lo) + " to " + plain(hi) + unit + ", not " + s);
  return v;
}

// A point on (or near) the stage: far-off values are refused before they reach pixel maths.
double coordinate(const std::string& s, const char* what) { return number(s, what, -kMaxCoordinate, kMaxCoordinate); }

// A path's form: "." (the root), or names, "*" and "**" joined by dots, none empty.
void checkPath(const std::string& path) {
  if (path == ".") return;
  auto segs = split(path, '.');
  if (segs.size() > kMaxPathSegments)
    fail("a path has at most " + std::to_string(kMaxPathSegments) + " segments; this one has " +
         std::to_string(segs.size()));
  for (const auto& s : segs)
    if (s.empty()) fail("path \"" + path + "\" has an empty name in it (\".\" alone is the root)");
}

// The form of one command, before anything runs: a known verb, the number of its arguments, its
// numbers, paths and words as written. The numbers are kept in `c.numbers`, in argument order.
void checkForm(ScriptCommand& c) {
  const std::string& verb = c.verb;
  const auto& args = c.args;
  auto want = [&](size_t n) {
    if (args.size() != n) fail("\"" + verb + "\" takes " + std::to_string(n) + " argument(s)");
  };
  auto keep = [&](double v) { c.numbers.push_back(v); };
  if (verb == "tap" || verb == "press" || verb == "point") {
    want(1);
    checkPath(args[0]);
  } else if (verb == "tapat" || verb == "move") {
    want(2);
    keep(coordinate(args[0], (verb + " X").c_str()));
    keep(coordinate(args[1], (verb + " Y").c_str()));
  } else if (verb == "release" || verb == "deactivate" || verb == "activate" || verb == "present") {
    want(0);
  } else if (verb == "drag" || verb == "mousedrag" || verb == "touchdrag") {
    want(2);
    checkPath(args[0]);
    checkPath(args[1]);
  } else if (verb == "swipe" || verb == "touchswipe") {
    want(4);
    for (const char* n : {" X1", " Y1", " X2", " Y2"}) keep(coordinate(args[c.numbers.size()], (verb + n).c_str()));
  } else if (verb == "touchtap") {
    want(1);
    checkPath(args[0]);
  } else if (verb == "touch") {
    if (args.empty() || (args[0] != "down" && args[0] != "move" && args[0] != "up"))
      fail("touch down F X Y, touch move F X Y or touch up F");
    want(args[0] == "up" ? 2 : 4);
    keep(number(args[1], "touch F", 1, kMaxFinger, true));
    if (args[0] != "up") {
      keep(coordinate(args[2], "touch X"));
      keep(coordinate(args[3], "touch Y"));
    }
  } else if (verb == "key") {
    want(1);
    if (args[0] != "back" && args[0] != "menu" && args[0] != "search" && args[0] != "tab")
      fail("key must be back, menu, search or tab");
  } else if (verb == "type") {
    std::string text = trim(c.text.substr(4));
    if (text.empty()) fail("\"type\" takes a text");
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\') continue;
      if (++i == text.size()) fail("type: the \\ at the end of the text escapes nothing (\\\\ types a backslash)");
      if (text[i] != 'b' && text[i] != '\\')
        fail("type: \\b is backspace and \\\\ a backslash; \"\\" + std::string(1, text[i]) + "\" is neither");
    }
  } else if (verb == "resize") {
    want(2);
    keep(number(args[0], "resize W", 16, 8192, true));
    keep(number(args[1], "resize H", 16, 8192, true));
  } else if (verb == "wait") {
    want(1);
    keep(number(args[0], "wait MS", 0, kMaxWaitMs, false, " (an hour of game time)"));
  } else if (verb == "frames") {
    want(1);
    keep(number(args[0], "frames N", 0, kMaxFrames, true));
  } else if (verb == "shot" || verb == "screen" || verb == "view" || verb == "give") {
    want(1);
  } else if (verb == "hint" || verb == "reveal") {
    want(0);
  } else if (verb == "play") {
    want(1);
    if (args[0] != "hint") fail("\"play\" takes \"hint\"");
  } else if (verb == "set") {
    want(2);
  } else if (verb == "expect") {
    if (args.empty()) fail("expect what?");
    const std::string& what = args[0];
    auto wantE = [&](size_t n) {
      if (args.size() != n) fail("\"expect " + what + "\" takes " + std::to_string(n - 1) + " argument(s)");
    };
    if (what == "exit" || what == "screen" || what == "view") {
      wantE(2);
    } else if (what == "flag") {
      wantE(3);
    } else if (what == "hint") {
      wantE(2);
      keep(number(args[1], "expect hint LEVEL", 0, 3, true));
    } else if (what == "visible") {
      wantE(3);
      if (args[2] != "true" && args[2] != "false") fail("expect visible wants true or false, not " + args[2]);
      checkPath(args[1]);
    } else if (what == "text") {
      if (args.size() < 2) fail("\"expect text\" takes a path and a text");
      checkPath(args[1]);
    } else if (what == "strip" || what == "opened") {
    } else if (what == "field") {
      wantE(4);
      checkPath(args[1]);
    } else if (what == "frame") {
      wantE(3);
      checkPath(args[1]);
    } else if (what == "sound") {
      if (args.size() < 2) fail("\"expect sound\" takes an id");
    } else if (what == "music") {
      wantE(2);
      if (args[1] != "playing" && args[1] != "stopped") fail("expect music playing|stopped");
    } else if (what == "keyboard") {
      wantE(2);
      if (args[1] != "shown" && args[1] != "hidden") fail("expect keyboard shown|hidden");
    } else {
      fail("unknown expectation \"" + what + "\"");
    }
  } else {
    fail("unknown command \"" + verb + "\"");
  }
}

class Runner {
 public:
  Runner(DriverTarget& t, std::ostream& err) : t_(t), err_(err) {}

  int run(const std::string& path) {
    std::string why = scriptFileProblem(path);
    std::string text;
    if (why.empty()) {
      // Read no more than the limit allows, whatever the file has become since it was checked.
      std::ifstream file(path, std::ios::binary);
      text.resize(kMaxScriptBytes + 1);
      file.read(text.data(), static_cast<std::streamsize>(text.size()));
      if (file.bad()) why = "cannot be read";
      else if (static_cast<size_t>(file.gcount()) > kMaxScriptBytes) why = "is larger than 1 MiB";
      text.resize(static_cast<size_t>(file.gcount()));
    }
    if (!why.empty()) {
      err_ << path << ": cannot run the script: " << why << "\n";
      return 1;
    }
    std::vector<ScriptCommand> commands;
    if (std::string wrong = parseScript(text, commands); !wrong.empty()) {
      err_ << path << ":" << wrong << "\n";
      return 1;
    }
    soundMark_ = t_.sound().played();
    if (auto* urls = dynamic_cast<RecordingUrlOpener*>(t_.stage().services().urls))
      openedMark_ = urls->dropped + urls->opened.size();
    for (const auto& c : commands) {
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

 private:
  // Paths start below the root; "." is the root; "*" is any one child, "**" any chain. The first
  // match in stacking order wins. A (clip, segment) pair that failed once fails again, so each
  // is tried at most once: a path of many "**" costs clips x segments, not exponential time.
  Clip* resolve(const std::string& path) {
    Clip& root = t_.stage().root();
    if (path == ".") return &root;
    auto segs = split(path, '.');  // checked when the script was read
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
    return walk(root, 0);
  }

  Clip& need(const std::string& path) {
    Clip* c = resolve(path);
    if (!c) fail("no object at " + path);
    return *c;
  }

  static bool onScreen(const Clip& c) {
    for (const Clip* p = &c; p; p = p->parent())
      if (!p->visible()) return false;
    return c.onStage();
  }

  Point inside(const std::string& path) {
    Clip& c = need(path);
    if (!onScreen(c)) fail(path + " is not visible, so it cannot be tapped");
    auto p = t_.stage().pointInside(c);
    if (!p) fail(path + " has nothing drawn to tap");
    return *p;
  }

  void checkRunning(const std::string& verb) {
    if (t_.lifecycle().exited && verb != "expect") fail("the game has exited; only \"expect exit CODE\" may follow");
  }

  void command(const ScriptCommand& c) {
    const std::string& verb = c.verb;
    const auto& args = c.args;
    const auto& num = c.numbers;
    checkRunning(verb);
    Stage& st = t_.stage();
    if (verb == "tap") {
      Point p = inside(args[0]);
      st.pointerMove(p.x, p.y);
      st.pointerDown(p.x, p.y);
      st.pointerUp(p.x, p.y);
    } else if (verb == "point") {
      Point p = inside(args[0]);
      std::printf("point %s %.1f %.1f\n", args[0].c_str(), p.x, p.y);
      std::fflush(stdout);
    } else if (verb == "tapat") {
      st.pointerMove(num[0], num[1]);
      st.pointerDown(num[0], num[1]);
      st.pointerUp(num[0], num[1]);
    } else if (verb == "press") {
      Point p = inside(args[0]);
      st.pointerMove(p.x, p.y);
      st.pointerDown(p.x, p.y);
    } else if (verb == "release") {
      st.pointerUp(st.pointer().x, st.pointer().y);
    } else if (verb == "move") {
      st.pointerMove(num[0], num[1]);
    } else if (verb == "drag" || verb == "mousedrag" || verb == "touchdrag") {
      Point from = inside(args[0]);
      Clip& to = need(args[1]);
      Rect b = to.bounds(nullptr);
      if (b.empty()) fail(args[1] + " has nothing drawn to drag to");
      Point end{b.x + b.w / 2, b.y + b.h / 2};
      // drag: straight to the stage; mousedrag: through the window system's mouse, where there is
      // one; touchdrag: with a finger on the touch screen.
      if (verb == "touchdrag") oneFinger();
      auto pointer = [&](TouchPhase what, double x, double y) {
        auto m = what == TouchPhase::Down ? DriverTarget::Mouse::Down
                 : what == TouchPhase::Move ? DriverTarget::Mouse::Move
                                            : DriverTarget::Mouse::Up;
        if (verb == "touchdrag") finger(what, 1, x, y);
        else if (verb == "mousedrag") t_.mouse(m, x, y);
        else t_.DriverTarget::mouse(m, x, y);
      };
      pointer(TouchPhase::Down, from.x, from.y);
      const int steps = 8;
      for (int i = 1; i <= steps; ++i) {
        pointer(TouchPhase::Move, from.x + (end.x - from.x) * i / steps, from.y + (end.y - from.y) * i / steps);
        t_.step(st.frameMs());
      }
      pointer(TouchPhase::Up, end.x, end.y);
    } else if (verb == "touchswipe") {
      oneFinger();
      double x1 = num[0], y1 = num[1], x2 = num[2], y2 = num[3];
      finger(TouchPhase::Down, 1, x1, y1);
      finger(TouchPhase::Move, 1, (x1 + x2) / 2, (y1 + y2) / 2);
      finger(TouchPhase::Move, 1, x2, y2);
      finger(TouchPhase::Up, 1, x2, y2);
    } else if (verb == "touchtap") {
      oneFinger();
      Point p = inside(args[0]);
      finger(TouchPhase::Down, 1, p.x, p.y);
      finger(TouchPhase::Up, 1, p.x, p.y);
    } else if (verb == "touch") {
      int f = static_cast<int>(num[0]);
      bool down = fingers_.count(f) > 0;
      if (args[0] == "down" && down) fail("finger " + args[1] + " is already down");
      if (args[0] != "down" && !down) fail("finger " + args[1] + " is not down");
      if (args[0] == "up") finger(TouchPhase::Up, f, fingers_[f].x, fingers_[f].y);
      else finger(args[0] == "down" ? TouchPhase::Down : TouchPhase::Move, f, num[1], num[2]);
    } else if (verb == "swipe") {
      double x1 = num[0], y1 = num[1], x2 = num[2], y2 = num[3];
      st.pointerMove(x1, y1);
      st.pointerDown(x1, y1);
      st.pointerMove((x1 + x2) / 2, (y1 + y2) / 2);
      st.pointerMove(x2, y2);
      st.pointerUp(x2, y2);
    } else if (verb == "key") {
      Key k = args[0] == "back"   ? Key::Back
              : args[0] == "menu" ? Key::Menu
              : args[0] == "tab"  ? Key::Tab
                                  : Key::Search;
      if (k == Key::Back) backAction(st, t_.lifecycle());
      else st.keyDown(k);
    } else if (verb == "type") {
      std::string text = trim(c.text.substr(4));  // its escapes were checked with the script
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text[++i] == 'b') st.keyDown(Key::Backspace);
        else st.textInput(std::string(1, text[i]));
      }
    } else if (verb == "deactivate" || verb == "activate") {
      st.setActive(verb == "activate");
    } else if (verb == "resize") {
      t_.resize(static_cast<int>(num[0]), static_cast<int>(num[1]));
    } else if (verb == "wait") {
      t_.step(num[0]);
    } else if (verb == "frames") {
      t_.step(num[0] * st.frameMs());
    } else if (verb == "present") {
      t_.present();
    } else if (verb == "shot") {
      std::string why = t_.shot(args[0]);
      if (!why.empty()) fail("could not write the shot " + args[0] + ": " + why);
    } else if (verb == "screen") {
      std::string why = t_.probe().showScreen(args[0]);
      if (!why.empty()) fail(why);
    } else if (verb == "view") {
      std::string why = t_.probe().showView(args[0]);
      if (!why.empty()) fail(why);
    } else if (verb == "set") {
      std::string why = t_.probe().setFlag(args[0], args[1]);
      if (!why.empty()) fail(why);
    } else if (verb == "give") {
      std::string why = t_.probe().give(args[0]);
      if (!why.empty()) fail(why);
    } else if (verb == "hint" || verb == "reveal" || verb == "play") {
      GameProbe::RunLines lines = [this](const std::string& text) { return runLines(text); };
      std::string why = verb == "hint"     ? t_.probe().askHint(lines)
                        : verb == "reveal" ? t_.probe().reveal(lines)
                                           : t_.probe().playHint(lines, [this] { t_.step(t_.stage().frameMs()); });
      if (!why.empty()) fail(c.text + ": " + why);
    } else if (verb == "expect") {
      expect(c.text, args);
    }
  }

  // Lines a game runs as a player would (for `hint`, `play hint`, `reveal`): "" or what went wrong.
  std::string runLines(const std::string& text) {
    std::vector<ScriptCommand> commands;
    if (std::string wrong = parseScript(text, commands); !wrong.empty()) return "line " + wrong;
    for (const auto& c : commands) {
      if (c.verb == "hint" || c.verb == "reveal" || c.verb == "play") return "\"" + c.text + "\" cannot run inside help";
      try {
        command(c);
        t_.afterCommand();
      } catch (const Failure& f) {
        return c.text + ": " + f.message;
      }
    }
    return "";
  }

  void expect(const std::string& line, const std::vector<std::string>& a) {
    const std::string& what = a[0];  // its form was checked with the script
    if (t_.lifecycle().exited && what != "exit") fail("the game has exited; only \"expect exit CODE\" may follow");
    if (what == "exit") {
      if (!t_.lifecycle().exited) fail("expected exit " + a[1] + ", but the game still runs");
      if (std::to_string(t_.lifecycle().exitCode) != a[1])
        fail("expected exit " + a[1] + ", found exit " + std::to_string(t_.lifecycle().exitCode));
    } else if (what == "screen") {
      std::string s = t_.probe().screen();
      if (s != a[1]) fail("expected screen " + a[1] + ", found " + (s.empty() ? "(no label)" : s));
    } else if (what == "view") {
      auto v = t_.probe().view();
      if (!v) fail("expected view " + a[1] + ", but there is no room scene");
      if (*v != a[1]) fail("expected view " + a[1] + ", found " + *v);
    } else if (what == "hint") {
      int level = t_.probe().hintLevel();
      if (level != static_cast<int>(number(a[1], "expect hint LEVEL"))) fail("expected hint " + a[1] + ", found hint " + std::to_string(level));
    } else if (what == "flag") {
      auto v = t_.probe().flag(a[1]);
      if (!v) fail("no world-state field " + a[1]);
      if (!matches(*v, a[2])) fail("expected flag " + a[1] + " " + a[2] + ", found " + show(*v));
    } else if (what == "visible") {
      Clip& c = need(a[1]);
      bool v = onScreen(c);
      if ((a[2] == "true") != v)
        fail("expected " + a[1] + " visible " + a[2] + ", found " + (v ? "true" : "false"));
    } else if (what == "text") {
      Clip& c = need(a[1]);
      if (!c.text()) fail(a[1] + " is not a text field");
      size_t at = line.find(a[1]) + a[1].size();
      std::string text = trim(line.substr(at));
      if (c.text()->text() != text) fail("expected text \"" + text + "\" in " + a[1] + ", found \"" + c.text()->text() + "\"");
    } else if (what == "strip") {
      auto s = t_.probe().strip();
      if (!s) fail("expected a strip, but there is no room scene");
      std::vector<std::string> icons(a.begin() + 1, a.end());
      if (*s != icons) {
        std::string found;
        for (const auto& i : *s) found += (found.empty() ? "" : " ") + i;
        fail("expected strip [" + line.substr(line.find("strip") + 5) + " ], found [" + found + "]");
      }
    } else if (what == "field") {
      Clip& c = need(a[1]);
      std::optional<FieldValue> v;
      if (c.behaviour()) v = c.behaviour()->field(a[2]);
      if (!v) {
        const std::string& p = a[2];
        if (p == "x") v = c.x();
        else if (p == "y") v = c.y();
        else if (p == "scaleX") v = c.scaleX();
        else if (p == "scaleY") v = c.scaleY();
        else if (p == "alpha") v = c.alpha();
        else if (p == "rotation") v = c.rotation();
        else if (p == "visible") v = c.visible();
        else fail(a[1] + " has no field " + p);
      }
      if (auto d = std::get_if<double>(&*v)) {
        double w = number(a[3], "expect field value");
        if (std::abs(w - *d) > 1e-6) fail("expected " + a[1] + " " + a[2] + " " + a[3] + ", found " + show(*v));
      } else if (!matches(*v, a[3])) {
        fail("expected " + a[1] + " " + a[2] + " " + a[3] + ", found " + show(*v));
      }
    } else if (what == "frame") {
      Clip& c = need(a[1]);
      bool isNum = a[2].find_first_not_of("0123456789") == std::string::npos;
      if (isNum ? std::to_string(c.currentFrame()) != a[2] : c.frameLabel() != a[2])
        fail("expected " + a[1] + " at frame " + a[2] + ", found frame " + std::to_string(c.currentFrame()) +
             (c.frameLabel().empty() ? "" : " \"" + c.frameLabel() + "\""));
    } else if (what == "sound") {
      std::string id = trim(line.substr(line.find("sound") + 5));
      // The twin keeps the newest playbacks: those since the mark, by their handles.
      bool found = false;
      std::string played;
      for (const auto& e : t_.sound().log())
        if (e.handle > soundMark_) {
          found = found || e.id == id;
          played += (played.empty() ? "" : ", ") + e.id;
        }
      soundMark_ = t_.sound().played();
      if (!found) fail("expected sound \"" + id + "\", played since: " + (played.empty() ? "nothing" : played));
    } else if (what == "opened") {
      // The addresses opened since the previous `expect opened`, all of them, in order.
      std::vector<std::string> wanted(a.begin() + 1, a.end());
      auto* urls = dynamic_cast<RecordingUrlOpener*>(t_.stage().services().urls);
      std::vector<std::string> opened;
      if (urls) {
        // The opener keeps the newest addresses; openedMark_ counts them all.
        size_t from = openedMark_ > urls->dropped ? openedMark_ - urls->dropped : 0;
        opened.assign(urls->opened.begin() + static_cast<std::ptrdiff_t>(std::min(from, urls->opened.size())),
                      urls->opened.end());
      }
      openedMark_ = urls ? urls->dropped + urls->opened.size() : 0;
      if (opened != wanted) {
        std::string found;
        for (const std::string& u : opened) found += (found.empty() ? "" : " ") + u;
        std::string expected;
        for (const std::string& u : wanted) expected += (expected.empty() ? "" : " ") + u;
        fail("expected opened " + (expected.empty() ? "nothing" : expected) + ", opened since: " +
             (found.empty() ? "nothing" : found));
      }
    } else if (what == "keyboard") {
      bool shown = t_.textInputShown();
      if (shown != (a[1] == "shown")) fail(std::string("expected keyboard ") + a[1] + ", found " + (shown ? "shown" : "hidden"));
    } else if (what == "music") {
      bool on = false;
      for (const auto& e : t_.sound().log())
        if (e.id == t_.probe().musicId() && !e.stopped) on = true;
      if (on != (a[1] == "playing")) fail(std::string("expected music ") + a[1] + ", found " + (on ? "playing" : "stopped"));
    }
  }

  // A finger of the script: where each one that is down stands.
  void finger(TouchPhase what, int f, double x, double y) {
    if (what == TouchPhase::Up) fingers_.erase(f);
    else fingers_[f] = {x, y};
    t_.touch(what, f, x, y);
  }
  // The one-finger gestures use finger 1, with no other finger down.
  void oneFinger() {
    if (!fingers_.empty()) fail("lift the fingers that are down (touch up F) first");
  }

  DriverTarget& t_;
  std::ostream& err_;
  std::map<int, Point> fingers_;
  Playback soundMark_ = 0;  // the newest playback at the previous `expect sound`
  size_t openedMark_ = 0;   // addresses opened by the previous `expect opened`
};

}  // namespace

void DriverTarget::touch(TouchPhase what, int finger, double x, double y) {
  if (fingers_.apply(stage(), what, finger, x, y)) backAction(stage(), lifecycle());
}

bool DriverTarget::textInputShown() { return stage().focus() != nullptr; }

void DriverTarget::mouse(Mouse what, double x, double y) {
  Stage& st = stage();
  if (what == Mouse::Down) {
    st.pointerMove(x, y);
    st.pointerDown(x, y);
  } else if (what == Mouse::Move) {
    st.pointerMove(x, y);
  } else {
    st.pointerUp(x, y);
  }
}

std::string scriptFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a script";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (static_cast<unsigned long long>(st.st_size) > kMaxScriptBytes) return "is larger than 1 MiB";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return "";
}

std::string parseScript(const std::string& text, std::vector<ScriptCommand>& out) {
  out.clear();
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    ScriptCommand c;
    c.line = n;
    c.text = trim(line);
    if (c.text.empty() || c.text[0] == '#') continue;
    std::istringstream words(c.text);
    words >> c.verb;
    for (std::string w; words >> w;) c.args.push_back(w);
    try {
      checkForm(c);
    } catch (const Failure& f) {
      out.clear();
      return std::to_string(n) + ": " + f.message;
    }
    out.push_back(std::move(c));
  }
  return "";
}

int runScript(const std::string& path, DriverTarget& target, std::ostream& err) {
  return Runner(target, err).run(path);
}

}  // namespace he
