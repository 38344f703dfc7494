#include "resources/util_compress.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Shell::Util {

namespace {

constexpr std::size_t kChunk = 1024;
// zlib and EVP count in int/uInt; large inputs go through in slices of this size (a
// multiple of 3 and of 4, so Base64 slices need no carry-over).
constexpr std::size_t kSlice = std::size_t{3} << 24;

std::string zlibMessage(const z_stream& stream, int code) {
  if (stream.msg) return stream.msg;
  switch (code) {
    case Z_BUF_ERROR:
      return "unexpected end of the compressed data";
    case Z_MEM_ERROR:
      return "out of memory";
    default:
      return "zlib error " + std::to_string(code);
  }
}

struct Deflater {
  z_stream s{};
  Deflater() {
    // 15 window bits + 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw CompressError("gzip compressor could not start: out of memory");
    }
  }
  ~Deflater() { deflateEnd(&s); }
};

struct Inflater {
  z_stream s{};
  Inflater() {
    // Gzip only: a raw zlib or deflate stream is not what the callers hand over.
    if (inflateInit2(&s, 15 + 16) != Z_OK) throw CompressError("gzip decompressor could not start: out of memory");
  }
  ~Inflater() { inflateEnd(&s); }
};

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> rawData) {
  Deflater d;
  std::vector<std::uint8_t> out;
  out.reserve(std::min<std::size_t>(rawData.size() / 2 + 64, kSlice));
  std::size_t offset = 0;
  std::uint8_t buffer[16 * kChunk];
  int code = Z_OK;
  do {
    const std::size_t take = std::min(rawData.size() - offset, kSlice);
    d.s.next_in = const_cast<Bytef*>(rawData.data() + offset);
    d.s.avail_in = static_cast<uInt>(take);
    offset += take;
    const int flush = offset == rawData.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      d.s.next_out = buffer;
      d.s.avail_out = sizeof buffer;
      code = deflate(&d.s, flush);
      if (code == Z_STREAM_ERROR) throw CompressError("gzip compression failed: " + zlibMessage(d.s, code));
      out.insert(out.end(), buffer, buffer + (sizeof buffer - d.s.avail_out));
    } while (d.s.avail_out == 0);
  } while (offset < rawData.size() || code != Z_STREAM_END);
  return out;
}

std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> zippedData) {
  std::vector<std::uint8_t> out;
  // Nothing to read gives nothing, like a stream that ends at once.
  if (zippedData.empty()) return out;
  Inflater inf;
  std::size_t offset = 0;
  const auto refill = [&] {
    if (inf.s.avail_in != 0 || offset == zippedData.size()) return;
    const std::size_t take = std::min(zippedData.size() - offset, kSlice);
    inf.s.next_in = const_cast<Bytef*>(zippedData.data() + offset);
    inf.s.avail_in = static_cast<uInt>(take);
    offset += take;
  };
  std::uint8_t chunk[kChunk];
  for (;;) {
    refill();
    inf.s.next_out = chunk;
    inf.s.avail_out = kChunk;
    const int code = inflate(&inf.s, Z_NO_FLUSH);
    const std::size_t got = kChunk - inf.s.avail_out;
    // Z_BUF_ERROR here means the input ended inside the stream.
    if (code != Z_OK && code != Z_STREAM_END) {
      throw CompressError("invalid gzip data: " + zlibMessage(inf.s, code));
    }
    if (got > kMaxDecompressedSize - out.size()) {
      throw CompressError("decompressed data exceed the limit of " + std::to_string(kMaxDecompressedSize >> 20) +
                          " MiB");
    }
    out.insert(out.end(), chunk, chunk + got);
    if (code == Z_STREAM_END) {
      // Members written one after another form one gzip file (as gzip(1) reads them).
      refill();
      if (inf.s.avail_in == 0) break;
      inflateReset(&inf.s);
    }
  }
  return out;
}

std::string ToBase64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + 1);
  for (std::size_t offset = 0; offset < bytes.size(); offset += kSlice) {
    const std::size_t take = std::min(bytes.size() - offset, kSlice);
    const std::size_t at = out.size();
    out.resize(at + (take + 2) / 3 * 4 + 1);  // EVP_EncodeBlock adds a terminating zero
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at), bytes.data() + offset,
                                  static_cast<int>(take));
    out.resize(at + static_cast<std::size_t>(n));
  }
  return out;
}

std::vector<std::uint8_t> FromBase64(std::string_view text) {
  // Line breaks and spaces are tolerated, as most Base64 readers do.
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  }
  if (clean.size() % 4 != 0) throw CompressError("invalid Base64 text: its length is not a multiple of 4");
  std::size_t padding = 0;
  while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  for (std::size_t i = 0; i + padding < clean.size(); ++i) {
    const char c = clean[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) throw CompressError("invalid Base64 text: unexpected character at position " + std::to_string(i));
  }
  std::vector<std::uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  for (std::size_t offset = 0; offset < clean.size(); offset += kSlice) {
    const std::size_t take = std::min(clean.size() - offset, kSlice);
    const std::size_t at = out.size();
    out.resize(at + take / 4 * 3);
    const int n = EVP_DecodeBlock(out.data() + at, reinterpret_cast<const unsigned char*>(clean.data() + offset),
                                  static_cast<int>(take));
    if (n < 0) throw CompressError("invalid Base64 text");
  }
  // EVP_DecodeBlock decodes the padding as zero bytes; they are not part of the data.
  out.resize(out.size() - padding);
  return out;
}

std::string ToValidUtf8(std::string_view bytes) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    if (need == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // One replacement for the longest valid start of a sequence (the maximal subpart).
    std::size_t len = 1;
    while (len <= need && i + len < n) {
      const unsigned char b = p[i + len];
      const bool fits = len == 1 ? (b >= lo && b <= hi) : isContinuation(b);
      if (!fits) break;
      ++len;
    }
    if (len == need + 1) {
      out.append(bytes.substr(i, len));
    } else {
      out += kReplacement;
    }
    i += len;
  }
  return out;
}

std::string GZipCompressString(std::string_view rawString) {
  if (rawString.empty()) return {};
  const auto* data = reinterpret_cast<const std::uint8_t*>(rawString.data());
  return ToBase64(Compress({data, rawString.size()}));
}

std::string GZipDecompressString(std::string_view zippedString) {
  if (zippedString.empty()) return {};
  const std::vector<std::uint8_t> bytes = Decompress(FromBase64(zippedString));
  return ToValidUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace Shell::Util
