// The audio model: sources on scene objects, the 48 kHz mixer run by the frame loop, the
// capture and its WAV file.
#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/audio_output.h"
#include "platform/core_test_support.h"

namespace platform::testing {
namespace {

constexpr int kRate = AudioMixer::kSampleRate;

// A constant-level mono clip: easy to recognise in the mix.
std::shared_ptr<AudioClip> dcClip(const std::string& name, float level, double seconds, int rate = kRate) {
  return std::make_shared<AudioClip>(name, rate, 1,
                                     std::vector<float>(static_cast<std::size_t>(seconds * rate), level));
}

class AudioTest : public EngineTest {
 protected:
  AudioTest() : EngineTest(0.1) { engine->audio().startCapture(); }
  AudioMixer& mixer() { return engine->audio(); }
  float peak(double from, double to, int channel = 0) {
    return peakLevel(mixer().captured(), 2, kRate, channel, from, to);
  }
  AudioSource* source(const std::string& name, std::shared_ptr<AudioClip> clip) {
    auto* s = scene().createObject(name)->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->setClip(std::move(clip));
    return s;
  }
};

TEST_F(AudioTest, TheMixerRendersTheFramesClockTimeAndSourcesAddUp) {
  engine->runFrame();  // the mixer starts counting at the first frame
  auto* a = source("a", dcClip("a", 0.25f, 0.3));
  auto* b = source("b", dcClip("b", 0.5f, 10));
  b->setVolume(0.5f);
  a->play();
  b->play();
  frames(5);  // 0.5 s
  EXPECT_EQ(mixer().framesRendered(), static_cast<std::uint64_t>(kRate / 2));
  // a (0.25) for its 0.3 s plus b at half volume (0.25); then b alone.
  EXPECT_NEAR(peak(0.0, 0.29), 0.5f, 1e-5);
  EXPECT_NEAR(peak(0.31, 0.5), 0.25f, 1e-5);
  EXPECT_NEAR(peak(0.31, 0.5, 1), 0.25f, 1e-5);  // mono goes to both sides
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(mixer().playingSources(), 1u);
}

TEST_F(AudioTest, SoundKeepsRealTimeWhenTheGameIsPaused) {
  engine->runFrame();
  auto* s = source("s", dcClip("s", 0.5f, 0.25));
  engine->setTimeScale(0);
  s->play();
  frames(2);
  EXPECT_NEAR(s->time(), 0.2f, 1e-4);
  frames(1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NEAR(peak(0.0, 0.24), 0.5f, 1e-5);
  EXPECT_EQ(peak(0.26, 0.3), 0.0f);
}

TEST_F(AudioTest, LoopPitchPauseAndStop) {
  engine->runFrame();
  auto* loop = source("loop", dcClip("l", 0.5f, 0.05));
  loop->loop = true;
  loop->play();
  frames(3);
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_NEAR(peak(0.2, 0.3), 0.5f, 1e-5);

  loop->pause();
  frames(1);
  EXPECT_EQ(peak(0.31, 0.4), 0.0f);
  loop->unPause();
  frames(1);
  EXPECT_NEAR(peak(0.41, 0.5), 0.5f, 1e-5);
  loop->stop();
  frames(1);
  EXPECT_EQ(peak(0.51, 0.6), 0.0f);

  // Pitch 2 on a 24 kHz clip of 0.2 s: it lasts 0.1 s, one frame.
  auto* fast = source("fast", dcClip("f", 0.5f, 0.2, 24000));
  fast->setPitch(2);
  fast->play();
  frames(1);
  EXPECT_FALSE(fast->isPlaying());
  EXPECT_NEAR(peak(0.6, 0.69), 0.5f, 1e-5);
  EXPECT_EQ(peak(0.71, 0.8), 0.0f);
}

TEST_F(AudioTest, SourcesStopWhenDisabledOrDestroyedAndRefuseWhenInactive) {
  engine->runFrame();
  auto* s = source("s", dcClip("s", 0.5f, 5));
  s->play();
  s->gameObject()->setActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_FALSE(s->isPlaying());
  s->gameObject()->setActive(true);
  auto* t = source("t", dcClip("t", 0.5f, 5));
  t->play();
  scene().destroy(t->gameObject());
  frames(2);
  EXPECT_EQ(mixer().playingSources(), 0u);
  EXPECT_EQ(peak(0.1, 0.2), 0.0f);
  // Without a clip nothing plays.
  auto* none = scene().createObject("none")->addComponent<AudioSource>();
  none->play();
  EXPECT_FALSE(none->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeStartsASourceThatHasItsClip) {
  engine->runFrame();
  GameObject* o = scene().createObject("o");
  o->setActive(false);
  auto* s = o->addComponent<AudioSource>();
  s->setClip(dcClip("x", 0.5f, 1));
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, OneShotSoundsOverlapAndTheirObjectsGo) {
  engine->runFrame();
  auto clip = dcClip("click", 0.25f, 0.15);
  GameObject* first = AudioSource::playClipAtPoint(scene(), clip, {1, 2, 3});
  GameObject* second = AudioSource::playClipAtPoint(scene(), clip, {}, 0.5f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "One shot audio");
  frames(1);
  EXPECT_NEAR(peak(0.0, 0.09), 0.375f, 1e-5);
  frames(2);
  EXPECT_EQ(scene().find("One shot audio"), nullptr);
  EXPECT_EQ(AudioSource::playClipAtPoint(scene(), nullptr, {}), nullptr);
  (void)second;
}

TEST_F(AudioTest, ResamplingInterpolatesBetweenSamples) {
  engine->runFrame();
  // A two-sample ramp at 1 kHz, stretched to 48 output frames each.
  auto ramp = std::make_shared<AudioClip>("ramp", 1000, 2, std::vector<float>{0.0f, -0.5f, 0.5f, 0.5f});
  auto* s = source("s", ramp);
  s->play();
  std::vector<float> out(2 * 100);
  mixer().render(out.data(), 100);
  EXPECT_NEAR(out[0], 0.0f, 1e-6);
  EXPECT_NEAR(out[2 * 24], 0.25f, 1e-3);     // halfway between 0 and 0.5 on the left
  EXPECT_NEAR(out[2 * 24 + 1], 0.0f, 1e-3);  // halfway between -0.5 and 0.5 on the right
  EXPECT_FALSE(s->isPlaying());              // two samples last 2 ms = 96 frames
}

TEST_F(AudioTest, TheWavFileHoldsTheCaptureAsSixteenBitPcm) {
  const std::vector<float> samples{0.0f, 1.0f, -1.0f, 2.0f, 0.5f, -0.5f};
  const auto wav = encodeWav(samples, 2, kRate);
  ASSERT_EQ(wav.size(), 44u + 12u);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  auto u16 = [&](std::size_t at) { return static_cast<int>(wav[at] | (wav[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  EXPECT_EQ(u16(22), 2);       // channels
  EXPECT_EQ(u32(24), 48000u);  // rate
  EXPECT_EQ(u16(34), 16);      // bits
  EXPECT_EQ(u32(40), 12u);     // data bytes
  auto s16 = [&](int i) { return static_cast<std::int16_t>(u16(44 + 2 * i)); };
  EXPECT_EQ(s16(1), 32767);
  EXPECT_EQ(s16(2), -32767);
  EXPECT_EQ(s16(3), 32767);  // clamped
  EXPECT_EQ(s16(4), 16384);
}

// Stereo frames first, first + 1, ... (both channels the same), never zero.
std::vector<float> rampFrames(std::size_t first, std::size_t frames) {
  std::vector<float> out(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = static_cast<float>(first + i + 1);
  return out;
}

TEST(AudioFeedTest, WaitsForItsStartLevelWrapsAroundAndDropsWhatDoesNotFit) {
  const AudioFormat format{AudioFeed::kSampleRate, AudioFeed::kChannels};
  AudioFeed feed(/*capacityFrames=*/100, /*startFrames=*/30);
  std::vector<float> out(2 * 40, -1);
  feed.write(rampFrames(0, 20).data(), 20);
  feed.renderAudio(out.data(), 40, format);  // below the start level: silence, nothing taken
  EXPECT_EQ(out, std::vector<float>(80, 0));
  EXPECT_EQ(feed.buffered(), 20u);

  feed.write(rampFrames(20, 20).data(), 20);
  feed.renderAudio(out.data(), 40, format);
  EXPECT_EQ(out, rampFrames(0, 40));
  EXPECT_EQ(feed.underruns(), 0u);

  // Across the end of the ring, and more than fits.
  EXPECT_EQ(feed.write(rampFrames(40, 90).data(), 90), 90u);
  EXPECT_EQ(feed.write(rampFrames(130, 30).data(), 30), 10u);
  EXPECT_EQ(feed.droppedFrames(), 20u);
  std::vector<float> all(2 * 100);
  feed.renderAudio(all.data(), 100, format);
  EXPECT_EQ(all, rampFrames(40, 100));

  // Running dry plays what is left, then waits for the start level again.
  feed.write(rampFrames(140, 35).data(), 35);
  feed.renderAudio(all.data(), 50, format);
  EXPECT_EQ(std::vector<float>(all.begin(), all.begin() + 70), rampFrames(140, 35));
  EXPECT_EQ(all[70], 0);
  EXPECT_EQ(feed.underruns(), 1u);
  feed.write(rampFrames(175, 10).data(), 10);
  feed.renderAudio(out.data(), 10, format);
  EXPECT_EQ(out[0], 0);

  // Too much waiting: the device skips to the newest start level's worth.
  AudioFeed late(/*capacityFrames=*/400, /*startFrames=*/30, /*maxLatencyFrames=*/100);
  late.write(rampFrames(0, 200).data(), 200);
  late.renderAudio(out.data(), 10, format);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 20), rampFrames(170, 10));
  EXPECT_EQ(late.skippedFrames(), 170u);
  EXPECT_EQ(late.buffered(), 20u);

  // A device in another format gets silence, not misread samples.
  feed.write(rampFrames(185, 30).data(), 30);
  std::vector<float> mono(40, -1);
  feed.renderAudio(mono.data(), 40, {44100, 1});
  EXPECT_EQ(mono, std::vector<float>(40, 0));
}

// A device thread pulls while the main thread writes: what it plays, without the silence of
// its waits, is every written frame once and in order.
TEST(AudioFeedTest, ADeviceThreadPlaysEveryFrameInOrder) {
  constexpr std::size_t kFrames = 200000;
  AudioFeed feed(4096, 512, 4096);
  std::vector<float> played;
  played.reserve(kFrames * 2 + 4096);
  std::atomic<bool> done{false};
  std::thread device([&] {
    std::vector<float> block(2 * 256);
    // After the last write, what stays below the start level is never played.
    while (!done.load() || feed.buffered() >= 512) {
      feed.renderAudio(block.data(), 256, {AudioFeed::kSampleRate, AudioFeed::kChannels});
      for (float s : block)
        if (s != 0) played.push_back(s);
      std::this_thread::yield();
    }
  });
  const std::vector<float> all = rampFrames(0, kFrames);
  for (std::size_t at = 0; at < kFrames;) {
    const std::size_t n = std::min<std::size_t>(800, kFrames - at);
    if (feed.capacity() - feed.buffered() < n) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(feed.write(all.data() + at * 2, n), n);
    at += n;
  }
  done = true;
  device.join();
  EXPECT_EQ(feed.droppedFrames(), 0u);
  ASSERT_GE(played.size(), (kFrames - 512) * 2);
  for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], all[i]) << "sample " << i;
}

}  // namespace
}  // namespace platform::testing
