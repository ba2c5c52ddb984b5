// The SDL host: a resizable window, mouse and touch mapped to the stage, the back, menu and
// search keys, focus and minimising as deactivation, real sound and network.
#include <SDL.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../svg.h"
#include "../text_field.h"
#include "../touch.h"
#include "../wake.h"
#include "catch_up.h"
#include "sdl_input.h"
#include "stepped.h"

namespace he {

Key pressedKey(const SDL_KeyboardEvent& k) {
  if (k.repeat) return Key::None;
  // A phone's back button or gesture, as the system's key map names it or not.
  if (k.keysym.scancode == SDL_SCANCODE_AC_BACK) return Key::Back;
  switch (k.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Back;
    case SDLK_MENU:
    case SDLK_APPLICATION:
      return Key::Menu;
    case SDLK_AC_SEARCH:
    case SDLK_FIND:
      return Key::Search;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    default:
      return Key::None;
  }
}

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
}

bool phoneScreen(const std::string& videoDriver) {
  if (videoDriver != "wayland") return false;
  for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
    if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
  return false;
}

bool hasGpu() {
  // A GPU that Linux drivers can render with has a DRI render node.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

namespace {

// The mouse instance and the touch device of the events a script makes (`mousedrag`, `touch`),
// to tell them from real ones.
constexpr Uint32 kDriverMouse = 0x44524956;
constexpr SDL_TouchID kDriverTouch = 0x44524956;

bool fromDriver(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.which == kDriverMouse;
    case SDL_MOUSEMOTION:
      return e.motion.which == kDriverMouse;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      return e.tfinger.touchId == kDriverTouch;
    default:
      return false;
  }
}

class Window {
 public:
  // SDL starts taking text at once; the window takes it only while a field has the focus.
  Window(Session& s, SDL_Window* w, SDL_Renderer* r) : s_(s), win_(w), sdl_(r) {
    SDL_StopTextInput();
  }

  // Window pixels (HiDPI aware) are stage pixels.
  // A stage point in window coordinates (the other way round).
  Point toWindow(double sx, double sy) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(win_, &ww, &wh);
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    return {ow ? sx * ww / ow : sx, oh ? sy * wh / oh : sy};
  }

  // A rectangle of the stage in window coordinates, rounded out.
  SDL_Rect rectOf(const Rect& r) const {
    Point a = toWindow(r.x, r.y), b = toWindow(r.x + r.w, r.y + r.h);
    int x = static_cast<int>(std::floor(a.x)), y = static_cast<int>(std::floor(a.y));
    return {x, y, static_cast<int>(std::ceil(b.x)) - x, static_cast<int>(std::ceil(b.y)) - y};
  }

  Point toStage(int wx, int wy) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(win_, &ww, &wh);
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    return {ww ? wx * double(ow) / ww : wx, wh ? wy * double(oh) / wh : wy};
  }

  void fitStage() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    if (ow > 0 && oh > 0 && (ow != s_.stage->width() || oh != s_.stage->height()))
      s_.stage->resize(ow, oh);
    s_.stage->markDirty();
  }

  void setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    s_.stage->setActive(on);
  }

  // Handles one event; returns false when the window was closed.
  bool handle(const SDL_Event& e, bool scripted) {
    Stage& st = *s_.stage;
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_RENDER_TARGETS_RESET:  // the canvas holds nothing now
        st.markDirty();
        lost_ = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            fitStage();
            lost_ = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
            st.markDirty();
            lost_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            if (!scripted) setActive(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            if (!scripted) setActive(true);
            break;
          default:
            break;
        }
        break;
      default:
        // A script's window takes no input but the mouse events the script itself makes.
        if (!scripted || fromDriver(e)) input(e);
        break;
    }
    return true;
  }

  // While an input field has the focus the platform takes text: on a touch screen that raises
  // its on-screen keyboard, told where the field is so that it keeps it in view.
  void followFocus() {
    Clip* field = s_.stage->focus();
    if (field) {
      SDL_Rect at = rectOf(field->bounds(nullptr));
      if (at.x != textRect_.x || at.y != textRect_.y || at.w != textRect_.w ||
          at.h != textRect_.h) {
        textRect_ = at;
        SDL_SetTextInputRect(&textRect_);
      }
    }
    if ((field != nullptr) != textInput_) {
      textInput_ = field != nullptr;
      if (textInput_)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
  }

  // The mouse is held on to while its button is down, so that a release outside the window still
  // arrives. Asked once the frame that answers the press or release is on screen: on X11 each
  // change is a round trip that waits for the display server (a millisecond or more while it is
  // busy), which the tap's frame would wait for.
  void holdMouse() {
    if (holdMouse_ == mouseHeld_) return;
    mouseHeld_ = holdMouse_;
    SDL_CaptureMouse(mouseHeld_ ? SDL_TRUE : SDL_FALSE);
  }

  // Whether the window's picture was lost (exposed, resized) since the last call: the next
  // frame is drawn even if it shows what the last one showed.
  bool takeLost() { return std::exchange(lost_, false); }
  // The touch screen's fingers as this window has mapped them.
  const Fingers& fingers() const { return fingers_; }
  // A minimised or hidden window draws nothing.
  bool shown() const {
    return !(SDL_GetWindowFlags(win_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
  }

 private:
  void input(const SDL_Event& e) {
    Stage& st = *s_.stage;
    // A press may well be answered by an effect: a closed audio device opens ahead of it.
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN || e.type == SDL_KEYDOWN)
      mixerSoundSoon(*s_.sound);
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          Point p = toStage(e.button.x, e.button.y);
          holdMouse_ = true;
          st.pointerDown(p.x, p.y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          holdMouse_ = false;
          Point p = toStage(e.button.x, e.button.y);
          st.pointerUp(p.x, p.y);
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
          Point p = toStage(e.motion.x, e.motion.y);
          st.pointerMove(p.x, p.y);
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        TouchPhase phase = e.type == SDL_FINGERDOWN     ? TouchPhase::Down
                           : e.type == SDL_FINGERMOTION ? TouchPhase::Move
                                                        : TouchPhase::Up;
        if (fingers_.apply(st, phase, e.tfinger.fingerId, e.tfinger.x * st.width(),
                           e.tfinger.y * st.height()))
          backAction(st, *s_.lifecycle);
        break;
      }
      case SDL_KEYDOWN: {
        Key k = pressedKey(e.key);
        if (k == Key::Back)
          backAction(st, *s_.lifecycle);
        else if (k != Key::None)
          st.keyDown(k);
        break;
      }
      case SDL_TEXTINPUT:
        st.textInput(e.text.text);
        break;
      default:
        break;
    }
  }

  Session& s_;
  SDL_Window* win_;
  SDL_Renderer* sdl_;
  Fingers fingers_;
  bool active_ = true;
  bool lost_ = true;
  bool holdMouse_ = false, mouseHeld_ = false;
  bool textInput_ = false;
  SDL_Rect textRect_{0, 0, 0, 0};
};

