// sfxgen: synthesizes the game's music loop and sound effects from the recipes below and writes
// them as 16-bit PCM WAV files at 44100 Hz.
//
//   sfxgen OUTDIR
//
// Everything is computed from code and fixed seeds, so a build always produces the same files.
// Effects are mono, the music loop is stereo. Each file is normalised to a peak of -3 dBFS.
//
// The music loop is rendered on a circle: every note (and the tail of every echo and of the
// reverb) that runs past the end of the loop wraps around to its start, so the waveform is
// continuous where the player's loop joins it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace he::sfx {
namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
const double kPeak = std::pow(10.0, -3.0 / 20.0);  // -3 dBFS

// ---------------------------------------------------------------- building blocks

// Fixed-seed xorshift64: the same noise on every machine and every run.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed | 1u) {}
  // Uniform in [-1, 1).
  double white() { return uniform(-1.0, 1.0); }
  double uniform(double lo, double hi) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    const double unit = static_cast<double>(state_ >> 11) * 0x1.0p-53;  // [0, 1)
    return lo + (hi - lo) * unit;
  }

 private:
  std::uint64_t state_;
};

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

std::size_t framesFor(double seconds) {
  return static_cast<std::size_t>(std::llround(seconds * kRate));
}

// 0 -> 1 with zero slope at both ends.
double smoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

// Linear attack, then exponential decay with time constant `tau`.
double pluck(double t, double attack, double tau) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// Second-order filter (RBJ cookbook), transposed direct form II. Coefficients may be changed
// while running for sweeps.
class Biquad {
 public:
  enum class Kind { kLowPass, kHighPass, kBandPass };

  Biquad() = default;
  Biquad(Kind kind, double hz, double q) { set(kind, hz, q); }

  void set(Kind kind, double hz, double q) {
    hz = std::clamp(hz, 10.0, 0.45 * kRate);
    const double w0 = kTwoPi * hz / kRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    double b0 = 0;
    double b1 = 0;
    double b2 = 0;
    switch (kind) {
      case Kind::kLowPass:
        b0 = (1.0 - cosW) / 2.0;
        b1 = 1.0 - cosW;
        b2 = b0;
        break;
      case Kind::kHighPass:
        b0 = (1.0 + cosW) / 2.0;
        b1 = -(1.0 + cosW);
        b2 = b0;
        break;
      case Kind::kBandPass:  // 0 dB at the centre
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        break;
    }
    const double a0 = 1.0 + alpha;
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2.0 * cosW / a0;
    a2_ = (1.0 - alpha) / a0;
  }

