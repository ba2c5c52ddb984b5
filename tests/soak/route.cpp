#include "tests/soak/route.h"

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
                               game_.step(game_.stage().frameMs());
                               ++frames_;
                             }}) {}

std::string RoutePlayer::run(const std::string& lines) {
  // Waits in a row are written as one, and so are the frames a scroll arrow is held.
  if (lines.rfind("wait ", 0) == 0 && lines.find('\n') == lines.size() - 1) {
    if (frames_) flush();
    waited_ += std::stod(lines.substr(5));
  } else {
    flush();
    script_ += lines;
  }
  return game_.run(lines);
}

void RoutePlayer::flush() {
  if (waited_ > 0) script_ += "wait " + std::to_string(static_cast<long>(waited_)) + "\n";
  if (frames_ > 0) script_ += "frames " + std::to_string(frames_) + "\n";
  waited_ = 0;
  frames_ = 0;
}

std::string RoutePlayer::step(const RouteStep& s) {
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
  if (auto bar = title.find('|'); bar != std::string::npos) title.replace(bar, 1, " or ");
  script_ += "# " + title + "\n";
  if (std::string why = walker_.perform(s); !why.empty()) return why;
  std::string done = s.done;
  if (auto bar = done.find('|'); bar != std::string::npos)
    done = holds(done.substr(0, bar), st) ? done.substr(0, bar) : done.substr(bar + 1);
  if (auto at = done.find('@'); at != std::string::npos)
    run("expect frame gameAll.games." + done.substr(0, at) + " " + done.substr(at + 1) + "\n");
  else if (auto f = MyVar::field(done); f && std::holds_alternative<bool*>(*f))
    run("expect flag " + done + " true\n");
  else
    run("expect flag " + done + " 1\n");
  std::string strip = "expect strip";
  if (RoomScene* sc = game_.scene())
    for (const auto& n : sc->stripNames()) strip += " " + n;
  run(strip + "\n");
  return walker_.waitForInput();
}

std::string RoutePlayer::play(const std::string& stopBefore) {
  for (const auto& s : routeOf(game_.stage().library()).steps) {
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
  std::string why = play(stopBefore == "" ? "won" : stopBefore);
  flush();
  return why;
}

std::string RoutePlayer::playToTheEnd() {
  std::string why = play("");
  flush();
  if (!why.empty()) return why;
  return game_.probe().screen() == "cong" ? "" : "every step is done, but the game was not won";
}

}  // namespace he::testing