// How a window's renderer keeps its picture from one present to the next. SDL's software
// renderer draws straight into the window's own surface, which keeps its pixels: a frame
// repaints and presents only what changed. Any other renderer presents a back buffer that holds
// nothing afterwards: frames are painted into the renderer's canvas, which keeps them, and the
// canvas is copied whole to the back buffer (without render targets, frames are painted whole).
void keepPictures(Renderer& renderer, SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
    renderer.setTargetKeeps(true);
  else
    renderer.setKeepCanvas(true);
}

// Draws a window's frames and presents them: the stage when asked (and its picture changed),
// the walkthrough player's picture over it, and on a window surface only the parts that
// changed. The played loop and a script's window both show their frames through it.
class WindowPresenter {
 public:
  WindowPresenter(Session& s, SDL_Window* w, SDL_Renderer* r, Renderer& renderer)
      : s_(s), win_(w), sdl_(r), renderer_(renderer) {
    keepPictures(renderer_, r);
    renderer_.setPrefetchAfterPresent(true);
  }
  // Once what show() presented is on screen: the workers are asked for the next views' pictures.
  void afterPresent() { renderer_.afterPresent(*s_.stage); }

  // Shows what changed: the stage if `stage`, the player's new picture if `video`. Returns the
  // pixels presented (0: nothing was).
  std::uint64_t show(bool stage, bool video) {
    bool drew = stage && renderer_.render(*s_.stage);
    bool copied = false;
    if (video && !drew && !renderer_.targetKeeps()) {
      // A back buffer holds nothing after a present: the kept stage goes under the new picture.
      copied = renderer_.showKept();
      if (!copied) {
        renderer_.invalidate();
        drew = renderer_.render(*s_.stage);
      }
    }
    // Whether the target's whole picture was laid anew (the player goes over it wherever it shows).
    bool whole = copied || (drew && (!renderer_.partial() || !renderer_.targetKeeps()));
    std::vector<SDL_Rect> parts;
    if (drew && !whole)
      for (const PixelRect& d : renderer_.damage()) parts.push_back({d.x, d.y, d.w, d.h});
    if (s_.player) {
      SDL_Rect at = s_.player->area();
      bool under = std::any_of(parts.begin(), parts.end(),
                               [&](const SDL_Rect& p) { return SDL_HasIntersection(&p, &at); });
      if (whole || video || under) {
        SDL_Rect painted = s_.player->paint(sdl_);
        if (painted.w > 0 && !whole) parts.push_back(painted);
      }
    }
    if (!whole && parts.empty()) return 0;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    std::uint64_t px = 0;
    if (whole) {
      SDL_RenderPresent(sdl_);
      px = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    } else {
      SDL_RenderFlush(sdl_);
      SDL_UpdateWindowSurfaceRects(win_, parts.data(), static_cast<int>(parts.size()));
      for (const SDL_Rect& p : parts)
        px += static_cast<std::uint64_t>(p.w) * static_cast<std::uint64_t>(p.h);
    }
    presentedPixels_ += px;
    ++presents_;
    return px;
  }

