/*
 * Decodes a complete sound file held in memory into interleaved float samples. libsndfile pulls
 * the bytes through the callbacks below, which share one Memory as their cursor. Input that cannot
 * be opened or has unusable properties gives nullopt.
 */
#include "platform/desktop/sndfile_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// A read-only view of the bytes for libsndfile's virtual I/O.
struct Memory {
  // Borrowed, so the vector must outlive the open file.
  const std::vector<std::uint8_t>* bytes;
  sf_count_t at = 0;
};

sf_count_t length(void* user) { return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes->size()); }

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes->size());
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
  // Keeps the cursor inside the data: with 100 bytes, moving 20 on from 90 stops at 100.
  m->at = std::clamp<sf_count_t>(to, 0, size);
  return m->at;
}

sf_count_t read(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes->size());
  // Near the end the count is cut short: 16 bytes wanted at 96 of 100 gives 4, then 0.
  const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->at));
  if (n > 0) std::memcpy(out, m->bytes->data() + m->at, static_cast<std::size_t>(n));
  m->at += n;
  return n;
}

sf_count_t write(const void*, sf_count_t, void*) { return 0; }
sf_count_t tell(void* user) { return static_cast<Memory*>(user)->at; }

// Files beyond this many frames (an hour at 48 kHz) are refused rather than allocated.
constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 3600;

}  // namespace

std::optional<DecodedAudio> SndfileDecoder::decode(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  SF_VIRTUAL_IO io{length, seek, read, write, tell};
  Memory memory{&bytes};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) return std::nullopt;
  // Closes the file on each return below, while io and memory still exist.
  struct Close {
    SNDFILE* f;
    ~Close() { sf_close(f); }
  } close{file};
  // Checked before the buffer is sized from these numbers.
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0 || info.frames > kMaxFrames) return std::nullopt;
  DecodedAudio out;
  out.frequency = info.samplerate;
  out.channels = info.channels;
  out.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, out.samples.data(), info.frames);
  if (got < 0) return std::nullopt;
  // Trims to the frames really read: 900 of 1000 stereo frames leave 1800 samples.
  out.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
  return out;
}

}  // namespace platform
