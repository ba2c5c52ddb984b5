// The volume panel `soundMc` (symbol `dgr15dcopy_17`): a music slider and an effects slider, each a
// knob dragged along a horizontal line, with its percentage on the knob.
#pragma once

#include "platform/behaviour.h"

namespace he {

class GameShell;

class VolumePanel final : public Behaviour {
 public:
  explicit VolumePanel(Clip& c) : Behaviour(c) {}

  // Runs once, after the shell's own set-up, whose volumes and playbacks it reads.
  void setUp(GameShell& shell);

  // Per slider: the track's bounds (knob included), the usable width and the drag line.
  Rect trackBounds, trackBounds1;
  double widthPos = 0, widthPos1 = 0;
  Rect bounds, bounds1;

  // The label for a volume: percent, rounded to the nearest whole number, halves upward.
  static std::string label(double volume);

 private:
  struct Slider {
    const char* track;
    Rect* trackBounds;
    double* widthPos;
    Rect* bounds;
    bool music;
  };
  void setUpSlider(const Slider& s);
  void setVolume(const Slider& s);  // knob position -> volume, playback, label
  void dragSlider(const Slider& s);
  void stopSlider(const Slider& s);

  GameShell* shell_ = nullptr;
  Slider music_{"track_mc", &trackBounds, &widthPos, &bounds, true};
  Slider effects_{"sound_mc", &trackBounds1, &widthPos1, &bounds1, false};
};

}  // namespace he