  // With HE_LOOP_STATS set, at the end: how the window kept its picture, its wake-ups, frames,
  // presents, and the pixels it presented and painted.
  void stats(std::uint64_t wakeUps) const {
    if (!std::getenv("HE_LOOP_STATS")) return;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl_, &info);
    const char* keeps = renderer_.targetKeeps()   ? "window surface"
                        : renderer_.keepsCanvas() ? "canvas"
                                                  : "whole frames";
    std::fprintf(stderr,
                 "loop: %llu wake-ups, %llu frames drawn, %llu presents, %llu px presented, "
                 "%llu px painted, %llu pictures laid by the game and %llu by SDL; renderer %s, "
                 "pictures kept in the %s\n",
                 static_cast<unsigned long long>(wakeUps),
                 static_cast<unsigned long long>(renderer_.renders()),
                 static_cast<unsigned long long>(presents_),
                 static_cast<unsigned long long>(presentedPixels_),
                 static_cast<unsigned long long>(renderer_.paintedPixels()),
                 static_cast<unsigned long long>(renderer_.picturesLaid()),
                 static_cast<unsigned long long>(renderer_.picturesBySdl()),
                 info.name ? info.name : "?", keeps);
  }

 private:
  Session& s_;
  SDL_Window* win_;
  SDL_Renderer* sdl_;
  Renderer& renderer_;
  std::uint64_t presents_ = 0, presentedPixels_ = 0;
};

// A script run in a real window: the script steps the clock; each frame is shown.
class WindowTarget final : public SteppedTarget {
 public:
  WindowTarget(Session& s, SDL_Window* w, SDL_Renderer* r, Window& win)
      : SteppedTarget(s, r), win_(w), window_(win), presenter_(s, w, r, renderer_) {}
  ~WindowTarget() override { presenter_.stats(0); }
  void resize(int w, int h) override {
    SDL_SetWindowSize(win_, w, h);
    window_.fitStage();
  }
  void afterCommand() override { frameDone(); }

