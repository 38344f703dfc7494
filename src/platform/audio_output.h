// Sound on a device: interleaved 32-bit float PCM pulled from a source.
//
// The device asks its source for frames on the device's own thread, as fast as it plays
// them; a source writes silence (zeros) when it has nothing. The mixer of the engine model
// is such a source; the desktop plays it through SDL2 (desktop/sdl_audio_output.h).
#pragma once

#include <cstddef>

namespace platform {

struct AudioFormat {
  int sampleRate = 44100;
  int channels = 2;
};

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Device thread. Fills out[0 .. frames * format.channels).
  virtual void renderAudio(float* out, std::size_t frames, const AudioFormat& format) = 0;
};

}  // namespace platform
