// The automation driver: runs a script of commands (tap, drag, swipe, wait, expect, shot...)
// against a running game. The language is documented in the README.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "../touch.h"

namespace he {

class Stage;
class GameProbe;
class RecordingSound;
class HostLifecycle;

class DriverTarget {
 public:
  virtual ~DriverTarget() = default;
  virtual Stage& stage() = 0;
  // Moves game time on by `ms`, running display frames at the content's rate.
  virtual void step(double ms) = 0;
  // Saves a PNG of the stage at `path`; returns "" when it was written, else why it was not.
  virtual std::string shot(const std::string& path) = 0;
  // Draws the stage and presents it, as a window shows a frame.
  virtual void present() {}
  virtual void resize(int w, int h) = 0;
  virtual RecordingSound& sound() = 0;
  virtual HostLifecycle& lifecycle() = 0;
  virtual GameProbe& probe() = 0;
  // Called after every command (a window presents what changed).
  virtual void afterCommand() {}
  // The pointer as the window system's mouse moves it (`mousedrag`): a window turns it into its
  // own mouse events, which its host then maps to the stage like a player's; elsewhere it goes to
  // the stage directly. Stage coordinates.
  enum class Mouse { Down, Move, Up };
  virtual void mouse(Mouse what, double x, double y);
  // A finger on the touch screen (`touch`, `touchtap`, `touchdrag`, `touchswipe`): a window turns
  // it into its own finger events, which its host maps to the stage like a touch screen's;
  // elsewhere it goes through the same mapping (Fingers) to the stage directly. Stage coordinates.
  virtual void touch(TouchPhase what, int finger, double x, double y);
  // The fingers as that mapping has them: which are down, and where (a window: its host's).
  virtual const Fingers& fingers();
  // Whether the platform takes text now (a touch screen's on-screen keyboard is up); where there
  // is no platform, whether a field has the focus.
  virtual bool textInputShown();

 private:
  Fingers fingers_;
};

// A drag (`drag`, `mousedrag`, `touchdrag`) moves in this many steps, a display frame each.
constexpr int kDragSteps = 8;

// The most a script file may hold.
constexpr std::size_t kMaxScriptBytes = 1 << 20;

// Why the file at `path` cannot be run as a script — it is missing, not a regular file (a folder,
// a device), unreadable or over kMaxScriptBytes — or "" when it can.
std::string scriptFileProblem(const std::string& path);

// One command of a script: its line number, the line trimmed, the command's words ("tap",
// "touch down", "expect flag") and the arguments after them, the numbers among those (in argument
// order) as read, the rest of the line where the command takes a text, and the command's row in
// the driver's table.
struct ScriptCommand {
  int line = 0;
  std::string text, verb;
  std::vector<std::string> args;
  std::vector<double> numbers;
  std::string tail;
  std::size_t row = 0;
};

// Reads a script's text into its commands (blank lines and comments left out) and checks the form
// of each: a known command, its number of arguments, numbers and paths as written. Runs nothing.
// Returns "" or "LINE: what is wrong" for the first malformed line (then `out` is empty).
std::string parseScript(const std::string& text, std::vector<ScriptCommand>& out);

// The driver's commands and the kinds of their arguments, as the README's tables (Markdown): one
// row a command, written from the table the driver reads its scripts by.
std::string driverCommandTables();

// Runs the script file, once every line of it has the right form (else none of it runs); failures
// and errors are written to `err` with their line number.
// Returns 0 when every expectation held, 1 otherwise (a file that cannot be run included).
int runScript(const std::string& path, DriverTarget& target, std::ostream& err);

}  // namespace he