  // The window system's own mouse events, put in the window's queue and handled from there.
  void mouse(Mouse what, double x, double y) override {
    Point w = window_.toWindow(x, y);
    SDL_Event e{};
    int wx = static_cast<int>(std::lround(w.x)), wy = static_cast<int>(std::lround(w.y));
    if (what == Mouse::Move || what == Mouse::Down) {
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = SDL_GetWindowID(win_);
      e.motion.which = kDriverMouse;
      e.motion.state = what == Mouse::Move ? SDL_BUTTON_LMASK : 0;
      e.motion.x = wx;
      e.motion.y = wy;
      SDL_PushEvent(&e);
    }
    if (what != Mouse::Move) {
      e = SDL_Event{};
      e.type = what == Mouse::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = SDL_GetWindowID(win_);
      e.button.which = kDriverMouse;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = what == Mouse::Down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = wx;
      e.button.y = wy;
      SDL_PushEvent(&e);
    }
    frameDone();
  }

  // A touch screen's own finger events, put in the window's queue like the mouse's.
  void touch(TouchPhase what, int finger, double x, double y) override {
    SDL_Event e{};
    e.type = what == TouchPhase::Down   ? SDL_FINGERDOWN
             : what == TouchPhase::Move ? SDL_FINGERMOTION
                                        : SDL_FINGERUP;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = kDriverTouch;
    e.tfinger.fingerId = finger;
    Stage& st = *s_.stage;
    e.tfinger.x = static_cast<float>(x / st.width());
    e.tfinger.y = static_cast<float>(y / st.height());
    e.tfinger.pressure = what == TouchPhase::Up ? 0.0f : 1.0f;
    e.tfinger.windowID = SDL_GetWindowID(win_);
    SDL_PushEvent(&e);
    frameDone();
  }
  const Fingers& fingers() override { return window_.fingers(); }
  bool textInputShown() override { return SDL_IsTextInputActive(); }

 protected:
  void frameDone() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) window_.handle(e, true);
    window_.followFocus();
    if (window_.takeLost()) renderer_.invalidate();
    bool video = s_.player && s_.player->newFrame();
    if ((s_.stage->needsRender() || video) && window_.shown()) {
      presenter_.show(s_.stage->needsRender(), video);
      presenter_.afterPresent();
      s_.stage->markDrawn();
    } else {
      renderer_.absorbPrepared();
    }
    window_.holdMouse();
  }

 private:
  SDL_Window* win_;
  Window& window_;
  WindowPresenter presenter_;
};

// The played window's loop. It sleeps until the game's next due moment (a timer, a tween, a
// timeline's next frame), the next input, or work ending on another thread (wakeMainLoop): a
// still screen costs no wake-ups. Waking, it first moves the clock to the present (the ticks that
// came due run, in order), then applies the input; a press, release, key or text is drawn at
// once, pointer motion at the display's pace, what the ticks changed after them.
class PlayedLoop {
 public:
  PlayedLoop(Session& s, Window& window, Renderer& renderer, WindowPresenter& presenter)
      : s_(s), life_(*s.lifecycle), window_(window), renderer_(renderer), presenter_(presenter) {
    if (const char* path = std::getenv("HE_PRESENT_LOG"); path && *path)
      presentLog_ = openLog(path);
    wakeType_ = SDL_RegisterEvents(1);
    if (wakeType_ != static_cast<Uint32>(-1)) setMainLoopWaker(&PlayedLoop::wake);
    last_ = SDL_GetTicks64();
    drawnTick_ = s_.stage->ticks();
    renderer_.setHostAbsorbs(true);
    renderer_.setWaitForPictures(false);
  }
  ~PlayedLoop() {
    setMainLoopWaker(nullptr);
    if (presentLog_) std::fclose(presentLog_);
    presenter_.stats(wakeUps_);
  }
  PlayedLoop(const PlayedLoop&) = delete;
  PlayedLoop& operator=(const PlayedLoop&) = delete;

  void run() {
    while (!life_.exited) {
      SDL_Event e;
      bool got = wait(e);
      ++wakeUps_;
      wokeAt_ = monotonicMicros();
      catchUp();
      if (got) takeEvents(e);
      s_.http->poll();
      if (s_.player) s_.player->poll();
      window_.followFocus();
      draw();
    }
  }

