// The driver's reading of a script, with no game: every input is either a list of commands or
// one line that says what is wrong; anything else (a crash, an exception, a sanitizer report) is
// a fault.
#include "platform/driver/script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<he::ScriptCommand> commands;
  std::string wrong = he::parseScript(text, commands);
  if (!wrong.empty() && !commands.empty()) std::abort();
  for (const auto& c : commands)
    if (c.verb.empty() || c.line < 1) std::abort();
  return 0;
}