  double process(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

// A small Schroeder/Moorer room (the classic eight damped combs and four all-passes per
// channel). The right channel's delays are a little longer, which makes the room wide.
class Room {
 public:
  Room(double size, double damping, int spread) {
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllPasses[] = {556, 441, 341, 225};
    feedback_ = 0.7 + 0.28 * size;
    damp_ = 0.4 * damping;
    for (int length : kCombs) combs_.push_back(Line(static_cast<std::size_t>(length + spread)));
    for (int length : kAllPasses) {
      allPasses_.push_back(Line(static_cast<std::size_t>(length + spread)));
    }
  }

  double process(double x) {
    const double in = x * 0.015;
    double out = 0.0;
    for (Line& c : combs_) {
      const double y = c.buffer[c.pos];
      c.store = y * (1.0 - damp_) + c.store * damp_;
      c.buffer[c.pos] = in + c.store * feedback_;
      if (++c.pos == c.buffer.size()) c.pos = 0;
      out += y;
    }
    for (Line& a : allPasses_) {
      const double delayed = a.buffer[a.pos];
      a.buffer[a.pos] = out + delayed * 0.5;
      if (++a.pos == a.buffer.size()) a.pos = 0;
      out = delayed - out;
    }
    return out;
  }

 private:
  struct Line {
    explicit Line(std::size_t length) : buffer(length, 0.0) {}
    std::vector<double> buffer;
    std::size_t pos = 0;
    double store = 0.0;
  };
  std::vector<Line> combs_;
  std::vector<Line> allPasses_;
  double feedback_ = 0.0;
  double damp_ = 0.0;
};

// ---------------------------------------------------------------- sounds and files

struct Sound {
  int channels = 1;
  std::vector<double> samples;  // interleaved when stereo
};

void removeMean(std::vector<double>& x, int channels) {
  for (int c = 0; c < channels; ++c) {
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = static_cast<std::size_t>(c); i < x.size();
         i += static_cast<std::size_t>(channels)) {
      sum += x[i];
      ++n;
    }
    const double mean = n ? sum / static_cast<double>(n) : 0.0;
    for (std::size_t i = static_cast<std::size_t>(c); i < x.size();
         i += static_cast<std::size_t>(channels)) {
      x[i] -= mean;
    }
  }
}

void scaleToPeak(std::vector<double>& x, double target) {
  double peak = 0.0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  if (peak <= 0.0) return;
  const double gain = target / peak;
  for (double& v : x) v *= gain;
}

void normalise(std::vector<double>& x) { scaleToPeak(x, kPeak); }

// The last steps of every effect: no DC or rumble, no click at either end, peak at -3 dBFS.
// `level` scales the normalised peak: a steady tone sounds louder than a struck one at the same
// peak.
Sound finishEffect(std::vector<double> x, double level = 1.0) {
  Biquad highPass(Biquad::Kind::kHighPass, 30.0, 0.707);
  for (double& v : x) v = highPass.process(v);
  const std::size_t fadeIn = std::min(x.size(), framesFor(0.0015));
  const std::size_t fadeOut = std::min(x.size(), framesFor(0.012));
  for (std::size_t i = 0; i < fadeIn; ++i) {
    x[i] *= smoothStep(static_cast<double>(i) / static_cast<double>(fadeIn));
  }
  for (std::size_t i = 0; i < fadeOut; ++i) {
    x[x.size() - 1 - i] *= smoothStep(static_cast<double>(i) / static_cast<double>(fadeOut));
  }
  removeMean(x, 1);
  normalise(x);
  for (double& v : x) v *= level;
  return Sound{1, std::move(x)};
}

void put16(std::vector<char>& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xffu));
  out.push_back(static_cast<char>((v >> 8) & 0xffu));
}

void put32(std::vector<char>& out, std::uint32_t v) {
  put16(out, v & 0xffffu);
  put16(out, v >> 16);
}

// Writes through a temporary file, so an interrupted build never leaves a half file behind.
bool writeWav(const std::filesystem::path& path, const Sound& sound) {
  const auto channels = static_cast<std::uint32_t>(sound.channels);
  const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
  std::vector<char> out;
  out.reserve(44 + dataBytes);
  for (char c : std::string("RIFF")) out.push_back(c);
  put32(out, 36 + dataBytes);
  for (char c : std::string("WAVEfmt ")) out.push_back(c);
  put32(out, 16);  // size of the format chunk
  put16(out, 1);   // PCM
  put16(out, channels);
  put32(out, kRate);
  put32(out, kRate * channels * 2);  // bytes per second
  put16(out, channels * 2);          // bytes per frame
  put16(out, 16);                    // bits per sample
  for (char c : std::string("data")) out.push_back(c);
  put32(out, dataBytes);
  for (double v : sound.samples) {
    const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
    put16(out,
          static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(q))));
  }

  std::filesystem::path temp = path;
  temp += ".part";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) return false;
  }
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  return !error;
}

// ---------------------------------------------------------------- voices for effects

// A struck tone made of partials: {ratio to the fundamental, level, decay time constant}.
struct Partial {
  double ratio;
  double level;
  double tau;
};

void addStruck(std::vector<double>& out, double start, double hz, double level,
               const std::vector<Partial>& partials, double attack = 0.002) {
  const std::size_t first = framesFor(start);
  for (const Partial& p : partials) {
    const double f = hz * p.ratio;
    if (f > 0.45 * kRate) continue;
    const std::size_t length =
        std::min(out.size() - std::min(out.size(), first), framesFor(attack + 8.0 * p.tau));
    for (std::size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      out[first + i] += level * p.level * pluck(t, attack, p.tau) * std::sin(kTwoPi * f * t);
    }
  }
}

