// Sound through SDL2_mixer: every playback on a channel of its own, so that each has its volume.
//
// The audio device opens and closes on a thread of its own, the device thread, and the game's
// thread never waits for either. It opens off the way to the first frame: the host asks for it
// (openMixerDevice) once its window is up, and opening it (or failing to, on a machine without
// sound, which costs SDL a tenth of a second) runs beside the game. Until it is open, playbacks
// are remembered; when it opens, the sounds are decoded for it and the remembered playbacks that
// still play begin. It closes when a stop leaves nothing playing, or once nothing has played for
// a while (an effect that ended by itself), so that no audio thread wakes to mix silence on a
// still screen; a press opens it again ahead of the effect that may answer it
// (mixerSoundSoon), as does the next playback. Without a device the game runs silent: playbacks
// are handed out and "play" until stopped, as the recording twin's do.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "../lazy_libraries.h"
#include "../services.h"

#if __has_include(<alsa/asoundlib.h>)
#include <alsa/asoundlib.h>
#define HE_HAVE_ALSA 1
#endif

namespace he {
namespace {

#ifdef HE_HAVE_ALSA
// ALSA prints its own complaints (no sound card, no device) to the terminal while SDL probes
// it; the game already says nothing and runs silent then.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

class MixerSound final : public SoundService {
 public:
  explicit MixerSound(int lingerMs) : linger_(lingerMs) {}
  ~MixerSound() override {
    {
      std::lock_guard lock(m_);
      quit_ = true;
    }
    wake_.notify_all();
    if (device_.joinable()) device_.join();
    if (state_ != State::Open && state_ != State::Closed) return;
    if (state_ == State::Open) Mix_HaltChannel(-1);
    for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
    if (state_ == State::Open) Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The file is checked here, so that a broken pack is told at once whether or not there is a
  // device: it must be a RIFF WAVE file (what the pack's sounds are). The mixer decodes it for
  // the device once that is open.
  bool load(const std::string& id, const std::string& path) override {
    if (!isWave(path)) return false;
    std::lock_guard lock(m_);
    paths_[id] = path;
    if (state_ == State::Open) return decode(id);
    return true;
  }

  bool has(const std::string& id) const override {
    std::lock_guard lock(m_);
    return paths_.count(id) != 0;
  }

  Playback play(const std::string& id, int loops, double volume) override {
    std::lock_guard lock(m_);
    if (!paths_.count(id)) return 0;
    Playback p = next_++;
    askOpen();
    if (state_ == State::Open) {
      if (!start(p, id, loops, volume)) return 0;
      closeNow_ = false;
    } else if (state_ != State::Silent || loops > 0) {
      waiting_.push_back({p, id, loops, volume});  // silent, an effect is over at once
    }
    return p;
  }

  void setVolume(Playback p, double volume) override {
    std::lock_guard lock(m_);
    if (int ch = channelOf(p); ch >= 0) Mix_Volume(ch, toMix(volume));
    for (auto& w : waiting_)
      if (w.handle == p) w.volume = volume;
  }

  bool playing(Playback p) const override {
    std::lock_guard lock(m_);
    if (channelOf(p) >= 0) return true;
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [&](const Waiting& w) { return w.handle == p; });
  }

  void stop(Playback p) override {
    std::lock_guard lock(m_);
    if (int ch = channelOf(p); ch >= 0) {
      Mix_HaltChannel(ch);
      channelOwner_[ch] = 0;
    }
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [&](const Waiting& w) { return w.handle == p; }),
                   waiting_.end());
    closeIfSilent();
  }

  void stopAll() override {
    std::lock_guard lock(m_);
    if (state_ == State::Open) Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
    waiting_.clear();
    closeIfSilent();
  }

  // The host's first ask, once its window is up.
  void openDevice() {
    std::lock_guard lock(m_);
    if (!device_.joinable()) device_ = std::thread([this] { run(); });
  }

  // Something may play soon (the player pressed something): a closed device opens ahead, so the
  // effect that answers the press is not kept waiting for it, and an open one stays open.
  void soon() {
    std::lock_guard lock(m_);
    askOpen();
    if (state_ == State::Open) {
      idleSince_ = Clock::now();
      closeNow_ = false;
    }
  }

