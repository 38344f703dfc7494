/*
 * Carries mixed frames from one writing thread to one audio thread through a ring buffer without
 * locks. written_ and read_ count frames since the start and don't wrap at the capacity, so their
 * difference is the fill and the remainder gives the place in the ring. Each side stores just its
 * own counter.
 */
#include <algorithm>
#include <cstring>

#include "platform/audio_output.h"

namespace platform {

// The limits are forced into order: a start above the capacity could never be reached, and a
// latency limit below the start would skip at once.
AudioFeed::AudioFeed(std::size_t capacityFrames, std::size_t startFrames, std::size_t maxLatencyFrames)
    : ring_(std::max<std::size_t>(capacityFrames, 1) * kChannels),
      capacity_(std::max<std::size_t>(capacityFrames, 1)),
      startFrames_(std::min(startFrames, capacity_)),
      maxLatencyFrames_(std::max(maxLatencyFrames, startFrames_)) {}

std::size_t AudioFeed::buffered() const {
  return static_cast<std::size_t>(written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
}

std::size_t AudioFeed::write(const float* samples, std::size_t frames) {
  const std::uint64_t w = written_.load(std::memory_order_relaxed);
  const std::uint64_t r = read_.load(std::memory_order_acquire);
  const std::size_t room = capacity_ - static_cast<std::size_t>(w - r);
  const std::size_t n = std::min(frames, room);
  const std::size_t at = static_cast<std::size_t>(w % capacity_);
  // Splits the copy at the ring's end. With capacity 8, w at 6 and 5 frames to write, 2 go to the
  // end and 3 to the front.
  const std::size_t first = std::min(n, capacity_ - at);
  std::memcpy(&ring_[at * kChannels], samples, first * kChannels * sizeof(float));
  std::memcpy(&ring_[0], samples + first * kChannels, (n - first) * kChannels * sizeof(float));
  // Published after the copy, so a reader that sees the new count also sees the samples.
  written_.store(w + n, std::memory_order_release);
  // When the ring is full the newest frames are dropped; frames waiting to be read aren't
  // overwritten.
  if (n < frames) dropped_.fetch_add(frames - n, std::memory_order_relaxed);
  return n;
}

void AudioFeed::renderAudio(float* out, std::size_t frames, const AudioFormat& format) {
  const std::size_t channels = format.channels > 0 ? static_cast<std::size_t>(format.channels) : 0;
  std::memset(out, 0, frames * channels * sizeof(float));
  // There is no conversion, so another format gets silence and the buffered frames stay.
  if (format.sampleRate != kSampleRate || format.channels != kChannels) return;
  std::uint64_t r = read_.load(std::memory_order_relaxed);
  const std::uint64_t w = written_.load(std::memory_order_acquire);
  std::size_t available = static_cast<std::size_t>(w - r);
  if (!playing_) {
    if (available < std::max<std::size_t>(startFrames_, 1)) return;
    playing_ = true;
  }
  if (available > maxLatencyFrames_) {
    // Too far behind, it jumps to the newest startFrames_ frames: with 1000 waiting, a limit of
    // 800 and a start of 200, 800 are skipped.
    const std::size_t skip = available - startFrames_;
    r += skip;
    available -= skip;
    skipped_.fetch_add(skip, std::memory_order_relaxed);
  }
  const std::size_t n = std::min(frames, available);
  const std::size_t at = static_cast<std::size_t>(r % capacity_);
  const std::size_t first = std::min(n, capacity_ - at);
  std::memcpy(out, &ring_[at * kChannels], first * kChannels * sizeof(float));
  std::memcpy(out + first * kChannels, &ring_[0], (n - first) * kChannels * sizeof(float));
  // Stored after the copy, since it lets the writer reuse that space.
  read_.store(r + n, std::memory_order_release);
  if (n < frames) {
    // Dry: wait for a full start again rather than play every late frame in crumbs.
    underruns_.fetch_add(1, std::memory_order_relaxed);
    playing_ = false;
  }
}

}  // namespace platform