// A burst of filtered noise: `shape(t)` is its envelope, the filter is a band-pass.
void addNoiseBurst(std::vector<double>& out, Noise& noise, double start, double seconds,
                   double centreHz, double q, double level,
                   const std::function<double(double)>& shape) {
  Biquad band(Biquad::Kind::kBandPass, centreHz, q);
  const std::size_t first = framesFor(start);
  const std::size_t length = std::min(out.size() - std::min(out.size(), first), framesFor(seconds));
  for (std::size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[first + i] += level * shape(t) * band.process(noise.white());
  }
}

// Tiny glassy grains high up: the glitter on top of pickups and wins.
void addSparkle(std::vector<double>& out, Noise& noise, double from, double to, int grains,
                double level) {
  for (int g = 0; g < grains; ++g) {
    const double start = noise.uniform(from, to);
    const double hz = noise.uniform(3800.0, 7600.0);
    const double fade = 1.0 - (start - from) / (to - from) * 0.6;
    addStruck(out, start, hz, level * fade * noise.uniform(0.5, 1.0), {{1.0, 1.0, 0.018}}, 0.001);
  }
}

void addRoom(std::vector<double>& x, double size, double damping, double wet) {
  Room room(size, damping, 0);
  for (double& v : x) v += wet * room.process(v);
}

// A soft square-ish tone (odd partials falling fast), for the keypad beep.
double softSquare(double phase) {
  return std::sin(phase) + std::sin(3.0 * phase) / 9.0 + std::sin(5.0 * phase) / 25.0;
}

// ---------------------------------------------------------------- the effects

// Picking an item up: a fast rising major arpeggio, high and bright, with glitter.
Sound makeCollect() {
  std::vector<double> x(framesFor(0.85), 0.0);
  Noise noise(0xC011EC7);
  const std::vector<Partial> bell = {
      {1.0, 1.0, 0.11}, {2.0, 0.30, 0.06}, {3.0, 0.12, 0.04}, {4.16, 0.05, 0.02}};
  const double notes[] = {88, 92, 95, 100};  // E6 G#6 B6 E7
  for (int i = 0; i < 4; ++i) {
    addStruck(x, 0.01 + 0.045 * i, midiHz(notes[i]), 0.5 + 0.12 * i, bell);
  }
  addSparkle(x, noise, 0.05, 0.40, 14, 0.18);
  addRoom(x, 0.4, 0.5, 0.5);
  return finishEffect(std::move(x));
}

// A wooden door: a creaking hinge (stick-slip friction exciting the wood's resonances) that
// ends in a soft thud as the door comes to rest.
Sound makeDoor() {
  const double creakEnd = 0.95;
  std::vector<double> creak(framesFor(1.35), 0.0);
  std::vector<double> x(creak.size(), 0.0);  // the thud
  Noise noise(0xD00F);

  // The hinge sticks and slips: an irregular train of impulses whose rate glides up and down.
  std::vector<Biquad> body = {{Biquad::Kind::kBandPass, 420.0, 9.0},
                              {Biquad::Kind::kBandPass, 910.0, 11.0},
                              {Biquad::Kind::kBandPass, 1580.0, 12.0},
                              {Biquad::Kind::kBandPass, 2650.0, 10.0}};
  const double bodyLevels[] = {1.0, 0.8, 0.55, 0.3};
  double nextSlip = 0.02;
  const std::size_t creakFrames = framesFor(creakEnd + 0.05);
  for (std::size_t i = 0; i < creakFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double impulse = 0.0;
    if (t >= nextSlip && t < creakEnd) {
      const double u = t / creakEnd;
      // Three swells of friction; the pitch of the creak rises, sags, and rises again.
      const double loud = smoothStep(u * 8.0) * (0.55 + 0.45 * std::sin(kTwoPi * 1.6 * u + 0.3)) *
                          smoothStep((1.0 - u) * 6.0);
      // Slow enough at first to hear single ticks, then a groaning squeak.
      const double rate = 28.0 + 210.0 * smoothStep(u * 1.6) + 40.0 * std::sin(kTwoPi * 1.3 * u);
      impulse = loud * noise.uniform(0.6, 1.0);
      nextSlip = t + (1.0 / rate) * noise.uniform(0.9, 1.1);
    }
    double y = 0.0;
    for (std::size_t b = 0; b < body.size(); ++b) y += bodyLevels[b] * body[b].process(impulse);
    creak[i] = y;
  }

  // The thud: a low body tone falling in pitch, a muffled knock of noise.
  const std::size_t thud = framesFor(creakEnd);
  Biquad muffle(Biquad::Kind::kLowPass, 320.0, 0.8);
  double phase = 0.0;
  for (std::size_t i = 0; thud + i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = 48.0 + 40.0 * std::exp(-t / 0.05);
    phase += kTwoPi * hz / kRate;
    x[thud + i] += 0.9 * pluck(t, 0.003, 0.10) * std::sin(phase);
    x[thud + i] += 1.2 * pluck(t, 0.001, 0.03) * muffle.process(noise.white());
  }
  addNoiseBurst(x, noise, creakEnd, 0.2, 240.0, 3.0, 0.9,
                [](double t) { return pluck(t, 0.001, 0.04); });

  // The creak carries the sound; the thud ends it a little louder.
  scaleToPeak(creak, 0.7);
  scaleToPeak(x, 1.0);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] += creak[i];
  return finishEffect(std::move(x));
}

