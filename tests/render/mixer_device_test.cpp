// The game's sound on the device: the mixer feeds an AudioFeed, SDL's audio thread plays it.
// With SDL's disk driver (real-time pace) the device writes what it played to a file, which
// must hold exactly the samples the capture (--audio-out's source) holds, after a start
// offset of silence.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/desktop/sdl_audio_output.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "support/temp_folder.h"

namespace {

using namespace platform;

std::size_t firstSound(const std::vector<float>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) return i;
  return samples.size();
}

TEST(MixerOnTheDevice, TheDevicePlaysTheSamplesTheCaptureHolds) {
  testing_support::TempFolder folder("mixer-device");
  const std::string file = folder.path() + "/device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");  // the driver's own pace: a block's length per block

  Engine engine(std::make_unique<ManualClock>(1.0 / 60), 60);
  // Half a second of a tone that never touches zero, stereo with different sides.
  constexpr int kRate = AudioMixer::kSampleRate;
  std::vector<float> tone(kRate / 2 * 2);
  for (std::size_t f = 0; f < tone.size() / 2; ++f) {
    tone[2 * f] = 0.3f + 0.2f * std::sin(static_cast<float>(f) * 0.05f);
    tone[2 * f + 1] = -0.25f + 0.1f * std::cos(static_cast<float>(f) * 0.013f);
  }
  auto* source = engine.scene().createObject("music")->addComponent<AudioSource>();
  source->playOnAwake = false;
  source->setClip(std::make_shared<AudioClip>("tone", kRate, 2, tone));
  source->setVolume(0.8f);

  AudioFeed feed;
  engine.audio().setFeed(&feed);
  engine.audio().startCapture();
  {
    SdlAudioOutput device(feed, {AudioFeed::kSampleRate, AudioFeed::kChannels});
    engine.runFrame();
    source->play();
    // The simulated clock keeps pace with the device, as the real one would, a little
    // ahead of it (bounded: ~10 s).
    const std::size_t wanted = tone.size() + kRate / 5 * 2;
    for (int i = 0; i < 5000 && engine.audio().captured().size() < wanted; ++i) {
      if (feed.buffered() < kRate / 10)
        engine.runFrame();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(feed.underruns(), 0u) << "the device ran dry while frames kept coming";
    EXPECT_EQ(feed.skippedFrames(), 0u);
    // The end of the stream runs dry, as it should.
    for (int i = 0; i < 2000 && feed.buffered() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  engine.audio().setFeed(nullptr);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<float> played(bytes.size() / sizeof(float));
  std::memcpy(played.data(), bytes.data(), played.size() * sizeof(float));
  const std::vector<float>& heard = engine.audio().captured();
  const std::size_t from = firstSound(heard), at = firstSound(played);
  ASSERT_LT(from, heard.size()) << "the capture is silent";
  ASSERT_LT(at, played.size()) << "the device played only silence";
  EXPECT_EQ(at % 2, 0u) << "the device's channels are swapped";
  // Everything from the first sound on, the tone and the silence after it.
  const std::size_t n = heard.size() - from;
  ASSERT_GE(played.size() - at, n - kRate / 20 * 2) << "the device played too little";
  for (std::size_t i = 0; i < std::min(n, played.size() - at); ++i)
    ASSERT_EQ(played[at + i], heard[from + i]) << "sample " << i << " after the first sound";
}

}  // namespace
