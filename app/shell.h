// The game shell `gameAll` (symbol `jkl_3`): the screens (start, instructions, intro, game,
// congratulations), the exit dialog, the hardware keys, deactivation and activation, the replay,
// and the flags through which the room scene and the panels hold the game. It also owns the music
// and effects.
#pragma once

#include "platform/behaviour.h"

namespace he {

class AppRoot;

class GameShell final : public Behaviour {
 public:
  explicit GameShell(Clip& c);

  bool Pause = false;        // the game is held: no swipes, no clock
  bool gameDisable = false;  // a panel is open over the game
  int backButOpt = 0;        // 1 after the back key opened the exit dialog
  bool walkLoaded = false;   // the walkthrough player is ready

  // Audio.
  std::string Bg = "bg";     // the music track
  Playback sc = 0;           // the music playback started last
  double soundVolume = 0.5;  // music volume
  Playback scm = 0;          // the effect playback started last
  double svol = 0.5;         // effect volume

  void gamepfun();
  void cfun();
  void reset();
  // The game has ended (the scene's finish): what its panels and menus set is let go.
  void gameEnded();
  void muteFun();
  void pauseSoundStop();
  void pauseSoundPlay();
  void playSound(const std::string& id);
  void startMusic();
  void exitApp();
  void setCurVolume();   // the music playback follows soundVolume
  void setCurVolume1();  // the latest effect follows svol

  AppRoot& root() const;
  Clip* bLoader() const { return clip().child("bLoader"); }

 private:
  void setUp();
  void arm(const char* name, void (GameShell::*fn)(), EventType on = EventType::Tap);
  void CheckKeypress(Event& e);
  void sndOff();
  void sndOn();
  void soundClsFun();
  void playbtnfn() { clip().gotoAndStop("how"); }
  void insbtnfn() { clip().gotoAndStop("ins"); }
  void backFun() { clip().gotoAndStop("start"); }
  void skipFunc() { clip().gotoAndStop("game"); }
  void wmcfun();
  void QuitFunc() { gamepfun(); }
  void logoFunc();
  void againFunc();
  void conFunc() { cfun(); }
};

}  // namespace he
