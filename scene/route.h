// The winning route, read from the content pack (content/help/route.xml), and a walker that plays
// its steps the way a player would: it walks to a step's view by the arrows, the hotspots and a
// box's icon, scrolls the strip until the icon it needs is in a slot, and acts with taps, drags
// and typing that go through hit testing. It acts through driver lines (the automation driver's
// language), so whatever it does can be written out as a script.
//
// The hints read the same route: the step a player can do now is the first in the route's order
// that is not done and whose needs hold.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace he {

class Clip;
class Library;
class Stage;
class RoomScene;

struct RouteStep {
  enum class Kind { Tap, Drag, Type, Walk };
  Kind kind = Kind::Tap;
  std::string view;   // where it is done
  std::string what;   // Tap: paths below the scene ("A|B"); Drag: an icon; Type: the text
  std::string onto;   // Drag: the target path below the scene; Type: the fields, space-separated
  std::string done;   // the condition that holds once it is done
  std::string needs;  // the condition that must hold before it (empty: none)
  std::string where;  // file:line of its row, for messages
};

struct Route {
  std::vector<RouteStep> steps;
  std::vector<std::string> problems;  // rows that could not be read (left out of `steps`)
};

// The pack's route (its "route" table), read once per library.
const Route& routeOf(const Library& lib);

// Whether a condition holds now. "A B": both; "A|B": either; "PATH@LABEL": the clip at PATH below
// the room scene stands on that label; "won": the shell shows the congratulations screen; any
// other name: that world-state field is true (or non-zero). An empty condition holds.
bool holds(const std::string& condition, const Stage& stage);
// The first name in a condition that is neither a world-state field nor a clip path form, or "".
std::string unknownName(const std::string& condition);

// The step a player can do now, or nullptr (every step done, or there is no room scene).
const RouteStep* stepPossibleNow(const Route& route, const Stage& stage);

// The room scene while it is on the stage, or nullptr.
RoomScene* roomScene(const Stage& stage);
// The scene's current view ("" without a scene).
std::string currentView(const Stage& stage);

class RouteWalker {
 public:
  struct Driver {
    std::function<std::string(const std::string& lines)> run;  // "" or what went wrong
    std::function<void()> frame;                               // one display frame
  };
  RouteWalker(Stage& stage, Driver driver) : stage_(stage), d_(std::move(driver)) {}

  // The clip a player taps (or presses) next on the way to `view`, as a path from the root ("" when
  // the game stands there, or no way is known).
  std::string nextMoveTarget(const std::string& view) const;
  // The clip a step's own action starts on, as a path from the root (a tap's target, a drag's
  // target, the first field to type into; "" for a walk).
  std::string actionTarget(const RouteStep& s) const;

  // Closes the panels that hold the game (the help menu and what opens from it, the exit dialog,
  // the volume panel). Returns "" or what went wrong.
  std::string closePanels();
  // Walks to the view. Returns "" or what went wrong.
  std::string goTo(const std::string& view);
  // Walks to the step's view and does it until its condition holds. Returns "" or what went wrong.
  std::string perform(const RouteStep& s);
  // Waits until the scene takes input again (its lock and any drag ended).
  std::string waitForInput();

 private:
  std::string run(const std::string& lines) { return d_.run(lines); }
  std::string bringIntoSlot(const std::string& icon);
  bool tappable(const std::string& path) const;
  // The next move on the way to `view` as driver lines, with the clip it taps ("" lines: there).
  struct Move {
    std::string lines, target, slotIcon, why;
  };
  Move nextMove(const std::string& view) const;

  Stage& stage_;
  Driver d_;
};

}  // namespace he
