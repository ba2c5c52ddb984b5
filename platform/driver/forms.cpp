// The form of a script's lines: which command of the table a line is, and its arguments checked
// by their kinds (numbers in range, paths well formed, words among the choices), before anything
// runs. Also the README's tables, written from the same rows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "runner.h"

namespace he::driver {
namespace {

// Limits of what one command may ask for.
constexpr double kMaxWaitMs = 3600000;  // an hour of game time
constexpr double kMaxFrames = 108000;   // an hour at this pack's 30 frames a second
constexpr double kMaxCoordinate = 1e6;  // stage pixels either way from the origin
constexpr size_t kMaxPathSegments = 64;
constexpr double kMaxFinger = 10;  // fingers are numbered from 1

// The kinds of argument a form names, each by its names in the forms.
struct Argument {
  enum Kind { Path, Number, Rest };
  const char* names;
  Kind kind;
  const char* is;      // what the README says of it
  const char* called;  // how a message names it
  double lo = 0, hi = 0;
  bool whole = false;
  const char* unit = "";
  bool mayBeEmpty = false;  // a rest of the line that may have no words
};

constexpr Argument kArguments[] = {
    {.names = "PATH TOPATH",
     .kind = Argument::Path,
     .is = "a path to an object (above)",
     .called = "a path"},
    {.names = "X Y X1 Y1 X2 Y2",
     .kind = Argument::Number,
     .is = "a stage coordinate, in stage pixels",
     .called = "a coordinate",
     .lo = -kMaxCoordinate,
     .hi = kMaxCoordinate},
    {.names = "F",
     .kind = Argument::Number,
     .is = "a finger",
     .called = "a finger",
     .lo = 1,
     .hi = kMaxFinger,
     .whole = true},
    {.names = "W H",
     .kind = Argument::Number,
     .is = "the stage's new width and height, in pixels",
     .called = "a size",
     .lo = 16,
     .hi = 8192,
     .whole = true},
    {.names = "MS",
     .kind = Argument::Number,
     .is = "milliseconds of game time",
     .called = "a time",
     .lo = 0,
     .hi = kMaxWaitMs,
     .unit = " (an hour of game time)"},
    {.names = "N",
     .kind = Argument::Number,
     .is = "display frames, at the content's rate",
     .called = "a count",
     .lo = 0,
     .hi = kMaxFrames,
     .whole = true},
    {.names = "LEVEL",
     .kind = Argument::Number,
     .is = "a level of the hint (0 none, 1 the nudge, 2 the place, 3 the action)",
     .called = "a level",
     .lo = 0,
     .hi = 3,
     .whole = true},
    {.names = "TEXT",
     .kind = Argument::Rest,
     .is = "the rest of the line, as it stands (empty: nothing; `type` wants a text)",
     .called = "a text",
     .mayBeEmpty = true},
    {.names = "ID",
     .kind = Argument::Rest,
     .is = "the rest of the line: a sound's id",
     .called = "an id"},
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

const Argument* argumentNamed(const std::string& name) {
  for (const Argument& a : kArguments)
    for (const std::string& n : split(a.names, ' '))
      if (n == name) return &a;
  return nullptr;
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

// A number of its kind: within [lo, hi], and whole where the kind asks.
double numberOf(const Argument& a, const std::string& s, const std::string& what) {
  double v = number(s, what.c_str());
  if (a.whole && v != std::floor(v)) fail(what + " must be a whole number, not \"" + s + "\"");
  if (v < a.lo || v > a.hi)
    fail(what + " must be from " + plain(a.lo) + " to " + plain(a.hi) + a.unit + ", not " + s);
  return v;
}

// "a", "a or b", "a, b or c" (or "and" for `last`).
std::string orList(const std::vector<std::string>& words, const char* last = " or ") {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i)
    out += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
  return out;
}

// One argument of a form: its kind (none for a plain word or a choice), or the words it may be.
struct Slot {
  std::string name;
  const Argument* kind = nullptr;
  std::vector<std::string> choices;
  bool list = false;  // any number of words
};

struct Form {
  std::vector<std::string> words;
  std::vector<Slot> slots;
};

bool commandWord(const std::string& w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

Form formOf(const std::string& text) {
  Form f;
  for (const std::string& w : split(text, ' ')) {
    if (f.slots.empty() && commandWord(w))
      f.words.push_back(w);
    else if (w == "...")
      f.slots.back().list = true;
    else if (w.find('|') != std::string::npos)
      f.slots.push_back({.name = w, .kind = nullptr, .choices = split(w, '|')});
    else
      f.slots.push_back({.name = w, .kind = argumentNamed(w), .choices = {}});
  }
  return f;
}

// The table's forms, read once.
const std::vector<Form>& forms() {
  static const std::vector<Form> all = [] {
    std::vector<Form> out;
    for (const Command& c : commands()) out.push_back(formOf(c.form));
    return out;
  }();
  return all;
}

// The line's words, and where each ends.
struct Words {
  std::vector<std::string> words;
  std::vector<size_t> ends;
};

Words wordsOf(const std::string& text) {
  Words w;
  size_t i = 0;
  while (true) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return w;
    size_t from = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    w.words.push_back(text.substr(from, i - from));
    w.ends.push_back(i);
  }
}

bool startsWith(const std::vector<std::string>& words, const std::vector<std::string>& prefix) {
  return words.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), words.begin());
}

// The row whose words begin the line; none found, says what the first word may be followed by.
size_t rowOf(const std::vector<std::string>& words) {
  if (words.empty()) fail("unknown command \"\"");  // a line of white space other than blanks
  const auto& all = forms();
  for (size_t i = 0; i < all.size(); ++i)
    if (startsWith(words, all[i].words)) return i;
  std::vector<std::string> next;
  for (const Form& f : all)
    if (f.words.size() > 1 && f.words[0] == words[0] &&
        std::find(next.begin(), next.end(), f.words[1]) == next.end())
      next.push_back(f.words[1]);
  if (next.empty()) fail("unknown command \"" + words[0] + "\"");
  std::string wants = "\"" + words[0] + "\" wants " + orList(next);
  if (words.size() < 2) fail(wants);
  fail("no command \"" + words[0] + " " + words[1] + "\"; " + wants);
}

void checkCount(const Form& f, const ScriptCommand& c) {
  const size_t n = f.slots.size();
  bool rest = n > 0 && f.slots.back().kind && f.slots.back().kind->kind == Argument::Rest;
  bool list = n > 0 && f.slots.back().list;
  if (rest && c.args.size() + (f.slots.back().kind->mayBeEmpty ? 1 : 0) < n) {
    std::vector<std::string> called;
    for (const Slot& s : f.slots) called.push_back(s.kind ? s.kind->called : "a word");
    fail("\"" + c.verb + "\" takes " + orList(called, " and "));
  }
  if (list && c.args.size() + 1 < n)
    fail("\"" + c.verb + "\" takes at least " + std::to_string(n - 1) + " argument(s)");
  if (!rest && !list && c.args.size() != n)
    fail("\"" + c.verb + "\" takes " + std::to_string(n) + " argument(s)");
}

}  // namespace

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string joined(const std::vector<std::string>& words, const char* none) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out.empty() ? none : out;
}