// Setting an object into place: a sharp click and a short solid body, then a small settle.
Sound makeFix() {
  std::vector<double> x(framesFor(0.30), 0.0);
  Noise noise(0xF1C5);
  const std::vector<Partial> body = {{1.0, 1.0, 0.045}, {2.27, 0.6, 0.03}, {6.1, 0.35, 0.012}};
  auto click = [](double t) { return pluck(t, 0.0003, 0.0025); };
  addNoiseBurst(x, noise, 0.005, 0.03, 3200.0, 1.0, 1.6, click);
  addStruck(x, 0.005, 190.0, 0.9, body, 0.001);
  addNoiseBurst(x, noise, 0.045, 0.03, 2600.0, 1.0, 0.7, click);
  addStruck(x, 0.045, 205.0, 0.35, body, 0.001);
  return finishEffect(std::move(x));
}

// A key turning in a lock: a light metallic click, a scrape of the turn, a firmer clack.
Sound makeKey() {
  std::vector<double> x(framesFor(0.50), 0.0);
  Noise noise(0x6E7);
  // Inharmonic partials of small steel parts.
  const std::vector<Partial> steel = {
      {1.0, 1.0, 0.030}, {1.58, 0.7, 0.022}, {2.22, 0.5, 0.016}, {3.15, 0.35, 0.011}};
  auto click = [](double t) { return pluck(t, 0.0003, 0.0015); };
  addNoiseBurst(x, noise, 0.02, 0.02, 5000.0, 1.5, 1.0, click);
  addStruck(x, 0.02, 2350.0, 0.55, steel, 0.0005);
  addNoiseBurst(x, noise, 0.05, 0.20, 4200.0, 2.0, 0.22,
                [](double t) { return smoothStep(t / 0.1) * smoothStep((0.19 - t) / 0.05); });
  addNoiseBurst(x, noise, 0.25, 0.02, 3800.0, 1.5, 1.4, click);
  addStruck(x, 0.25, 1800.0, 0.75, steel, 0.0005);
  addStruck(x, 0.25, 310.0, 0.5, {{1.0, 1.0, 0.025}}, 0.001);  // the bolt in the lock body
  return finishEffect(std::move(x));
}

