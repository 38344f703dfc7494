// Decoding encoded clips with the desktop's decoder, and clips from encoded bytes becoming
// playable once a decoder is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/sndfile_decoder.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

// A sine of amplitude 0.5 in steps of 0.01 radian: it stays within -0.5 to 0.5, so 16-bit encoding
// never clips it.
std::vector<float> ramp(std::size_t n) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.5f;
  return s;
}

TEST(SndfileDecoder, ReadsAWavFileBackWithinItsSampleSize) {
  const auto samples = ramp(2 * 4800);
  SndfileDecoder decoder;
  auto pcm = decoder.decode(encodeWav(samples, 2, 44100));
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->frequency, 44100);
  EXPECT_EQ(pcm->channels, 2);
  ASSERT_EQ(pcm->samples.size(), samples.size());
  // The step of 97 is odd, so the checks alternate between the two interleaved channels. The
  // tolerance is one 16-bit step plus a little for float rounding.
  for (std::size_t i = 0; i < samples.size(); i += 97) EXPECT_NEAR(pcm->samples[i], samples[i], 1.0 / 32767 + 1e-6);
}

TEST(SndfileDecoder, RefusesWhatIsNotSound) {
  SndfileDecoder decoder;
  EXPECT_FALSE(decoder.decode({}));
  EXPECT_FALSE(decoder.decode(std::vector<std::uint8_t>(1000, 0x42)));
  auto wav = encodeWav(ramp(100), 1, 8000);
  // The header that encodeWav writes is 44 bytes long, so 30 bytes end before the sample data.
  wav.resize(30);  // cut inside the header
  EXPECT_FALSE(decoder.decode(wav));
}

TEST(SndfileDecoder, AnEncodedClipIsDecodedWhenTheDesktopIsUpAndPlays) {
  testing_support::TempFolder folder("decoder");
  std::ostringstream log;
  DesktopPlatform desktop(testing_support::desktopConfig(folder.path(), log, 0.1));
  const auto bytes = encodeWav(std::vector<float>(4800, 0.25f), 1, 48000);
  // Made after the desktop, which brings the decoder. The 4800 mono samples at 48000 Hz last 0.1
  // s, which takes the place of the announced 9 s.
  auto clip = std::make_shared<AudioClip>("click", 22050, 2, 9.0f, bytes);  // announced values are replaced
  ASSERT_TRUE(clip->decoded());
  EXPECT_EQ(clip->frequency(), 48000);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_NEAR(clip->length(), 0.1f, 1e-6);

  Engine& engine = desktop.engine();
  engine.audio().startCapture();
  // The mixer starts counting at the first frame, so one runs before play() and the sound begins
  // at time 0 of the capture.
  engine.runFrame();
  auto* source = engine.scene().createObject("s")->addComponent<AudioSource>();
  source->setClip(clip);
  source->play();
  engine.runFrame();
  // Channel 1 is the right side, which a mono clip must reach too. The window closes at 0.09 s,
  // before the clip ends.
  EXPECT_NEAR(peakLevel(engine.audio().captured(), 2, 48000, 1, 0, 0.09), 0.25f, 1e-4);
}

TEST(SndfileDecoder, WithoutADecoderAnEncodedClipStaysEncoded) {
  // No desktop exists in this test, so the announced 1.5 s remains the length.
  AudioClip clip("x", 22050, 2, 1.5f, {1, 2, 3});
  EXPECT_FALSE(clip.decoded());
  EXPECT_EQ(clip.length(), 1.5f);
}

}  // namespace
}  // namespace platform
