// The help menu's two entries beside the four of its panel: a hint for where the player stands,
// and a reveal of what can be tapped in the view. Neither changes the game: with no help asked
// nothing of it shows.
//
// A hint names the step of the route (content/help/route.xml) a player can do now, in three levels
// asked one after the other: a nudge in words, then the place (the spot glowing when the player is
// there; from elsewhere the arrow or hotspot to take), then the action. A new step starts again at
// the nudge. The texts are content (content/help/hints.xml).
//
// The reveal makes every spot of the view that would take a tap or a drop glow for two seconds:
// the clips that a tap at their drawn point reaches and that handle it, and the targets of the
// use table that take an icon now in the strip.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "scene/route.h"

namespace he {

class RoomScene;

class HelpGuide {
 public:
  explicit HelpGuide(RoomScene& scene) : s_(scene) {}

  // The scene's set-up: the banner and the glows take no taps; a two-finger hold reveals.
  void setUp();
  // The help menu's entries, armed and disarmed with the menu.
  void arm();
  void disarm();

  // The "Hint" entry: closes the menu and shows the next level of the hint.
  void askHint();
  // The reveal entry (and the two-finger hold): closes the menu if open, the spots glow.
  void reveal();

  int level() const { return level_; }  // 0: no hint shown
  const RouteStep* step() const { return step_; }
  int revealed() const { return static_cast<int>(revealGlows_.size()); }

  // The step the hint names (or, with none shown, the one it would name), played through the
  // driver: walking there first, then its action. Returns "" or what went wrong.
  std::string playHint(const RouteWalker::Driver& driver);

  // A view was entered: the reveal's glows end, the hint's follow within a tenth of a second.
  void viewChanged();
  // The game ends: no hint, glow or timer of the help stays.
  void stop();

  // The spots of the view that would take a tap or a drop now.
  std::vector<Clip*> reactiveSpots() const;

 private:
  Stage& stage() const;
  const Route& route() const;
  std::string text(const char* table, const char* keyColumn, const std::string& key,
                   const char* column) const;
  void showBanner();
  std::string placeWords() const;
  void follow();  // the glows of a hint's place or action follow the player
  void clearHint();
  void setGlows(std::vector<std::shared_ptr<Clip>>& glows, const std::vector<Clip*>& targets);
  Clip* layer() const;

  RoomScene& s_;
  const RouteStep* step_ = nullptr;
  int level_ = 0;
  TimerId follow_ = 0, bannerHide_ = 0, revealEnd_ = 0;
  std::vector<std::shared_ptr<Clip>> hintGlows_, revealGlows_;
};

}  // namespace he