// Moving between views: a short soft whoosh of air rising in pitch.
Sound makeArrow() {
  const double length = 0.20;
  std::vector<double> x(framesFor(length), 0.0);
  Noise noise(0xA770);
  Biquad band;
  Biquad band2;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double u = t / length;
    const double hz = 700.0 * std::pow(2600.0 / 700.0, u);
    if (i % 16 == 0) {
      band.set(Biquad::Kind::kBandPass, hz, 1.3);
      band2.set(Biquad::Kind::kBandPass, hz, 1.3);
    }
    const double shape = std::pow(std::sin(std::numbers::pi * std::pow(u, 0.7)), 2.0);
    x[i] = shape * band2.process(band.process(noise.white()));
  }
  addStruck(x, 0.0, 1900.0, 0.08, {{1.0, 1.0, 0.006}}, 0.0005);  // the faint tick of the tap
  return finishEffect(std::move(x));
}

// A right answer: three warm mallet notes rising (G5 C6 E6) that ring together.
Sound makeCorrect() {
  std::vector<double> x(framesFor(1.6), 0.0);
  const std::vector<Partial> mallet = {
      {1.0, 1.0, 0.42}, {2.0, 0.18, 0.20}, {3.0, 0.10, 0.08}, {4.0, 0.04, 0.05}};
  const double notes[] = {79, 84, 88};
  for (int i = 0; i < 3; ++i) addStruck(x, 0.01 + 0.11 * i, midiHz(notes[i]), 0.7, mallet, 0.003);
  // A slow shimmer, as from a vibraphone's motor.
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] *= 1.0 - 0.12 * (1.0 - std::cos(kTwoPi * 5.5 * static_cast<double>(i) / kRate)) / 2.0;
  }
  addRoom(x, 0.55, 0.5, 0.5);
  return finishEffect(std::move(x));
}

// A keypad press: a tiny beep.
Sound makeType() {
  const double length = 0.075;
  std::vector<double> x(framesFor(length), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double shape = std::min(1.0, t / 0.002) * smoothStep((length - t) / 0.03);
    x[i] = shape * softSquare(kTwoPi * 1480.0 * t);
  }
  addStruck(x, 0.0, 3000.0, 0.25, {{1.0, 1.0, 0.003}}, 0.0003);
  // A steady square rings louder than the struck sounds at the same peak: half as loud.
  return finishEffect(std::move(x), 0.5);
}

// A hint: two soft bell notes, a rising fourth, as a question answered.
Sound makeHint() {
  std::vector<double> x(framesFor(0.9), 0.0);
  const std::vector<Partial> bell = {{1.0, 1.0, 0.30}, {2.76, 0.22, 0.10}, {5.4, 0.06, 0.04}};
  addStruck(x, 0.01, midiHz(76), 0.6, bell, 0.004);
  addStruck(x, 0.16, midiHz(81), 0.7, bell, 0.004);
  addRoom(x, 0.5, 0.5, 0.45);
  return finishEffect(std::move(x), 0.7);
}

// The spots revealed: a quick glassy sweep upwards under a light glitter.
Sound makeReveal() {
  std::vector<double> x(framesFor(1.0), 0.0);
  Noise noise(17);
  const std::vector<Partial> glass = {{1.0, 1.0, 0.12}, {3.0, 0.15, 0.05}};
  const double notes[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) addStruck(x, 0.01 + 0.05 * i, midiHz(notes[i]), 0.45, glass, 0.002);
  addSparkle(x, noise, 0.05, 0.5, 14, 0.12);
  addRoom(x, 0.55, 0.5, 0.5);
  return finishEffect(std::move(x), 0.7);
}