 private:
  // From any thread: one wake-up event at a time in the queue.
  static void wake() {
    if (wakePending_.exchange(true)) return;
    SDL_Event e{};
    e.type = wakeType_;
    if (SDL_PushEvent(&e) != 1) wakePending_ = false;
  }

  // Real milliseconds until something is due; -1: nothing is.
  // What was due then is kept for the catch-up after the wait.
  int timeout() {
    std::optional<double> due = dueAtSleep_ = s_.stage->msUntilDue();
    double since =
        static_cast<double>(SDL_GetTicks64() - last_);  // real time the clock has not yet moved by
    std::optional<double> wait;
    auto sooner = [&](std::optional<double> ms) {
      if (ms && (!wait || *ms < *wait)) wait = std::max(0.0, *ms);
    };
    if (due) sooner(*due - since);
    if (s_.player) sooner(s_.player->msUntilWork());
    if (motionDrawAt_)
      sooner(static_cast<double>(motionDrawAt_) - static_cast<double>(SDL_GetTicks64()));
    // A hidden window draws nothing: only the clock and input wake it.
    if (window_.shown()) {
      if (s_.stage->needsRender() && s_.stage->ticks() != drawnTick_) sooner(0.0);
      if (absorbing_) sooner(0.0);
      // A finished picture wakes it sooner.
      if (renderer_.holding() || renderer_.stretched()) sooner(kHeldRetryMs);
    }
    if (!wait) return -1;
    return static_cast<int>(std::min(std::ceil(*wait), 1e6));
  }

  bool wait(SDL_Event& e) {
    int ms = timeout();
    if (ms == 0) return SDL_PollEvent(&e) != 0;
    return SDL_WaitEventTimeout(&e, ms) != 0;
  }

  // Moves the clock to the present: the ticks that came due while the loop slept run now. A long
  // stall (a dragged window, a suspended laptop) does not replay seconds of frames.
  void catchUp() {
    Uint64 now = SDL_GetTicks64();
    s_.stage->advance(clockCatchUp(static_cast<double>(now - last_), dueAtSleep_));
    last_ = now;
  }

  void takeEvents(SDL_Event& e) {
    do {
      if (e.type == wakeType_) {
        wakePending_ = false;
        continue;
      }
      if (e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERUP) releasedAt_ = monotonicMicros();
      if (isPress(e))
        pressed_ = true;
      else if (e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION)
        moved_ = true;
      if (!window_.handle(e, false)) life_.exit(0);
    } while (!life_.exited && SDL_PollEvent(&e));
  }

