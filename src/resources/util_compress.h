// GZIP compression of bytes and its Base64 text form, as the scripts use them.
//
// Compress writes one complete GZIP member (default level, standard header). Decompress
// reads one member back in 1024-byte chunks. The String forms carry UTF-8 text as Base64
// (standard alphabet, padded, no line breaks); an empty input gives an empty output.
//
// Errors reach the caller: a damaged GZIP stream throws CompressError with zlib's message,
// text that is not Base64 throws CompressError too, and so does output that would grow past
// kMaxDecompressedSize (64 MiB), so a small hostile payload cannot exhaust memory. Decoded
// bytes that are not valid UTF-8 come back with U+FFFD in place of each bad sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Shell {

class CompressError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace Util {

// The largest output Decompress produces (also the per-entry limit of the base data reader).
inline constexpr std::size_t kMaxDecompressedSize = std::size_t{64} << 20;

std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> rawData);
std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> zippedData);
std::string GZipCompressString(std::string_view rawString);
std::string GZipDecompressString(std::string_view zippedString);

// Base64 of bytes (standard alphabet, padded, one line) and back; FromBase64 throws
// CompressError for text that is not Base64.
std::string ToBase64(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> FromBase64(std::string_view text);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ToValidUtf8(std::string_view bytes);

}  // namespace Util
}  // namespace Shell