// A puzzle solved: a bright brassy arpeggio up two octaves of C major, landing on a full chord
// that swells and rings out under glitter.
Sound makePuzzleFix() {
  std::vector<double> x(framesFor(2.0), 0.0);
  Noise noise(0x9022E);
  auto brass = [&x](double start, double hz, double level, double hold, double release) {
    const std::size_t first = framesFor(start);
    const double total = hold + release;
    for (std::size_t i = 0; first + i < x.size() && i < framesFor(total); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double env =
          std::min(1.0, t / 0.012) * (t < hold ? 1.0 : smoothStep((total - t) / release));
      // Brightness opens after the attack, as in a real horn.
      const double bright = 0.35 + 0.65 * smoothStep(t / 0.08);
      double y = 0.0;
      for (int n = 1; n <= 8; ++n) {
        y += std::pow(bright, n - 1) / n * std::sin(kTwoPi * hz * n * t);
      }
      x[first + i] += level * env * y;
    }
  };
  const double run[] = {72, 76, 79, 84, 88, 91};  // C5 E5 G5 C6 E6 G6
  for (int i = 0; i < 6; ++i) {
    brass(0.01 + 0.075 * i, midiHz(run[i]), 0.30, 0.07, 0.12);
    addStruck(x, 0.01 + 0.075 * i, midiHz(run[i] + 12), 0.18, {{1.0, 1.0, 0.2}});
  }
  const double chord[] = {60, 67, 72, 76, 79, 84};
  for (double note : chord) brass(0.47, midiHz(note), 0.16, 0.75, 0.6);
  addStruck(x, 0.47, midiHz(96), 0.35, {{1.0, 1.0, 0.5}, {2.0, 0.2, 0.2}});
  addSparkle(x, noise, 0.45, 1.4, 22, 0.14);
  addRoom(x, 0.7, 0.4, 0.7);
  return finishEffect(std::move(x));
}

// ---------------------------------------------------------------- the music loop
//
// Eight bars of 4/4 at 96 beats a minute (20 s) in A minor: Am F C G | Am F Dm E. A warm pad
// holds the chords, a round bass walks root and fifth, a soft electric-piano melody with a
// ping-pong echo sings over them, and a quiet music-box figure keeps the eighths moving. The E
// major of the last bar leans back into the Am of the first, so the loop turns without a seam.

constexpr double kBpm = 96.0;
constexpr double kBeat = 60.0 / kBpm;
constexpr int kBars = 8;
constexpr double kLoopSeconds = kBars * 4 * kBeat;

class Loop {
 public:
  Loop() : frames_(framesFor(kLoopSeconds)), samples_(frames_ * 2, 0.0) {}

  // Adds a mono voice that starts at `start` (seconds) and lasts `seconds`; `voice(t)` is its
  // sample at `t` seconds into the note. Each tap places a copy of it: `delay` seconds later,
  // panned 0 (left) to 1 (right), at `level`. Whatever runs past the end of the loop wraps around
  // to its start.
  struct Tap {
    double delay;
    double pan;
    double level;
  };
  void add(double start, double seconds, const std::vector<Tap>& taps,
           const std::function<double(double)>& voice) {
    std::vector<double> mono(framesFor(seconds));
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = voice(static_cast<double>(i) / kRate);
    for (const Tap& tap : taps) {
      const double left = tap.level * std::cos(tap.pan * std::numbers::pi / 2.0);
      const double right = tap.level * std::sin(tap.pan * std::numbers::pi / 2.0);
      std::size_t at = framesFor(start + tap.delay) % frames_;
      for (double v : mono) {
        samples_[2 * at] += left * v;
        samples_[2 * at + 1] += right * v;
        if (++at == frames_) at = 0;
      }
    }
  }
  void add(double start, double seconds, double pan, double level,
           const std::function<double(double)>& voice) {
    add(start, seconds, {{0.0, pan, level}}, voice);
  }

  // Adds a stereo room, computed in its steady state: the loop is fed through the room twice
  // and the second pass is kept, so the tail of the loop's end rings into its start.
  void addRoom(double size, double damping, double wet) {
    Room left(size, damping, 0);
    Room right(size, damping, 23);
    std::vector<double> wetSamples(samples_.size(), 0.0);
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < frames_; ++i) {
        const double mono = samples_[2 * i] + samples_[2 * i + 1];
        wetSamples[2 * i] = left.process(mono);
        wetSamples[2 * i + 1] = right.process(mono);
      }
    }
    for (std::size_t i = 0; i < samples_.size(); ++i) samples_[i] += wet * wetSamples[i];
  }

  Sound finish() {
    removeMean(samples_, 2);  // a constant offset is periodic, so this keeps the seam intact
    normalise(samples_);
    return Sound{2, samples_};
  }

 private:
  std::size_t frames_;
  std::vector<double> samples_;
};

