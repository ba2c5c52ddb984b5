// The real sound service opens the audio device on a thread of its own, when asked: what the
// game plays before the device is open begins once it is, and without a device the game runs silent
// with playbacks that behave as the recording twin's. SDL's dummy driver stands in for a device; a
// driver name SDL does not know stands in for a machine without one.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "build_settings.h"
#include "platform/services.h"

namespace he {
namespace {

const std::string kLoop = std::string(build::kSoundDir) + "/bg.wav";
const std::string kEffect = std::string(build::kSoundDir) + "/collect.wav";

// Waits (generously: the machine is shared) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The mixer's channels that play now (a closed device plays none), and the volume of the one
// that does (when one does).
int channelsPlaying(const SoundService& s) { return mixerDeviceOpen(s) ? Mix_Playing(-1) : 0; }
int volumeOfThePlayingChannel(const SoundService& s) {
  if (!mixerDeviceOpen(s)) return -1;
  for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
    if (Mix_Playing(ch)) return Mix_Volume(ch, -1);
  return -1;
}

class MixerSoundTest : public ::testing::Test {
 protected:
  std::unique_ptr<SoundService> withDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    auto s = makeMixerSound();
    EXPECT_TRUE(s->load("bg", kLoop));
    EXPECT_TRUE(s->load("collect", kEffect));
    return s;
  }
};

TEST_F(MixerSoundTest, APlaybackAskedForBeforeTheDeviceOpensBeginsWithItsLatestVolume) {
  auto s = withDriver("dummy");
  Playback loop = s->play("bg", 2147483647, 1.0);
  ASSERT_NE(loop, 0u);
  s->setVolume(loop, 0.5);
  EXPECT_TRUE(s->playing(loop));
  EXPECT_FALSE(mixerDeviceOpen(*s));
  openMixerDevice(*s);
  ASSERT_TRUE(eventually([&] { return mixerDeviceOpen(*s); })) << "the dummy device never opened";
  EXPECT_EQ(channelsPlaying(*s), 1) << "the loop did not begin on the device";
  EXPECT_EQ(volumeOfThePlayingChannel(*s), MIX_MAX_VOLUME / 2);
  EXPECT_TRUE(s->playing(loop));
  s->stop(loop);
  EXPECT_FALSE(s->playing(loop));
  EXPECT_EQ(channelsPlaying(*s), 0);
}

TEST_F(MixerSoundTest, APlaybackStoppedBeforeTheDeviceOpensNeverBegins) {
  auto s = withDriver("dummy");
  Playback loop = s->play("bg", 2147483647, 1.0);
  s->stop(loop);
  EXPECT_FALSE(s->playing(loop));
  openMixerDevice(*s);
  ASSERT_TRUE(eventually([&] { return mixerDeviceOpen(*s); }));
  EXPECT_EQ(channelsPlaying(*s), 0);
  EXPECT_FALSE(s->playing(loop));
  Playback effect = s->play("collect", 0, 1.0);
  EXPECT_EQ(channelsPlaying(*s), 1);
  EXPECT_TRUE(s->playing(effect));
  s->stopAll();
  EXPECT_EQ(channelsPlaying(*s), 0);
  EXPECT_FALSE(s->playing(effect));
}

TEST_F(MixerSoundTest, WithoutADeviceLoopsPlayUntilStoppedAndEffectsAreOverAtOnce) {
  auto s = withDriver("no-such-driver");
  Playback loop = s->play("bg", 2147483647, 1.0);
  ASSERT_NE(loop, 0u);
  openMixerDevice(*s);
  // An effect that is over right away says the device has failed to open.
  ASSERT_TRUE(eventually([&] {
    Playback e = s->play("collect", 0, 1.0);
    return e != 0 && !s->playing(e);
  }));
  EXPECT_FALSE(mixerDeviceOpen(*s));
  EXPECT_TRUE(s->playing(loop));
  s->setVolume(loop, 0.2);
  EXPECT_TRUE(s->playing(loop));
  s->stop(loop);
  EXPECT_FALSE(s->playing(loop));
  Playback again = s->play("bg", 2147483647, 1.0);
  EXPECT_NE(again, loop);
  s->stopAll();
  EXPECT_FALSE(s->playing(again));
}

TEST_F(MixerSoundTest, OnlyReadableWaveFilesLoad) {
  auto s = withDriver("no-such-driver");
  std::string notWave = ::testing::TempDir() + "/not-a-sound.wav";
  std::ofstream(notWave) << "RIFF1234ABCDnot a wave at all";
  struct Case {
    const char* what;
    std::string path;
    bool loads;
  } cases[] = {
      {"a wave", kEffect, true},
      {"a missing file", ::testing::TempDir() + "/missing.wav", false},
      {"a file that is not a wave", notWave, false},
      {"an SVG", std::string(build::kContentDir) + "/shell/logo.svg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(s->load("x", c.path), c.loads) << c.what;
  EXPECT_TRUE(s->has("bg"));
  EXPECT_FALSE(s->has("never loaded"));
  EXPECT_EQ(s->play("never loaded", 0, 1.0), 0u);
}

// The dummy device open, with the loop playing on it: the device stays open while it plays.
struct OpenDevice {
  explicit OpenDevice(int lingerMs = 2000) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    s = makeMixerSound(lingerMs);
    EXPECT_TRUE(s->load("bg", kLoop));
    EXPECT_TRUE(s->load("collect", kEffect));
    loop = s->play("bg", 2147483647, 1.0);
    openMixerDevice(*s);
    EXPECT_TRUE(eventually([&] { return mixerDeviceOpen(*s); })) << "the dummy device never opened";
  }
  std::unique_ptr<SoundService> s;
  Playback loop = 0;
};

// Nothing left playing closes the device (no audio thread mixing silence); the next playback
// opens it again and plays. The device thread opens and closes it: the game's thread waits for
// neither, so the test waits for the device to get there.
TEST(MixerSoundDevice, ClosesWhenNothingPlaysAndOpensForTheNextPlayback) {
  OpenDevice d;
  auto& s = d.s;
  Playback loop = d.loop;
  Playback effect = s->play("collect", 0, 1.0);
  s->stop(effect);
  EXPECT_TRUE(mixerDeviceOpen(*s)) << "the loop still plays";
  s->stopAll();
  EXPECT_TRUE(eventually([&] { return !mixerDeviceOpen(*s); }));
  EXPECT_FALSE(s->playing(loop));
  Playback again = s->play("bg", 2147483647, 0.5);
  EXPECT_TRUE(s->playing(again)) << "a playback waits while the device opens";
  ASSERT_TRUE(eventually([&] { return mixerDeviceOpen(*s); })) << "the device did not open again";
  EXPECT_EQ(channelsPlaying(*s), 1);
  EXPECT_EQ(volumeOfThePlayingChannel(*s), MIX_MAX_VOLUME / 2);
  s->stop(again);
  EXPECT_TRUE(eventually([&] { return !mixerDeviceOpen(*s); }));
}

// After a stop closed the device, a press opens it ahead: the effect that answers the press
// starts on the device at once, rather than waiting for it to open.
TEST(MixerSoundDevice, APressOpensTheDeviceAheadOfTheEffectThatAnswersIt) {
  OpenDevice d;
  auto& s = d.s;
  s->stopAll();  // a pause
  ASSERT_TRUE(eventually([&] { return !mixerDeviceOpen(*s); }));
  mixerSoundSoon(*s);
  ASSERT_TRUE(eventually([&] { return mixerDeviceOpen(*s); })) << "a press did not open it";
  Playback effect = s->play("collect", 0, 1.0);
  EXPECT_EQ(channelsPlaying(*s), 1) << "the effect waited for the device";
  EXPECT_TRUE(s->playing(effect));
}

// An effect that ends by itself, nothing else playing, closes the device once nothing has played
// for the linger (none here): a still screen after it keeps no audio thread awake.
TEST(MixerSoundDevice, AnEffectThatEndsByItselfClosesTheDeviceAfterTheLinger) {
  OpenDevice d(0);
  auto& s = d.s;
  Playback loop = d.loop;
  Playback effect = s->play("collect", 0, 1.0);
  s->stop(loop);
  EXPECT_TRUE(mixerDeviceOpen(*s)) << "the effect still plays";
  EXPECT_TRUE(eventually([&] { return !s->playing(effect); })) << "the effect never ended";
  EXPECT_TRUE(eventually([&] { return !mixerDeviceOpen(*s); }));
  // Closed, it opens again for the next effect.
  Playback next = s->play("collect", 0, 1.0);
  EXPECT_TRUE(s->playing(next));
  EXPECT_TRUE(eventually([&] { return !s->playing(next); }));
}

}  // namespace
}  // namespace he
