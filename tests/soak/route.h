// A player of the winning route (content/help/route.xml, read by scene/route.h) from wherever a
// game stands, writing the driver lines it runs as a script: each step with a comment line before
// it and, after it, the expectation of its flag and of the strip.
#pragma once

#include <string>
#include <vector>

#include "scene/route.h"
#include "tests/game/game_fixture.h"

namespace he::testing {

// The route, in a player's order.
const std::vector<RouteStep>& winningRoute();

class RoutePlayer {
 public:
  explicit RoutePlayer(GameFixture& game);

  // Plays every step not yet done, the exit included. Returns "" when the game was won, else what
  // went wrong (the step and the driver's report).
  std::string playToTheEnd();
  // Plays the steps up to (not including) the first one whose `done` condition is `stopBefore`.
  std::string playUntil(const std::string& stopBefore);

  // Plays the first step not yet done (nothing when all are). Returns "" or what went wrong.
  std::string playNext();

  // Every driver line run so far, with a comment line before each step.
  const std::string& script() const { return script_; }

 private:
  std::string play(const std::string& stopBefore);
  std::string step(const RouteStep& s);
  std::string run(const std::string& lines);
  void flush();

  GameFixture& game_;
  RouteWalker walker_;
  std::string script_;
  double waited_ = 0;
  int frames_ = 0;
};

}  // namespace he::testing
