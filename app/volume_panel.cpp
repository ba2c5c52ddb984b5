/*
 * Turns knob positions into the shell's two volumes and switches the picture between stretched and
 * kept shape. setUp stores the shell and prepares both sliders; a press on a knob starts a drag
 * and a per-frame listener that calls setVolume, and a release ends both. The sliders share this
 * code, told apart by their Slider record and listener names.
 */
#include "app/volume_panel.h"

#include <cmath>

#include "app/root.h"
#include "app/shell.h"
#include "platform/text_field.h"

namespace he {

std::string VolumePanel::label(double volume) {
  return std::to_string(static_cast<long>(std::floor(volume * 100.0 + 0.5)));
}

void VolumePanel::setUp(GameShell& shell) {
  // setVolume returns early without a shell, so this comes before the sliders, whose set-up takes
  // the starting volumes from where the knobs stand.
  shell_ = &shell;
  setUpSlider(music_);
  setUpSlider(effects_);
  // The picture's fit, for this run.
  if (Clip* fit = clip().child("fitBtn")) {
    fit->setButtonMode(true);
    fit->gotoAndStop(ancestor<AppRoot>().keepShape() ? 2 : 1);
    handle(*fit, EventType::Tap, "fitFunc", [this](Event&) {
      AppRoot& root = ancestor<AppRoot>();
      root.setKeepShape(!root.keepShape());
      if (Clip* f = clip().child("fitBtn")) f->gotoAndStop(root.keepShape() ? 2 : 1);
    });
  }
}

void VolumePanel::setUpSlider(const Slider& s) {
  Clip* track = get(s.track);
  Clip* knob = track ? track->need("slider_mc") : nullptr;
  if (!knob) return;
  *s.trackBounds = track->bounds(track);
  *s.widthPos = s.trackBounds->w - knob->width();
  *s.bounds = Rect{0, s.trackBounds->y, std::max(0.0, *s.widthPos), 0};
  setVolume(s);
  knob->setButtonMode(true);
  knob->setMouseChildren(false);
  const std::string drag = s.music ? "dragSlider" : "dragSlider1";
  handle(*knob, EventType::PointerDown, drag, [this, s](Event&) { dragSlider(s); });
  const std::string stop = s.music ? "stopSlider" : "stopSlider1";
  listen(EventType::PointerUp, stop, [this, s](Event&) { stopSlider(s); });
}

void VolumePanel::dragSlider(const Slider& s) {
  Clip* knob = clip().find(std::string(s.track) + ".slider_mc");
  if (!knob) return;
  knob->startDrag(*s.bounds);
  listen(EventType::EnterFrame, s.music ? "setVolume" : "setVolume1",
         [this, s](Event&) { setVolume(s); });
}

void VolumePanel::stopSlider(const Slider& s) {
  // Both sliders listen for the release, but the per-frame listener exists only for one being
  // dragged, so the other stops here.
  if (!listening(EventType::EnterFrame, s.music ? "setVolume" : "setVolume1")) return;
  if (Clip* knob = clip().find(std::string(s.track) + ".slider_mc")) knob->stopDrag();
  unlisten(EventType::EnterFrame, s.music ? "setVolume" : "setVolume1");
  // Picks up any movement since the last per-frame reading.
  setVolume(s);
}

void VolumePanel::setVolume(const Slider& s) {
  Clip* knob = clip().find(std::string(s.track) + ".slider_mc");
  if (!knob || !shell_) return;
  // With a usable width of 200 a knob at x = 50 gives 0.25; a track no wider than its knob gives 0
  // instead of dividing by zero.
  double v = *s.widthPos > 0 ? std::clamp(knob->x() / *s.widthPos, 0.0, 1.0) : 0.0;
  if (s.music) {
    shell_->soundVolume = v;
    shell_->setCurVolume();
  } else {
    shell_->svol = v;
    shell_->setCurVolume1();
  }
  if (Clip* txt = knob->child("txt"); txt && txt->text()) txt->text()->setText(label(v));
}

}  // namespace he
