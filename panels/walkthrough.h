// The walkthrough panel `wthrough1` (symbol `zovazira219copy2_268`), a child of the room scene:
// a video of the whole solution in the platform's video player, placed in the holder `vLoad`.
// The panel loads a player as soon as the scene is made, so it is usually ready by the time the
// player asks for it; its close button `wclsBtn` shows once the player is ready. The scene opens
// and closes the panel (scene/walkthrough.cpp); the shell's back key closes it too.
//
// The player's picture takes the top 650x390 of its 650x450 (the film's shape); its controls
// `wCtl` take the rest, drawn by the content in the house's look and sized for a finger: the
// play and pause buttons, the film's title and a seek bar (a tap goes there, a drag scrubs). The
// player starts the film only from its play button, as before; at the film's end, from its start.
#pragma once

#include "app/walkthrough_panel.h"
#include "platform/behaviour.h"

namespace he {

class GameShell;
class VideoPlayer;

class Walkthrough final : public Behaviour, public WalkthroughPanel {
 public:
  explicit Walkthrough(Clip& c);
  ~Walkthrough() override;

  // Closes the video: releases the player and cues the walkthrough again from second 1, so the
  // next opening shows it ready to play. Nothing happens before a player has loaded.
  void delVideoFun() override;
  void onLoaderInit();
  void onPlayerReady();
  void onPlayerStateChange(int state);
  // Keeps the player over vLoad while the panel shows, and out of sight while it does not: on
  // every frame, and at once when the panel is shown or hidden.
  void follow() override;

  static constexpr int STATE_ENDED = 0, STATE_PLAYING = 1, STATE_PAUSED = 2, STATE_CUED = 5,
                       STATE_READY = -1;
  static constexpr int kWidth = 650, kHeight = 450;
  static constexpr int kPictureHeight = 390;              // the film's 5:3; the controls below it
  static constexpr double kGrooveX = 16, kGrooveW = 312;  // the seek bar's groove

  bool my_loader = false;            // a player is being loaded
  VideoPlayer* my_player = nullptr;  // the loaded player; none until its code is up
  int state = STATE_READY;           // the player's last reported state (changes nothing)

 private:
  void setUp();
  GameShell& shell() const;
  VideoPlayer* service() const;
  void forward(const Event& e, bool down);
  // The controls: the play or the pause button as the player's state says, the knob where the
  // film is; a press on the seek bar goes to its point and holds it there until the release.
  void showControls();
  void seekAt(double stageX);
  bool scrubbing_ = false;
  bool atEnd_ = false;       // the film has played to its end and rests there
  bool playWanted_ = false;  // play was pressed before the player's code was up

  struct Placed {
    double x = 0, y = 0, w = 0, h = 0;
    bool shown = false;
    bool operator==(const Placed&) const = default;
  };
  Placed placement() const;  // where the player belongs now
  Placed placed_;
  bool placedOnce_ = false;
};

void registerWalkthroughBehaviours(BehaviourRegistry& r);

}  // namespace he
