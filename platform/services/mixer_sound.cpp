// Sound through SDL2_mixer: every playback on a channel of its own, so that each has its volume.
//
// The audio device opens on a thread of its own, off the way to the first frame: the host asks
// for it (openMixerDevice) once its window is up, and opening it (or failing to, on a machine
// without sound, which costs SDL a tenth of a second) runs beside the game. Until it is open,
// playbacks are remembered; when it opens, the sounds are decoded for it and the remembered
// playbacks that still play begin. Without a device the game runs silent: playbacks are handed out
// and "play" until stopped, as the recording twin's do.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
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
  ~MixerSound() override {
    if (opener_.joinable()) opener_.join();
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
    if (state_ == State::Closed) reopen();
    if (state_ == State::Open) {
      if (!start(p, id, loops, volume)) return 0;
    } else if (state_ == State::Opening || loops > 0) {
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

  void openDevice() {
    std::lock_guard lock(m_);
    if (!opener_.joinable()) startOpener();
  }

  bool deviceOpen() const {
    std::lock_guard lock(m_);
    return state_ == State::Open;
  }

  void stopAll() override {
    std::lock_guard lock(m_);
    if (state_ == State::Open) Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
    waiting_.clear();
    closeIfSilent();
  }

 private:
  // Closed: the device was open and nothing plays; the next playback opens it again.
  enum class State { Opening, Open, Silent, Closed };

  // With nothing left playing the device closes, and with it the audio thread that would wake
  // every few milliseconds to mix silence (a paused game, an open walkthrough, a won game).
  // Effects that end by themselves leave it open until the next stop.
  void closeIfSilent() {
    if (state_ != State::Open || Mix_Playing(-1) > 0) return;
    Mix_CloseAudio();
    state_ = State::Closed;
  }

  // Under m_, from Closed: opens the device again on the opener thread (the first one has ended).
  void reopen() {
    if (opener_.joinable()) opener_.join();
    state_ = State::Opening;
    startOpener();
  }

  // Under m_: the thread that opens the device, the first time or again.
  void startOpener() {
    opener_ = std::thread([this] {
      open();
      SDL_TLSCleanup();  // SDL's own per-thread state (its error text), for a thread SDL did not
                         // start
    });
  }
  struct Waiting {
    Playback handle;
    std::string id;
    int loops;
    double volume;
  };

  // On the opener thread.
  void open() {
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
    std::lock_guard lock(m_);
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
    // Chunks are converted to the device's format: decoded for an earlier opening, they stay
    // unless the device opened with another (headphones at 48 kHz in place of a speaker).
    Spec spec;
    Mix_QuerySpec(&spec.freq, &spec.format, &spec.channels);
    if (spec != spec_) {
      for (auto& [id, c] : chunks_) Mix_FreeChunk(c);
      chunks_.clear();
      spec_ = spec;
    }
    for (const auto& [id, path] : paths_)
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

  bool decode(const std::string& id) {
    Mix_Chunk* c = Mix_LoadWAV(paths_[id].c_str());
    if (!c) {
      std::fprintf(stderr, "house-escape: sound \"%s\": %s: %s\n", id.c_str(), paths_[id].c_str(),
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
  State state_ = State::Opening;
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
  std::vector<Waiting> waiting_;  // playbacks while the device opens, or loops while silent
  Playback next_ = 1;
  std::thread opener_;
};

}  // namespace

std::unique_ptr<SoundService> makeMixerSound() { return std::make_unique<MixerSound>(); }

void openMixerDevice(SoundService& mixer) {
  if (auto* m = dynamic_cast<MixerSound*>(&mixer)) m->openDevice();
}

bool mixerDeviceOpen(const SoundService& mixer) {
  auto* m = dynamic_cast<const MixerSound*>(&mixer);
  return m && m->deviceOpen();
}

}  // namespace he