  bool deviceOpen() const {
    std::lock_guard lock(m_);
    return state_ == State::Open;
  }

 private:
  // Opening: the device thread opens it (the first time once the host asks). Closing: the
  // device thread closes it. Closed: the device was open and is not now; the next playback, or
  // the next press, opens it again. Silent: it failed to open; the game runs without sound.
  enum class State { Opening, Open, Closing, Silent, Closed };
  using Clock = std::chrono::steady_clock;

  // Under m_: a closed device is opened again, on the device thread (one closing, once closed).
  void askOpen() {
    if (state_ == State::Closing) openAgain_ = true;
    if (state_ != State::Closed) return;
    state_ = State::Opening;
    wake_.notify_all();
  }

  // Under m_: a stop that leaves nothing playing closes the device now (on the device thread),
  // and with it the audio thread that would wake every few milliseconds to mix silence (a paused
  // game, an open walkthrough, a won game).
  void closeIfSilent() {
    if (state_ != State::Open || Mix_Playing(-1) > 0) return;
    closeNow_ = true;
    wake_.notify_all();
  }

  // The device thread: opens the device when asked, and closes it when nothing has played for
  // the linger (an effect that ended by itself, a press that played nothing) or a stop left
  // nothing playing. The game's thread never waits for either. While the device is open it
  // looks twice a second whether anything still plays (the audio thread wakes 43 times a second
  // then anyway); closed, it sleeps until asked.
  void run() {
    std::unique_lock lock(m_);
    while (!quit_) {
      if (state_ == State::Opening) {
        std::map<std::string, std::string> paths = paths_;
        lock.unlock();
        bool ok = openMixer();
        if (ok) convert(paths);
        lock.lock();
        opened(ok);
        idleSince_ = Clock::now();
      } else if (state_ == State::Open) {
        bool idle = Mix_Playing(-1) == 0 && waiting_.empty();
        Clock::time_point now = Clock::now();
        if (!idle) idleSince_ = now;
        if (idle && (closeNow_ || now >= idleSince_ + linger_)) {
          // The game's thread plays nothing on the device meanwhile: it queues.
          state_ = State::Closing;
          closeNow_ = false;
          lock.unlock();
          Mix_CloseAudio();
          lock.lock();
          state_ = State::Closed;
          if (std::exchange(openAgain_, false)) askOpen();  // asked for while it closed
        } else {
          wake_.wait_until(lock, idle ? idleSince_ + linger_ : now + kLook);
        }
      } else {
        wake_.wait(lock);  // Closed or Silent: until a playback or a press asks, or the end
      }
    }
    lock.unlock();
    SDL_TLSCleanup();  // SDL's own per-thread state (its error text), for a thread SDL did not
                       // start
  }
  static constexpr std::chrono::milliseconds kLook{500};

  // On the device thread, outside m_.
  static bool openMixer() {
    openLibrariesAhead(LazyLibraries::Sound);
#ifdef HE_HAVE_ALSA
    snd_lib_error_set_handler(quietAlsa);
#endif
    bool ok =
        SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;  // kept over a close
    if (ok && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      ok = false;
    }
    return ok;
  }

  struct Waiting {
    Playback handle;
    std::string id;
    int loops;
    double volume;
  };

  // On the device thread, outside m_, the device just open: the sounds decoded for it. While it
  // opens, the game's thread touches neither the chunks nor their format.
  void convert(const std::map<std::string, std::string>& paths) {
    // Chunks are converted to the device's format: decoded for an earlier opening, they stay
    // unless the device opened with another (headphones at 48 kHz in place of a speaker).
    Spec spec;
    Mix_QuerySpec(&spec.freq, &spec.format, &spec.channels);
    if (spec != spec_) {
      for (auto& [id, c] : chunks_) Mix_FreeChunk(c);
      chunks_.clear();
      spec_ = spec;
    }
    for (const auto& [id, path] : paths)
      if (!chunks_.count(id)) decode(id, path);
  }