double number(const std::string& s, const char* what) {
  double v = 0;
  if (!plainNumber(s, v)) fail(std::string(what) + " must be a number, not \"" + s + "\"");
  return v;
}

// A path's form: "." (the root), or names, "*" and "**" joined by dots, none empty.
std::vector<std::string> pathSegments(const std::string& path) {
  if (path == ".") return {};
  auto segs = split(path, '.');
  if (segs.size() > kMaxPathSegments)
    fail("a path has at most " + std::to_string(kMaxPathSegments) + " segments; this one has " +
         std::to_string(segs.size()));
  for (const auto& s : segs)
    if (s.empty()) fail("path \"" + path + "\" has an empty name in it (\".\" alone is the root)");
  return segs;
}

void readForm(ScriptCommand& c) {
  Words w = wordsOf(c.text);
  c.row = rowOf(w.words);
  const Form& f = forms()[c.row];
  c.verb = joined(f.words);
  c.args.assign(w.words.begin() + static_cast<std::ptrdiff_t>(f.words.size()), w.words.end());
  checkCount(f, c);
  for (size_t i = 0; i < f.slots.size() && i < c.args.size(); ++i) {
    const Slot& s = f.slots[i];
    const std::string& a = c.args[i];
    if (s.list) break;
    if (!s.choices.empty() && std::find(s.choices.begin(), s.choices.end(), a) == s.choices.end())
      fail(c.verb + " must be " + orList(s.choices) + ", not " + a);
    if (!s.kind) continue;
    if (s.kind->kind == Argument::Path) pathSegments(a);
    if (s.kind->kind == Argument::Number)
      c.numbers.push_back(numberOf(*s.kind, a, c.verb + " " + s.name));
    if (s.kind->kind == Argument::Rest)
      c.tail = trim(c.text.substr(w.ends[f.words.size() + i - 1]));
  }
  if (auto check = commands()[c.row].check) check(c);
}

std::string commandTables() {
  auto code = [](const std::string& s) {
    std::string out = "`";
    for (char ch : s) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
    return out + "`";
  };
  std::string out = "| command | does |\n|---|---|\n";
  for (const Command& c : commands()) out += "| " + code(c.form) + " | " + c.help + " |\n";
  out += "\n| argument | is |\n|---|---|\n";
  for (const Argument& a : kArguments) {
    std::string names;
    for (const std::string& n : split(a.names, ' ')) names += (names.empty() ? "" : ", ") + code(n);
    std::string is = a.is;
    if (a.kind == Argument::Number)
      is += std::string(": ") + (a.whole ? "a whole number" : "a number") + " from " + plain(a.lo) +
            " to " + plain(a.hi) + a.unit;
    out += "| " + names + " | " + is + " |\n";
  }
  out += "| " + code("a|b") + " | one of these words |\n";
  return out;
}

}  // namespace he::driver
