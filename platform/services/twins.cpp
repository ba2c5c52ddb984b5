// The recording twins of the platform services.
#include <algorithm>

#include "../services.h"

namespace he {

// The path is ignored and nothing is opened; loading an id again leaves the single entry it has.
bool RecordingSound::load(const std::string& id, const std::string&) {
  if (!has(id)) ids_.push_back(id);
  return true;
}

bool RecordingSound::has(const std::string& id) const {
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

// An id never loaded gives 0 and leaves no entry in the log.
Playback RecordingSound::play(const std::string& id, int loops, double volume) {
  if (!has(id)) return 0;
  log_.push_back({next_, id, loops, volume, false});
  // Trimming waits until the log passes twice kRecent, then looks only at the entries before the
  // newest kRecent: were kRecent 100, the 201st entry would put the oldest 101 up for removal.
  if (log_.size() > 2 * kRecent) {
    // The oldest entries that are over go; a loop still playing stays (the music).
    std::size_t old = log_.size() - kRecent;
    auto over = [](const Entry& e) { return e.stopped || e.loops == 0; };
    // Stable, so the loops that stay keep their play order ahead of the newer entries.
    auto kept = std::stable_partition(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(old),
                                      [&](const Entry& e) { return !over(e); });
    log_.erase(kept, log_.begin() + static_cast<std::ptrdiff_t>(old));
  }
  return next_++;
}

const RecordingSound::Entry* RecordingSound::find(Playback p) const {
  for (const auto& e : log_)
    if (e.handle == p) return &e;
  return nullptr;
}

void RecordingSound::setVolume(Playback p, double volume) {
  for (auto& e : log_)
    if (e.handle == p && !e.stopped) e.volume = volume;
}

// A handle whose entry was trimmed from the log reads as not playing.
bool RecordingSound::playing(Playback p) const {
  // Effects "end" when something newer plays or all stop; loops play until stopped.
  const Entry* e = find(p);
  return e && !e->stopped;
}

void RecordingSound::stop(Playback p) {
  for (auto& e : log_)
    if (e.handle == p) e.stopped = true;
}

void RecordingSound::stopAll() {
  ++stopAllCount_;
  for (auto& e : log_) e.stopped = true;
}

// Clears the callbacks of the previous load, so subscribe() has to come after load() to take
// effect.
void RecordingVideoPlayer::load(const std::string& source, std::function<void()> initialised) {
  sources.push_back(source);
  keepRecent(sources, dropped_);
  initialisedFn_ = std::move(initialised);
  readyFn_ = nullptr;
  stateFn_ = nullptr;
  initialised_ = false;
}

void RecordingVideoPlayer::subscribe(std::function<void()> ready,
                                     std::function<void(int)> stateChange) {
  readyFn_ = std::move(ready);
  stateFn_ = std::move(stateChange);
}

void RecordingVideoPlayer::finishLoading() {
  // Set before the callback runs, so code called from it already finds the player initialised.
  initialised_ = true;
  if (initialisedFn_) initialisedFn_();
}

void RecordingVideoPlayer::becomeReady() {
  if (readyFn_) readyFn_();
}

void RecordingVideoPlayer::changeState(int state) {
  if (stateFn_) stateFn_(state);
}

}  // namespace he