  // On the device thread, under m_, once the device opened (`ok`) or failed to.
  void opened(bool ok) {
    if (!ok) {
      // Silent: the loops that wait "play" on until stopped; the effects are over. Chunks kept
      // from an earlier opening go (nothing plays them, and nothing else would free them).
      state_ = State::Silent;
      for (auto& [id, c] : chunks_) Mix_FreeChunk(c);
      chunks_.clear();
      spec_ = {};
      waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                    [](const Waiting& w) { return w.loops == 0; }),
                     waiting_.end());
      return;
    }
    Mix_AllocateChannels(16);
    channelOwner_.assign(16, 0);
    state_ = State::Open;
    for (const auto& [id, path] : paths_)  // loaded while it opened
      if (!chunks_.count(id)) decode(id);
    for (const auto& w : std::exchange(waiting_, {})) start(w.handle, w.id, w.loops, w.volume);
  }

  static bool isWave(const std::string& path) {
    SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb");
    if (!f) return false;
    char head[12] = {};
    bool ok = SDL_RWread(f, head, 1, sizeof head) == sizeof head &&
              std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    SDL_RWclose(f);
    return ok;
  }

  bool decode(const std::string& id) { return decode(id, paths_[id]); }
  bool decode(const std::string& id, const std::string& path) {
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) {
      std::fprintf(stderr, "house-escape: sound \"%s\": %s: %s\n", id.c_str(), path.c_str(),
                   Mix_GetError());
      return false;
    }
    if (auto it = chunks_.find(id); it != chunks_.end()) Mix_FreeChunk(it->second);
    chunks_[id] = c;
    return true;
  }

  bool start(Playback p, const std::string& id, int loops, double volume) {
    auto it = chunks_.find(id);
    if (it == chunks_.end()) return false;
    // A huge repeat count means "endless" to the game; the mixer's -1 loops without end.
    int mixLoops = loops >= 65535 ? -1 : loops;
    int ch = Mix_PlayChannel(-1, it->second, mixLoops);
    if (ch < 0) {
      int n = Mix_AllocateChannels(-1);
      Mix_AllocateChannels(n * 2);
      channelOwner_.resize(static_cast<size_t>(n) * 2, 0);
      ch = Mix_PlayChannel(-1, it->second, mixLoops);
      if (ch < 0) return false;
    }
    if (static_cast<size_t>(ch) >= channelOwner_.size()) channelOwner_.resize(ch + 1, 0);
    channelOwner_[ch] = p;
    Mix_Volume(ch, toMix(volume));
    return true;
  }

  static int toMix(double v) {
    return static_cast<int>(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME + 0.5);
  }
  // The channel playing `p` on the open device, or -1.
  int channelOf(Playback p) const {
    if (!p || state_ != State::Open) return -1;
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch)
      if (channelOwner_[ch] == p && Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
    return -1;
  }

  mutable std::mutex m_;
  std::condition_variable wake_;  // the device thread's
  State state_ = State::Opening;
  bool closeNow_ = false;   // a stop left nothing playing
  bool openAgain_ = false;  // a playback or a press came while it closed
  bool quit_ = false;
  Clock::time_point idleSince_;  // since when nothing plays or was about to
  std::chrono::milliseconds linger_;
  std::map<std::string, std::string> paths_;
  std::map<std::string, Mix_Chunk*> chunks_;
  struct Spec {
    int freq = 0;
    Uint16 format = 0;
    int channels = 0;
    bool operator==(const Spec&) const = default;
  };
  Spec spec_;  // the device's format the chunks were converted to
  std::vector<Playback> channelOwner_;
  std::vector<Waiting> waiting_;  // playbacks while the device opens or closes, loops while silent
  Playback next_ = 1;
  std::thread device_;
};

}  // namespace

std::unique_ptr<SoundService> makeMixerSound(int lingerMs) {
  return std::make_unique<MixerSound>(lingerMs);
}

void openMixerDevice(SoundService& mixer) {
  if (auto* m = dynamic_cast<MixerSound*>(&mixer)) m->openDevice();
}

void mixerSoundSoon(SoundService& mixer) {
  if (auto* m = dynamic_cast<MixerSound*>(&mixer)) m->soon();
}

bool mixerDeviceOpen(const SoundService& mixer) {
  auto* m = dynamic_cast<const MixerSound*>(&mixer);
  return m && m->deviceOpen();
}

}  // namespace he
