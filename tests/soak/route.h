// The winning route as data, and a player that walks the rest of it from wherever a game stands.
//
// Each step names the view it is done in, what the player does there (a tap, a drag of an icon
// onto a target, typed text) and the world-state field that holds once it is done. The player
// skips the steps already done, walks to each step's view the way a player would (down arrows,
// wall arrows, hotspots, a box icon for the two pop-ups), scrolls the strip until the icon it
// needs is in a slot, and acts through the automation driver, so every action is a tap, a press
// or typing that goes through hit testing. The lines it runs can be written out as a script.
#pragma once

#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace he::testing {

struct RouteStep {
  enum class Kind { Tap, Use, Type };
  Kind kind;
  const char* view;  // where it is done
  const char* what;  // Tap: a path below the scene; Use: an icon; Type: the text
  const char* onto;  // Use: the target path below the scene; Type: the field to tap first, or
                     // several fields (space-separated) that each get one character
  const char* done;  // the world-state field that is true (or non-zero) once it is done
};

// The route, in a player's order.
const std::vector<RouteStep>& winningRoute();

class RoutePlayer {
 public:
  explicit RoutePlayer(GameFixture& game) : game_(game) {}

  // Plays every step not yet done, then waits for the congratulations screen. Returns "" when the
  // game was won, else what went wrong (the step and the driver's report).
  std::string playToTheEnd();
  // Plays the steps up to (not including) the first one whose `done` field is `stopBefore`.
  std::string playUntil(const std::string& stopBefore);

  // Plays the first step not yet done (nothing when all are). Returns "" or what went wrong.
  std::string playNext();

  // Every driver line run so far, with a comment line before each step.
  const std::string& script() const { return script_; }

 private:
  std::string play(const std::string& stopBefore);
  std::string step(const RouteStep& s);
  std::string run(const std::string& lines);
  std::string goTo(const std::string& view);
  std::string bringIntoSlot(const std::string& icon);
  std::string waitForInput();
  bool isDone(const char* field) const;
  bool tappable(const std::string& path) const;
  void flushWait();
  std::string view() const;

  GameFixture& game_;
  std::string script_;
  double waited_ = 0;
};

}  // namespace he::testing