  static bool isPress(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_KEYDOWN:
      case SDL_TEXTINPUT:
        return true;
      default:
        return false;
    }
  }

  // Whether the input since the last draw asks for one now: a press at once, pointer motion at
  // most once a display refresh (motion comes far faster than frames; the rest waits for the
  // refresh's moment, which timeout() wakes for).
  bool inputDue(bool pressed, bool moved, Uint64 now, std::uint64_t tick) {
    bool due = pressed;
    if (moved && !pressed && tick == drawnTick_ && s_.stage->needsRender()) {
      Uint64 at = lastDraw_ + kRefreshMs;
      if (now < at)
        motionDrawAt_ = motionDrawAt_ ? std::min(motionDrawAt_, at) : at;
      else
        due = true;
    }
    if (motionDrawAt_ && now >= motionDrawAt_) {
      motionDrawAt_ = 0;
      due = true;
    }
    return due;
  }

  // Draws when something visible changed: at once after a press, after the ticks that ran, and
  // for pointer motion at the display's pace. A frame held back for its pictures, or shown with
  // previews of some, is tried again at each wake-up (a finished picture wakes the loop).
  void draw() {
    if (window_.takeLost()) renderer_.invalidate();
    bool pressed = std::exchange(pressed_, false);
    bool moved = std::exchange(moved_, false);
    if (!window_.shown()) return;
    Uint64 now = SDL_GetTicks64();
    std::uint64_t tick = s_.stage->ticks();
    bool input = inputDue(pressed, moved, now, tick);
    bool video = s_.player && s_.player->newFrame();
    const bool waits = renderer_.holding() || renderer_.stretched();
    bool stage = (s_.stage->needsRender() || renderer_.stretched()) &&
                 (tick != drawnTick_ || input || waits);
    if (stage) {
      drawnTick_ = tick;
      lastDraw_ = now;
      motionDrawAt_ = 0;
    }
    if (stage || video) {
      std::uint64_t px = presenter_.show(stage, video);
      if (stage && !renderer_.holding()) {
        s_.stage->markDrawn();
        answered_ = releasedAt_;
        if (!renderer_.stretched()) answeredSharp_ = releasedAt_;
      }
      if (px) logPresent(px, video);
      presenter_.afterPresent();
    }
    window_.holdMouse();
    absorb();
  }

  // Turns pictures the workers finished into textures once the frame is on screen: one at a
  // time, for a few milliseconds, and none while input waits (a press that came meanwhile is
  // answered first); the next wake-up goes on while more wait.
  void absorb() {
    std::uint64_t start = monotonicMicros();
    do absorbing_ = renderer_.absorbPrepared(1);
    while (absorbing_ && monotonicMicros() - start < kAbsorbMicros && !inputWaits());
  }
  static bool inputWaits() {
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);  // keys, text, mouse, touch
  }

  // For benchmarks (HE_PRESENT_LOG): when each present ended (CLOCK_MONOTONIC), how long the
  // frame's work took since the loop woke, the pixels presented, whether a new video picture
  // was in it, and when the last pointer release the stage's picture on screen answers was taken
  // (0: none yet). A frame held back for its pictures is not that picture (a video frame over it
  // keeps the old release), so the first present that answers a tap's release shows what the tap
  // led to, complete, some pictures perhaps stretched from their previews; the last column is
  // the release the stage's picture answers with every picture sharp.
  void logPresent(std::uint64_t px, bool video) {
    if (!presentLog_) return;
    std::uint64_t t = monotonicMicros();
    std::fprintf(presentLog_, "%llu %llu %llu %d %llu %llu\n", static_cast<unsigned long long>(t),
                 static_cast<unsigned long long>(t - wokeAt_), static_cast<unsigned long long>(px),
                 video ? 1 : 0, static_cast<unsigned long long>(answered_),
                 static_cast<unsigned long long>(answeredSharp_));
    std::fflush(presentLog_);
  }

  // Each line goes to the end of the file as it is then: a reader that empties the file while the
  // game runs (the bench, between its rows) finds the next line at its start.
  static std::FILE* openLog(const char* path) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    std::FILE* f = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!f && fd >= 0) ::close(fd);
    return f;
  }

  static std::uint64_t monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
  }

  static constexpr Uint64 kRefreshMs = 16;
  static constexpr std::uint64_t kAbsorbMicros = 4000;
  static constexpr double kHeldRetryMs = 50;
  static inline Uint32 wakeType_ = static_cast<Uint32>(-1);
  static inline std::atomic<bool> wakePending_{false};

  Session& s_;
  HostLifecycle& life_;
  Window& window_;
  Renderer& renderer_;
  WindowPresenter& presenter_;
  Uint64 last_ = 0;  // the real time the game clock was last moved to
  std::optional<double>
      dueAtSleep_;  // what was due, in ms of the clock, when the loop went to wait
  Uint64 lastDraw_ = 0;
  Uint64 motionDrawAt_ = 0;  // motion waits to be drawn until then (0: none waits)
  std::uint64_t drawnTick_ = 0;
  std::uint64_t wakeUps_ = 0;
  std::uint64_t wokeAt_ = 0;
  std::uint64_t releasedAt_ = 0;     // when the last pointer release was taken (HE_PRESENT_LOG)
  std::uint64_t answered_ = 0;       // the release the stage's picture on screen answers
  std::uint64_t answeredSharp_ = 0;  // the same, with no picture shown from its preview
  std::FILE* presentLog_ = nullptr;
  bool pressed_ = false, moved_ = false;
  bool absorbing_ = false;  // finished pictures wait to become textures
};

