// Sound on a device: interleaved 32-bit float PCM pulled from a source.
//
// The device asks its source for frames on the device's own thread, as fast as it plays
// them; a source writes silence (zeros) when it has nothing. The engine model's mixer
// reaches a device through an AudioFeed (below); the desktop plays it through SDL2
// (desktop/sdl_audio_output.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The hand-over from the mixer (main thread, in the frame) to a device (its own thread):
// a single-producer, single-consumer ring of stereo frames at the mixer's rate. The mixer
// writes every block it renders; the device pulls what has arrived. Nothing on the device
// side locks or allocates.
//
// Frames come in bursts once a frame and leave in device-sized blocks, so the device waits
// until `startFrames` are buffered before it plays (and again after running dry), which
// keeps a late frame from cutting holes into the sound. More than `maxLatencyFrames` waiting
// (a stalled frame made up at once, or the device's clock drifting from the game's) skips
// the oldest down to `startFrames`, so a click is never heard late for good. A full ring
// drops what does not fit rather than stall the game.
class AudioFeed : public AudioStream {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  explicit AudioFeed(std::size_t capacityFrames = kSampleRate / 2, std::size_t startFrames = kSampleRate / 20,
                     std::size_t maxLatencyFrames = kSampleRate * 3 / 20);
  AudioFeed(const AudioFeed&) = delete;
  AudioFeed& operator=(const AudioFeed&) = delete;

  // Producer thread. Appends up to `frames` frames (kChannels floats each); returns how many
  // fitted.
  std::size_t write(const float* samples, std::size_t frames);
  // Device thread. Expects the feed's own format; another one plays silence.
  void renderAudio(float* out, std::size_t frames, const AudioFormat& format) override;

  std::size_t capacity() const { return capacity_; }
  std::size_t buffered() const;
  std::uint64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }
  // Device blocks that found the ring dry part way.
  std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  // Frames the device skipped to catch up.
  std::uint64_t skippedFrames() const { return skipped_.load(std::memory_order_relaxed); }

 private:
  std::vector<float> ring_;
  std::size_t capacity_;
  std::size_t startFrames_;
  std::size_t maxLatencyFrames_;
  std::atomic<std::uint64_t> written_{0};  // frames ever written (producer)
  std::atomic<std::uint64_t> read_{0};     // frames ever read (device)
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::uint64_t> skipped_{0};
  bool playing_ = false;  // device thread only
};

}  // namespace platform
