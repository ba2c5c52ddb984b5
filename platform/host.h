// Hosts run the game: the SDL host in a real window, the headless host with a stepped clock.
// The game binds itself through GameBinding; hosts and the driver know nothing else of it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "behaviour.h"
#include "content.h"

namespace he {

// What the automation driver may ask of the game beyond the display list.
class GameProbe {
 public:
  virtual ~GameProbe() = default;
  // The shell's current screen label ("start", "game", ...).
  virtual std::string screen() const = 0;
  // The room scene's current view, or nullopt while there is no room scene.
  virtual std::optional<std::string> view() const = 0;
  // A world-state field, or nullopt when there is none of that name.
  virtual std::optional<FieldValue> flag(const std::string& name) const = 0;
  // The inventory strip's icon names in order, or nullopt while there is no room scene.
  virtual std::optional<std::vector<std::string>> strip() const = 0;
  // Shows a view of the room scene directly (for galleries). Returns "" or why it cannot.
  virtual std::string showView(const std::string& label) = 0;
  // Shows a screen of the shell directly (for galleries). Returns "" or why it cannot.
  virtual std::string showScreen(const std::string& label) = 0;
  // Sets a world-state field (for galleries and content authors). Returns "" or why it cannot.
  virtual std::string setFlag(const std::string& name, const std::string& value) = 0;
  // Puts an icon of the inventory bar into the strip, its item taken. Returns "" or why it cannot.
  virtual std::string give(const std::string& icon) = 0;
  // The id of the music asset, to tell music from effects.
  virtual std::string musicId() const = 0;

  // ---- the game's help, for the driver's `hint`, `expect hint`, `play hint` and `reveal`. A game
  // acts through `run` (driver lines, "" or what went wrong) and `frame` (one display frame), as a
  // player would; each returns "" or why it could not.
  using RunLines = std::function<std::string(const std::string&)>;
  virtual std::string askHint(const RunLines&) { return "this game gives no hints"; }
  // The level of the hint shown (0: none).
  virtual int hintLevel() const { return 0; }
  virtual std::string playHint(const RunLines&, const std::function<void()>&) {
    return "this game gives no hints";
  }
  virtual std::string reveal(const RunLines&) { return "this game reveals nothing"; }
};

struct GameBinding {
  std::function<void(BehaviourRegistry&)> registerBehaviours;
  std::function<std::unique_ptr<GameProbe>(Stage&)> makeProbe;
  // What the game reaches of the pack by name: a pack that lacks one is broken (exit 2).
  std::vector<ContentNeed> contentNeeds;
  // Builds the platform's rating service for the stage (may return nullptr: none).
  bool hasRatingService = true;
  std::string ratingsPageUrl;
  HttpTimeouts httpTimeouts;
};

struct HostOptions {
  bool headless = false;
  std::string script;
  int width = 0, height = 0;  // 0: the content's design size
  bool fullscreen = false;
  bool windowed = false;  // not fullscreen, even on a phone's screen
  std::string contentDir, soundDir;
};

// Parses the command line (see README) and runs the game. Returns the process exit status:
// 0 normal exit or every expectation held, 1 a script failed, 2 the content pack is broken,
// 3 the platform could not start (no display), 64 bad usage.
int runGame(int argc, char** argv, const GameBinding& game, const std::string& defaultContent,
            const std::string& defaultSounds);

}  // namespace he
