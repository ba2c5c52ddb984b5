// Internal to the hosts: the real walkthrough player, libmpv drawing through its software
// renderer into an SDL texture that the host lays over the stage where the panel placed it.
// libmpv is opened by its soname on the first load, not at start-up; without it no player comes
// up (the panel then never becomes ready), with one line on stderr.
#pragma once

#include <SDL_rect.h>

#include <functional>
#include <memory>
#include <optional>

#include "../services.h"

struct SDL_Renderer;
struct SDL_Texture;
struct mpv_handle;
struct mpv_render_context;

namespace he {

class MpvVideoPlayer : public VideoPlayer {
 public:
  // From the host's main loop, once a frame: delivers the player's notices (never from inside a
  // call of the game).
  virtual void poll() = 0;
  // Real time in ms until poll() has something to do that no wake-up announces (a notice to
  // deliver, a button press due); nullopt: nothing.
  virtual std::optional<double> msUntilWork() const = 0;
  // The player shows and has a picture the target does not hold yet.
  virtual bool newFrame() const = 0;
  // Paints the player over the stage just drawn on `r`, where it was placed; returns where it
  // painted (w = 0: nowhere). Its picture stays in a texture of its own between frames.
  virtual SDL_Rect paint(SDL_Renderer* r) = 0;
  // Where the player shows now (w = 0: it does not).
  virtual SDL_Rect area() const = 0;
  // Lets go of the texture it paints with. The host calls it before it destroys the renderer the
  // player last painted on (which takes its textures with it); the next paint makes a new one.
  virtual void dropTexture() = 0;
  // Waits up to `ms` of real time for the player to settle (its code up, its file loaded, a frame
  // decoded), delivering its notices meanwhile: a stepped clock takes no real time, and a shot
  // then shows what a person would see.
  virtual void settle(int ms) = 0;
};

// A player's libmpv parts: none (h null) when it could not be made.
struct MpvMade {
  mpv_handle* h = nullptr;
  mpv_render_context* ctx = nullptr;
};
// What libmpv's threads call on the player: an event waits, a picture should be drawn.
struct MpvWake {
  void (*event)(void*);
  void (*picture)(void*);
  void* owner;
};
// What makes those parts (on a thread of the player's, `wake` set up on them) and lets go of
// them: libmpv's own, or a test's stand-in that counts and holds its calls.
struct MpvParts {
  std::function<MpvMade(bool audio, const MpvWake& wake)> make;
  std::function<void(MpvMade)> letGo;
};
MpvParts libmpvParts();

// `audio`: play the sound track through the system (else no audio output at all).
std::unique_ptr<MpvVideoPlayer> makeMpvVideoPlayer(bool audio, MpvParts parts = libmpvParts());

}  // namespace he