struct Chord {
  std::vector<double> pad;  // held tones, MIDI numbers
  double root;              // bass root
  double fifth;             // bass answer on beat 3
  std::vector<double> arp;  // music-box tones, low to high
};

const std::vector<Chord>& progression() {
  static const std::vector<Chord> chords = {
      {{57, 60, 64, 67}, 45, 52, {57, 60, 64, 69}},  // Am7
      {{53, 57, 60, 64}, 41, 48, {53, 57, 60, 65}},  // Fmaj7
      {{55, 60, 64, 67}, 48, 43, {55, 60, 64, 67}},  // C
      {{55, 59, 62, 67}, 43, 50, {55, 59, 62, 67}},  // G
      {{57, 60, 64, 67}, 45, 52, {57, 60, 64, 69}},  // Am7
      {{53, 57, 60, 64}, 41, 48, {53, 57, 60, 65}},  // Fmaj7
      {{53, 57, 60, 62}, 38, 45, {53, 57, 62, 65}},  // Dm7
      {{56, 59, 62, 64}, 40, 47, {56, 59, 64, 68}},  // E7
  };
  return chords;
}

struct Note {
  double pitch;  // MIDI number
  double beats;  // length
};

// The melody, bar by bar (every bar adds up to four beats).
const std::vector<std::vector<Note>>& melody() {
  static const std::vector<std::vector<Note>> bars = {
      {{69, 0.5}, {72, 0.5}, {76, 1.5}, {74, 0.5}, {72, 1.0}},
      {{69, 1.5}, {67, 0.5}, {69, 2.0}},
      {{67, 0.5}, {72, 0.5}, {76, 1.0}, {79, 1.5}, {76, 0.5}},
      {{74, 3.0}, {71, 1.0}},
      {{69, 0.5}, {72, 0.5}, {76, 1.5}, {74, 0.5}, {72, 0.5}, {76, 0.5}},
      {{81, 1.5}, {79, 0.5}, {77, 1.0}, {76, 1.0}},
      {{74, 1.0}, {77, 1.0}, {81, 1.5}, {79, 0.5}},
      {{80, 2.0}, {76, 1.0}, {71, 1.0}},
  };
  return bars;
}

// A warm, slightly detuned pad tone: few harmonics, falling off fast. The harmonics come from
// the Chebyshev recurrence sin((n+1)x) = 2 cos(x) sin(nx) - sin((n-1)x): one sine and one cosine
// a sample instead of five sines.
std::function<double(double)> padVoice(double hz, double hold, double phase) {
  return [hz, hold, phase](double t) {
    static const double kLevels[] = {1.0, std::pow(2.0, -1.8), std::pow(3.0, -1.8),
                                     std::pow(4.0, -1.8), std::pow(5.0, -1.8)};
    const double env = smoothStep(t / 0.7) * (t < hold ? 1.0 : smoothStep(1.0 - (t - hold) / 1.1));
    const double swell = 0.85 + 0.15 * std::sin(kTwoPi * 0.23 * t + phase);
    const double x = kTwoPi * hz * t + phase;
    const double twoCos = 2.0 * std::cos(x);
    double previous = 0.0;
    double current = std::sin(x);
    double y = 0.0;
    for (double level : kLevels) {
      y += level * current;
      const double next = twoCos * current - previous;
      previous = current;
      current = next;
    }
    return env * swell * y;
  };
}

// A round bass: a sine with a touch of its second and third harmonics, gently plucked.
std::function<double(double)> bassVoice(double hz, double hold) {
  return [hz, hold](double t) {
    const double env =
        pluck(t, 0.012, 1.4) * (t < hold ? 1.0 : smoothStep(1.0 - (t - hold) / 0.15));
    return env * (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2 * hz * t) +
                  0.08 * std::sin(kTwoPi * 3 * hz * t));
  };
}

// A soft electric piano (two-operator FM): the bell of the attack fades into a pure tone.
std::function<double(double)> pianoVoice(double hz, double hold) {
  return [hz, hold](double t) {
    const double env =
        pluck(t, 0.005, 1.1) * (t < hold ? 1.0 : smoothStep(1.0 - (t - hold) / 0.35));
    const double index = 0.25 + 1.3 * std::exp(-t / 0.35);
    const double modulator = std::sin(kTwoPi * hz * t);
    return env * std::sin(kTwoPi * hz * t + index * modulator);
  };
}

