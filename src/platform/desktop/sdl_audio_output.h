// Plays an AudioStream on the default audio device through SDL2.
//
// The source is always asked in the format it wanted: where the device plays another rate
// or channel count, SDL converts. SDL's environment choices apply: with
// SDL_AUDIODRIVER=disk the samples go to the file SDL_DISKAUDIOFILE names (what the tests
// use), with "dummy" nowhere.
#pragma once

#include <cstdint>

#include "platform/audio_output.h"

namespace platform {

class SdlAudioOutput {
 public:
  // Opens the device and starts playing. Throws std::runtime_error with SDL's reason when
  // there is no device.
  SdlAudioOutput(AudioStream& source, AudioFormat wanted = {});
  // Stops the device; the source is not called after this returns.
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  const AudioFormat& format() const { return format_; }

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);

  AudioStream& source_;
  AudioFormat format_;
  std::uint32_t device_ = 0;
};

}  // namespace platform
