// The desktop's audio decoder: libsndfile over the bytes in memory (WAV, Ogg Vorbis, FLAC,
// and MP3 where the installed libsndfile reads it).
#pragma once

#include "platform/audio.h"

namespace platform {

class SndfileDecoder final : public AudioDecoder {
 public:
  std::optional<DecodedAudio> decode(const std::vector<std::uint8_t>& bytes) override;
};

}  // namespace platform