// A music-box pluck: a pure tone with a faint inharmonic ring.
std::function<double(double)> boxVoice(double hz) {
  return [hz](double t) {
    return pluck(t, 0.002, 0.30) * std::sin(kTwoPi * hz * t) +
           0.25 * pluck(t, 0.002, 0.08) * std::sin(kTwoPi * hz * 3.01 * t);
  };
}

Sound makeMusic() {
  Loop loop;
  const double bar = 4 * kBeat;
  const auto& chords = progression();
  for (int b = 0; b < kBars; ++b) {
    const Chord& chord = chords[static_cast<std::size_t>(b)];
    const double start = b * bar;
    int voiceIndex = 0;
    for (double tone : chord.pad) {
      const double phase = 0.7 * voiceIndex++;
      // Two voices a few cents apart, one to each side.
      loop.add(start, bar + 1.1, 0.25, 0.10, padVoice(midiHz(tone - 0.04), bar, phase));
      loop.add(start, bar + 1.1, 0.75, 0.10, padVoice(midiHz(tone + 0.04), bar, phase + 1.9));
    }
    loop.add(start, 2 * kBeat + 0.15, 0.5, 0.42, bassVoice(midiHz(chord.root), 2 * kBeat - 0.05));
    loop.add(start + 2 * kBeat, 1.5 * kBeat + 0.15, 0.5, 0.34,
             bassVoice(midiHz(chord.fifth), 1.5 * kBeat - 0.05));
    loop.add(start + 3.5 * kBeat, 0.5 * kBeat + 0.15, 0.5, 0.26,
             bassVoice(midiHz(chord.root + 12), 0.5 * kBeat - 0.05));
    // Music box: up and down the chord in eighths.
    static constexpr int kFigure[] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int e = 0; e < 8; ++e) {
      const double tone = chord.arp[static_cast<std::size_t>(kFigure[e])];
      const double pan = e % 2 == 0 ? 0.3 : 0.7;
      const double accent = e % 2 == 0 ? 1.0 : 0.7;
      loop.add(start + e * kBeat / 2, 1.6, pan, 0.05 * accent, boxVoice(midiHz(tone + 12)));
    }
  }

  // The melody, with its echo a dotted eighth later, left then right.
  const auto& tune = melody();
  for (int b = 0; b < kBars; ++b) {
    double beat = 0.0;
    for (const Note& note : tune[static_cast<std::size_t>(b)]) {
      const double start = b * bar + beat * kBeat;
      const double hold = note.beats * kBeat;
      const auto voice = pianoVoice(midiHz(note.pitch), hold);
      loop.add(
          start, hold + 0.4,
          {{0.0, 0.55, 0.28}, {0.75 * kBeat, 0.15, 0.28 * 0.30}, {1.5 * kBeat, 0.85, 0.28 * 0.12}},
          voice);
      beat += note.beats;
    }
  }

  loop.addRoom(0.75, 0.5, 0.9);
  return loop.finish();
}

// ---------------------------------------------------------------- main

struct Output {
  const char* file;
  Sound (*make)();
};

constexpr Output kOutputs[] = {
    {"bg.wav", makeMusic},        {"collect.wav", makeCollect}, {"door.wav", makeDoor},
    {"fix.wav", makeFix},         {"key.wav", makeKey},         {"Arrowsnd.wav", makeArrow},
    {"correct.wav", makeCorrect}, {"type.wav", makeType},       {"puzzle fix.wav", makePuzzleFix},
    {"hint.wav", makeHint},       {"reveal.wav", makeReveal},
};

}  // namespace
}  // namespace he::sfx

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sfxgen OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "sfxgen: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }
  for (const he::sfx::Output& output : he::sfx::kOutputs) {
    const std::filesystem::path path = dir / output.file;
    if (!he::sfx::writeWav(path, output.make())) {
      std::fprintf(stderr, "sfxgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
