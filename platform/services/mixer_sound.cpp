// Sound through SDL2_mixer: every playback on a channel of its own, so that each has its volume.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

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
  MixerSound() { Mix_AllocateChannels(16); channelOwner_.assign(16, 0); }
  ~MixerSound() override {
    Mix_HaltChannel(-1);
    for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
  }

  bool load(const std::string& id, const std::string& path) override {
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) return false;
    if (auto it = chunks_.find(id); it != chunks_.end()) Mix_FreeChunk(it->second);
    chunks_[id] = c;
    return true;
  }

  bool has(const std::string& id) const override { return chunks_.count(id) != 0; }

  Playback play(const std::string& id, int loops, double volume) override {
    auto it = chunks_.find(id);
    if (it == chunks_.end()) return 0;
    // A huge repeat count means "endless" to the game; the mixer's -1 loops without end.
    int mixLoops = loops >= 65535 ? -1 : loops;
    int ch = Mix_PlayChannel(-1, it->second, mixLoops);
    if (ch < 0) {
      int n = Mix_AllocateChannels(-1);
      Mix_AllocateChannels(n * 2);
      channelOwner_.resize(static_cast<size_t>(n) * 2, 0);
      ch = Mix_PlayChannel(-1, it->second, mixLoops);
      if (ch < 0) return 0;
    }
    Playback p = next_++;
    if (static_cast<size_t>(ch) >= channelOwner_.size()) channelOwner_.resize(ch + 1, 0);
    channelOwner_[ch] = p;
    Mix_Volume(ch, toMix(volume));
    return p;
  }

  void setVolume(Playback p, double volume) override {
    if (int ch = channelOf(p); ch >= 0) Mix_Volume(ch, toMix(volume));
  }

  bool playing(Playback p) const override { return channelOf(p) >= 0; }

  void stop(Playback p) override {
    if (int ch = channelOf(p); ch >= 0) {
      Mix_HaltChannel(ch);
      channelOwner_[ch] = 0;
    }
  }

  void stopAll() override {
    Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
  }

 private:
  static int toMix(double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME + 0.5); }
  int channelOf(Playback p) const {
    if (!p) return -1;
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch)
      if (channelOwner_[ch] == p && Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
    return -1;
  }

  std::map<std::string, Mix_Chunk*> chunks_;
  std::vector<Playback> channelOwner_;
  Playback next_ = 1;
};

}  // namespace

std::unique_ptr<SoundService> makeMixerSound() {
#ifdef HE_HAVE_ALSA
  snd_lib_error_set_handler(quietAlsa);
#endif
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<MixerSound>();
}

}  // namespace he