// What the window host holds of SDL, let go when the run ends, in the reverse of the order it
// was taken: the window's renderer, the window, SDL itself. (What the game made of it — the
// session, the stage's renderer — is declared after it and so goes first.)
struct SdlParts {
  SdlParts() = default;
  SdlParts(const SdlParts&) = delete;
  SdlParts& operator=(const SdlParts&) = delete;
  ~SdlParts() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
};

void setHostHints() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // The window holds the mouse itself while its button is down, once the press's frame is on
  // screen (Window::holdMouse): SDL's own hold comes at the press and the release, each a
  // round trip to the display server on X11, on the way to the tap's frame.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // The stage is laid out for a landscape screen: a phone that rotates keeps it landscape, either
  // way up.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
}

// Starts SDL's video; the display's driver, or "" when there is no display to open a window on
// (said on stderr). SDL falls back to an invisible offscreen "display" when there is none; that
// is no window.
std::string openDisplay() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  bool ok;
  {
    QuietStderr quiet;  // Wayland's and X11's own complaints when there is no display
    ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }
  std::string driver = ok && SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (ok && (asked || (driver != "offscreen" && driver != "dummy"))) return driver;
  std::fprintf(stderr,
               "house-escape: no display to open a window on (%s); use --headless --script FILE\n",
               ok ? "no X11 or Wayland display found" : SDL_GetError());
  return "";
}

SDL_Window* openWindow(const HostOptions& opts, const Library& lib, const std::string& driver) {
  int w = opts.width > 0 ? opts.width : static_cast<int>(lib.stage().width);
  int h = opts.height > 0 ? opts.height : static_cast<int>(lib.stage().height);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  SDL_Rect screen;
  const bool fullscreen =
      opts.fullscreen || (!opts.windowed && opts.width == 0 && phoneScreen(driver));
  if (fullscreen && SDL_GetDisplayBounds(0, &screen) == 0) {
    // Made the size of the screen, at its corner, as well as asked to be fullscreen: without a
    // window manager to honour the request, the window still covers the screen, and what SDL
    // reports as its size is what it is.
    x = screen.x;
    y = screen.y;
    w = screen.w;
    h = screen.h;
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
  }
  SDL_Window* win = SDL_CreateWindow("House Escape", x, y, w, h, flags);
  if (!win)
    std::fprintf(stderr, "house-escape: cannot open a window: %s\n", SDL_GetError());
  else
    SDL_SetWindowMinimumSize(win, 160, 96);
  return win;
}

void setWindowIcon(SDL_Window* win, const Library& lib) {
  const auto& icon = lib.stage().icon;
  if (!icon) return;
  Raster px = icon->rasterisePixels(64, 64);
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.rgba.data(), px.width, px.height, 32,
                                                          px.width * 4, SDL_PIXELFORMAT_ABGR8888)) {
    SDL_SetWindowIcon(win, s);
    SDL_FreeSurface(s);
  }
}

SDL_Renderer* openRenderer(SDL_Window* win, bool gpu) {
  SDL_Renderer* r =
      gpu ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
          : nullptr;
  if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) std::fprintf(stderr, "house-escape: cannot draw in the window: %s\n", SDL_GetError());
  return r;
}

// The stage sized to the window's drawing area before there is a renderer to ask (which
// Window::fitStage asks once there is one).
void fitToWindow(Stage& stage, SDL_Window* win) {
  int w = 0, h = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  SDL_GetWindowSizeInPixels(win, &w, &h);
#else
  SDL_GetWindowSize(win, &w, &h);
#endif
  if (w > 0 && h > 0 && (w != stage.width() || h != stage.height())) stage.resize(w, h);
}

int runScripted(const HostOptions& opts, Session& s, SdlParts& sdl, Window& window) {
  setWindowIcon(sdl.window, *s.library);
  WindowTarget target(s, sdl.window, sdl.renderer, window);
  // A script starts once the first display frame has run.
  target.step(s.stage->frameMs());
  return runScriptOnPack(opts.script, target, *s.library);
}

