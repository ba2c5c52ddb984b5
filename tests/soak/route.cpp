/*
 * Drives a game through its route step by step and builds the text script that replays the same
 * play. The walker acts through two callbacks, one running driver lines and one advancing single
 * frames, and both leave their trace in the script. Waits and frames are first tallied, then
 * written by a flush, so anything that ends a play must flush before the script is read. Each step
 * is followed by expectations run on the live game, so a wrong state stops the play with a
 * message.
 */
#include "tests/soak/route.h"

#include <sstream>

#include "platform/text_field.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he::testing {

const std::vector<RouteStep>& winningRoute() {
  static const std::unique_ptr<Library> lib = loadContent(build::kContentDir, build::kSoundDir);
  return routeOf(*lib).steps;
}

RoutePlayer::RoutePlayer(GameFixture& game)
    : game_(game),
      walker_(game.stage(), {[this](const std::string& lines) { return run(lines); },
                             [this] {
                               // This advances the game without passing through run, so the frame
                               // is counted here or the script would lose it.
                               game_.step(game_.stage().frameMs());
                               ++frames_;
                             }}) {}

std::string RoutePlayer::run(const std::string& lines) {
  // Waits in a row are written as one, and so are the frames a scroll arrow is held.
  if (lines.rfind("wait ", 0) == 0 && lines.find('\n') == lines.size() - 1) {
    // Frames counted before this wait must be written first, since flush puts the wait ahead of
    // the frames.
    if (frames_) flush();
    waited_ += std::stod(lines.substr(5));
  } else {
    flush();
    // The line is recorded before it runs, so a line that fails is still in the script.
    script_ += lines;
  }
  return game_.run(lines);
}

void RoutePlayer::flush() {
  // The fraction is dropped from the sum, not from each wait: 33.5 and 33.5 give "wait 67".
  if (waited_ > 0) script_ += "wait " + std::to_string(static_cast<long>(waited_)) + "\n";
  if (frames_ > 0) script_ += "frames " + std::to_string(frames_) + "\n";
  waited_ = 0;
  frames_ = 0;
}

std::string RoutePlayer::step(const RouteStep& s) {
  // Time left over from the step before belongs above this step's comment line.
  flush();
  const Stage& st = game_.stage();
  if (s.kind == RouteStep::Kind::Walk) {
    script_ += "# the exit\n";
    if (RoomScene* sc = game_.scene())
      if (Clip* t = sc->clip().child("times"); t && t->text())
        run("expect text gameAll.games.times " + t->text()->text() + "\n");
    if (std::string why = walker_.perform(s); !why.empty()) return why;
    return run("expect screen cong\n");
  }
  std::string title = s.done;
  for (auto bar = title.find('|'); bar != std::string::npos; bar = title.find('|', bar))
    title.replace(bar, 1, " or ");
  script_ += "# " + title + "\n";
  if (std::string why = walker_.perform(s); !why.empty()) return why;
  // What the step made hold, as the script checks it: of each part of its condition ("A B"),
  // the first alternative ("A|B") that holds.
  std::istringstream parts(s.done);
  // With "clothDraw yball1_Taken|clothCabinet@open", and only the cabinet open in the second part,
  // this writes "expect flag clothDraw 1" and then "expect frame gameAll.games.clothCabinet open".
  for (std::string part; parts >> part;) {
    std::string held;
    std::istringstream alternatives(part);
    for (std::string a; held.empty() && std::getline(alternatives, a, '|');)
      if (!a.empty() && holds(a, st)) held = a;
    std::string line;
    if (held.empty())
      return "its condition " + s.done + " does not hold";
    else if (held == "won")
      line = "expect screen cong\n";
    else if (auto at = held.find('@'); at != std::string::npos)
      line = "expect frame gameAll.games." + held.substr(0, at) + " " + held.substr(at + 1) + "\n";
    else if (auto f = MyVar::field(held); f && std::holds_alternative<bool*>(*f))
      line = "expect flag " + held + " true\n";
    else
      line = "expect flag " + held + " 1\n";
    if (std::string why = run(line); !why.empty()) return why;
  }
  std::string strip = "expect strip";
  if (RoomScene* sc = game_.scene())
    for (const auto& n : sc->stripNames()) strip += " " + n;
  if (std::string why = run(strip + "\n"); !why.empty()) return why;
  return walker_.waitForInput();
}

std::string RoutePlayer::play(const std::string& stopBefore) {
  for (const auto& s : routeOf(game_.stage().library()).steps) {
    // Tested before the skip below, so play stops here even when this step is already done.
    if (s.done == stopBefore) return "";
    if (holds(s.done, game_.stage())) continue;
    if (std::string why = step(s); !why.empty()) return "at " + s.done + ": " + why;
  }
  return "";
}

std::string RoutePlayer::playNext() {
  for (const auto& s : routeOf(game_.stage().library()).steps) {
    if (holds(s.done, game_.stage())) continue;
    std::string why = step(s);
    flush();
    return why.empty() ? "" : "at " + s.done + ": " + why;
  }
  return "";
}

std::string RoutePlayer::playUntil(const std::string& stopBefore) {
  // An empty name stops before the step whose condition is exactly "won".
  std::string why = play(stopBefore == "" ? "won" : stopBefore);
  flush();
  return why;
}

std::string RoutePlayer::playToTheEnd() {
  std::string why = play("");
  flush();
  if (!why.empty()) return why;
  // Steps that already hold are skipped, so an empty result from play alone does not prove the
  // win.
  return game_.probe().screen() == "cong" ? "" : "every step is done, but the game was not won";
}

}  // namespace he::testing
