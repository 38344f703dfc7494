// The audio device path: with SDL's disk driver the device writes what it plays to a file,
// which must hold exactly the samples the source gave, in order (and at most silence after).
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop/sdl_audio_output.h"

namespace {

// A ramp that never repeats within the test, so any lost, doubled or reordered block shows.
class Ramp : public platform::AudioStream {
 public:
  void renderAudio(float* out, std::size_t frames, const platform::AudioFormat& format) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(format.channels); ++i) {
      out[i] = static_cast<float>(next_++ % 100000) / 100000.0f;
      given_.push_back(out[i]);
    }
  }
  std::vector<float> given() {
    std::lock_guard<std::mutex> lock(mutex_);
    return given_;
  }

 private:
  std::mutex mutex_;
  long next_ = 0;
  std::vector<float> given_;
};

struct Folder : testing_support::TempFolder {
  Folder() : testing_support::TempFolder("audio-test") {}
};

TEST(SdlAudioOutput, TheDevicePlaysExactlyTheSamplesTheSourceGives) {
  Folder folder;
  const std::string file = folder.path() + "/device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  Ramp ramp;
  {
    platform::SdlAudioOutput output(ramp, {48000, 2});
    EXPECT_GT(output.format().sampleRate, 0);
    EXPECT_GT(output.format().channels, 0);
    // Real time for the device thread to play a few blocks (bounded).
    for (int i = 0; i < 1000 && ramp.given().size() < 8 * 1024; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<float> played(bytes.size() / sizeof(float));
  std::memcpy(played.data(), bytes.data(), played.size() * sizeof(float));
  const std::vector<float> given = ramp.given();
  ASSERT_GE(played.size(), 4096u) << "the device played too little";
  // Closing the device may write one more block it had ready; it can only be silence.
  ASSERT_GE(given.size(), 4096u);
  for (std::size_t i = 0; i < played.size(); ++i) {
    if (i < given.size()) {
      ASSERT_EQ(played[i], given[i]) << "sample " << i;
    } else {
      ASSERT_EQ(played[i], 0.0f) << "sample " << i << " after the " << given.size() << " the source gave";
    }
  }
}

}  // namespace
