// The driver's entry points: a script file checked and read, its lines read into commands, and the
// target's own ways of delivering the pointer and fingers where no window does.
#include "script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "../stage.h"
#include "runner.h"

namespace he {

// Checks a script file, reads its text into commands, and passes a path and target to a Runner
// made for that one call. The DriverTarget defaults deliver input straight to stage(): the mouse
// as pointer calls, fingers through the target's own fingers_, which keeps their state between
// calls. When apply returns true, backAction follows.
void DriverTarget::touch(TouchPhase what, int finger, double x, double y) {
  if (fingers_.apply(stage(), what, finger, x, y)) backAction(stage(), lifecycle());
}

const Fingers& DriverTarget::fingers() { return fingers_; }

bool DriverTarget::textInputShown() { return stage().focus() != nullptr; }

void DriverTarget::mouse(Mouse what, double x, double y) {
  Stage& st = stage();
  if (what == Mouse::Down) {
    // Brings the pointer to the spot before the press, which may come with no Move ahead of it.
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
  // Exactly 1048576 bytes still passes.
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
    c.text = driver::trim(line);
    if (c.text.empty() || c.text[0] == '#') continue;
    try {
      driver::readForm(c);
    } catch (const driver::Failure& f) {
      // Drops the commands already read, so a failure never leaves half a script.
      out.clear();
      return std::to_string(n) + ": " + f.message;
    }
    out.push_back(std::move(c));
  }
  return "";
}

std::string driverCommandTables() { return driver::commandTables(); }

int runScript(const std::string& path, DriverTarget& target, std::ostream& err) {
  return driver::Runner(target, err).run(path);
}

}  // namespace he