int runPlayed(Session& s, SdlParts& sdl, Window& window, Renderer& renderer) {
  renderer.attach(sdl.renderer);
  WindowPresenter presenter(s, sdl.window, sdl.renderer, renderer);
  presenter.show(true, false);
  s.stage->markDrawn();
  renderer.keepStartPictures();  // for the next start, when it had to draw them
  if (exitAtFirstFrame()) leaveAtFirstFrame(s);
  // librsvg's checks of the pack end while the start screen shows; a broken pack ends the run.
  try {
    s.library->finishChecks();
  } catch (const ContentError& e) {
    std::fprintf(stderr, "house-escape: broken content: %s\n", e.what());
    s.lifecycle->exit(2);
  }
  // What the first frame did not need: the window's icon, and the audio device.
  setWindowIcon(sdl.window, *s.library);
  openMixerDevice(*s.sound);
  PlayedLoop loop(s, window, renderer, presenter);
  loop.run();
  return s.lifecycle->exitCode;
}

// The pack loads while SDL opens the display. Opening it may fork (D-Bus starting a session bus
// when there is none); glibc's allocator is safe in a child forked while another thread
// allocates, AddressSanitizer's is not, so a sanitized build loads the pack after. What is broken
// in the pack is told after the display has opened, which keeps stderr quiet meanwhile.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLoadBesideDisplay = false;
#else
constexpr bool kLoadBesideDisplay = true;
#endif

}  // namespace

int runSdlHost(const HostOptions& opts, const GameBinding& game) {
  setHostHints();
  // Without a GPU, OpenGL is itself drawn in software (Mesa's llvmpipe): SDL's own software
  // renderer then draws the same pictures straight into the window (X11 shared memory), starts
  // in half the time, and keeps no second copy of every picture in the GL driver. SDL's own
  // SDL_RENDER_DRIVER setting, when given, decides instead.
  const bool gpu = SDL_getenv("SDL_RENDER_DRIVER") || hasGpu();
  SdlParts sdl;
  // (A scripted window records its sounds and addresses instead of playing and opening them.)
  const bool real = opts.script.empty();
  std::string broken;
  std::future<std::unique_ptr<Session>> loading;  // waited for, if need be, as the run ends
  if (kLoadBesideDisplay)
    loading = std::async(std::launch::async, [&] {
      auto s = makeSession(opts, game, real, broken);
      SDL_TLSCleanup();  // SDL's per-thread state, for a thread SDL did not start
      return s;
    });
  std::string driver = openDisplay();
  if (driver.empty()) return 3;
  // X11 gives the software renderer the window's own memory. A Wayland window has none: SDL
  // shows the software renderer's picture through a texture of its own, drawn with OpenGL.
  if (!gpu && driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::optional<Renderer> played;  // declared before the session: let go after it
  auto session = loading.valid() ? loading.get() : makeSession(opts, game, real, broken);
  if (!session) {
    std::fprintf(stderr, "house-escape: broken content: %s\n", broken.c_str());
    return 2;
  }
  sdl.window = openWindow(opts, *session->library, driver);
  if (!sdl.window) return 3;
  // The first frame is prepared (and its kept pictures looked up) at the size the window shows
  // it: a fullscreen window is the screen's size, not the one asked for.
  fitToWindow(*session->stage, sdl.window);
  session->stage->start();
  // Played, the first display frame runs at once (frame 1 of the shell is empty; the first frame
  // shown holds the start screen), and its pictures are drawn on worker threads while the
  // window's renderer is made.
  if (real) {
    session->stage->advance(session->stage->frameMs());
    played.emplace(nullptr);
    played->useStartPictures(session->startPictures());
    played->prepare(*session->stage);
  }
  sdl.renderer = openRenderer(sdl.window, gpu);
  if (!sdl.renderer) return 3;
  Window window(*session, sdl.window, sdl.renderer);
  window.fitStage();
  return real ? runPlayed(*session, sdl, window, *played)
              : runScripted(opts, *session, sdl, window);
}

}  // namespace he
