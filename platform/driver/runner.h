// Inside the automation driver: the command table, the reading of a line against it, and the
// runner that carries a script's commands out against a DriverTarget.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "../behaviour.h"
#include "../geometry.h"
#include "../services.h"
#include "script.h"

namespace he {
class Clip;
}

namespace he::driver {

// A line that cannot run: its form is wrong, or what it expects does not hold.
struct Failure {
  std::string message;
};
[[noreturn]] inline void fail(const std::string& m) { throw Failure{m}; }

class Runner;

// One command of the language, in one row: its form, what it does and what the README says of it.
// The form is the command's words, then its arguments, named as the README names them (the kinds
// are in `kArguments`, forms.cpp):
//   PATH, TOPATH       a path to an object, checked when the script is read
//   X, Y, F, MS, ...   a number of that kind, within its range
//   a|b|c              one of these words
//   TEXT, ID           the rest of the line, at least one word of it
//   NAME ...           any number of words, none included
//   any other capital  one word
// The command runs with its arguments after its words (`args`), its numbers in argument order
// (`numbers`) and the rest of the line (`tail`).
struct Command {
  const char* form;
  void (*run)(Runner&, const ScriptCommand&);
  const char* help;
  void (*check)(const ScriptCommand&) = nullptr;  // a further check of the form, when read
  bool asksHelp = false;  // a request to the game's help, which cannot come from inside it
};

std::span<const Command> commands();

// Fills in a command from its line (`text` set): its row, its words, arguments and numbers.
// Throws Failure when no row takes the line.
void readForm(ScriptCommand& c);

// The driver's commands and their arguments as the README's tables (Markdown).
std::string commandTables();

// The pointer a drag moves: the stage's directly, the window system's mouse, or finger 1.
enum class Pointer { Stage, Mouse, Finger };

class Runner {
 public:
  Runner(DriverTarget& t, std::ostream& err) : t_(t), err_(err) {}

  int run(const std::string& path);

  DriverTarget& target() { return t_; }
  Stage& stage();

  Clip& need(const std::string& path);
  // A point inside the object's drawn shape; the object must be on screen.
  Point inside(const std::string& path);
  static bool onScreen(const Clip& c);

  void tap(Point p);
  void swipe(Point from, Point to);
  void drag(const ScriptCommand& c, Pointer how);

  // Finger `f` of the script: its phase goes to the target, which maps it as a touch screen's.
  void finger(TouchPhase what, int f, double x, double y);
  // Where finger `f` touches; fails when it is not down.
  Point fingerAt(int f, const std::string& name);
  // The one-finger gestures use finger 1, with no other finger down.
  void oneFinger();
  void swipeFinger(Point from, Point to);

  // The game's help (`hint`, `reveal`, `play hint`) acting through lines of this language.
  void help(const ScriptCommand& c);

  // Expectations of what the twins recorded: since the previous look, each.
  void expectSound(const std::string& id);
  void expectOpened(const std::vector<std::string>& wanted);
  void expectMusic(bool playing);
  void expectField(const ScriptCommand& c);
  void expectStrip(const std::vector<std::string>& icons);

 private:
  Clip* resolve(const std::string& path);
  void command(const ScriptCommand& c);
  std::string runLines(const std::string& text);

  DriverTarget& t_;
  std::ostream& err_;
  Playback soundMark_ = 0;  // the newest playback at the previous `expect sound`
  size_t openedMark_ = 0;   // addresses opened by the previous `expect opened`
};

// A number as the language writes it; `what` names it in the message when it is not one.
double number(const std::string& s, const char* what);
// A path's segments (none for the root "."); fails when its form is wrong.
std::vector<std::string> pathSegments(const std::string& path);

// A value as a message shows it, and whether it is the one written (`true`, `false`, a number).
std::string show(const FieldValue& v);
bool matches(const FieldValue& v, const std::string& want);

// Helpers of the rows.
std::string trim(const std::string& s);
std::string joined(const std::vector<std::string>& words, const char* none = "");
// `why` is "" (done) or what went wrong, which fails the command.
void check(const std::string& why, const std::string& prefix = "");

}  // namespace he::driver
