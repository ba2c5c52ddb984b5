#include "recorder.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace he {

std::unique_ptr<Recorder> Recorder::fromEnvironment(Session& s) {
  const char* frames = std::getenv("HE_RECORD_FRAMES");
  const char* sounds = std::getenv("HE_RECORD_SOUNDS");
  if (!frames || !*frames || !s.recordingSound) return nullptr;
  std::FILE* f = std::fopen(frames, "wb");
  if (!f) {
    std::cerr << "house-escape: cannot write the recording to " << frames << "\n";
    return nullptr;
  }
  return std::unique_ptr<Recorder>(new Recorder(s, f, sounds ? sounds : ""));
}

Recorder::Recorder(Session& s, std::FILE* frames, std::string soundsPath)
    : s_(s), frames_(frames), soundsPath_(std::move(soundsPath)) {}

Recorder::~Recorder() {
  std::fclose(frames_);
  if (soundsPath_.empty()) return;
  std::FILE* f = std::fopen(soundsPath_.c_str(), "w");
  if (!f) return;
  for (const auto& p : played_) {
    if (p.path.empty()) continue;  // a playback the log let go before a frame saw it
    if (p.end >= 0)
      std::fprintf(f, "%.0f %.0f %d %.3f %s\n", p.start, p.end, p.loops, p.volume, p.path.c_str());
    else
      std::fprintf(f, "%.0f - %d %.3f %s\n", p.start, p.loops, p.volume, p.path.c_str());
  }
  std::fclose(f);
}

void Recorder::sounds(double ms) {
  // played_[h - 1] is playback h. The twin's log keeps the newest playbacks and the loops still
  // playing: a playback it has let go was over, and one stopped since the last frame ends now.
  const auto& log = s_.recordingSound->log();
  std::vector<bool> listed(played_.size(), false);
  for (const auto& e : log) {
    auto i = static_cast<std::size_t>(e.handle - 1);
    if (i >= played_.size()) {
      std::string path;
      for (const auto& d : s_.library->sounds())
        if (d.id == e.id) path = d.path;
      played_.resize(i + 1, {"", 0, 0, ms, ms});
      listed.resize(i + 1, false);
      played_[i] = {path, e.loops, e.volume, ms};
    }
    listed[i] = true;
    if (e.stopped && played_[i].end < 0) played_[i].end = ms;
  }
  for (std::size_t i = 0; i < played_.size(); ++i)
    if (!listed[i] && played_[i].loops > 0 && played_[i].end < 0) played_[i].end = ms;
}

// One frame of YUV4MPEG2 in 4:4:4 (BT.601, studio range): the size is the first frame's; a frame
// of another size (the stage was resized) is left out.
void Recorder::frame(SDL_Renderer* r) {
  double ms = static_cast<double>(count_) * s_.stage->frameMs();
  sounds(ms);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  if (count_ == 0) {
    w_ = w;
    h_ = h;
    long fps = std::lround(1000.0 / s_.stage->frameMs());
    std::fprintf(frames_, "YUV4MPEG2 W%d H%d F%ld:1 Ip A1:1 C444\n", w_, h_, fps);
  }
  ++count_;
  if (w != w_ || h != h_) return;
  rgba_.resize(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba_.data(), w * 4) != 0) return;
  std::size_t n = static_cast<std::size_t>(w) * h;
  yuv_.resize(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    double R = rgba_[i * 4], G = rgba_[i * 4 + 1], B = rgba_[i * 4 + 2];
    yuv_[i] = static_cast<std::uint8_t>(std::lround(16 + 0.257 * R + 0.504 * G + 0.098 * B));
    yuv_[n + i] = static_cast<std::uint8_t>(std::lround(128 - 0.148 * R - 0.291 * G + 0.439 * B));
    yuv_[2 * n + i] =
        static_cast<std::uint8_t>(std::lround(128 + 0.439 * R - 0.368 * G - 0.071 * B));
  }
  std::fputs("FRAME\n", frames_);
  std::fwrite(yuv_.data(), 1, yuv_.size(), frames_);
}

}  // namespace he
