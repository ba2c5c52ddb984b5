// Internal to the headless host: records a scripted run as a film, for the walkthrough video.
// With HE_RECORD_FRAMES=FILE every display frame is written to FILE as YUV4MPEG2 (a pipe to an
// encoder reads it as it comes), at the content's frame rate; with HE_RECORD_SOUNDS=FILE every
// sound played is listed there, one line each: start and end in ms ("-" for still playing at the
// end), repeats, volume, and the sound file. tools/record_walkthrough.sh mixes and encodes both.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "session.h"

namespace he {

class Recorder {
 public:
  // nullptr unless a recording was asked for.
  static std::unique_ptr<Recorder> fromEnvironment(Session& s);
  ~Recorder();
  // After each display frame: the picture on `r` (drawn just now) and the sounds since the last.
  void frame(SDL_Renderer* r);

 private:
  Recorder(Session& s, std::FILE* frames, std::string soundsPath);
  void sounds(double ms);

  Session& s_;
  std::FILE* frames_;
  std::string soundsPath_;
  int w_ = 0, h_ = 0;
  std::uint64_t count_ = 0;
  std::vector<std::uint8_t> rgba_, yuv_;
  struct Played {
    std::string path;
    int loops;
    double volume;
    double start;
    double end = -1;
  };
  std::vector<Played> played_;  // by the twin's log entry
};

}  // namespace he
