// Builders of what the game server sends: MessagePack bodies, gzip, and framed messages.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <msgpack.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace net_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes toBytes(const msgpack::sbuffer& buffer) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return Bytes(p, p + buffer.size());
}

// {"m": code, "d": text}
inline Bytes message(std::int64_t code, const std::string& text = "ok") {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_map(2);
  pk.pack(std::string("m"));
  pk.pack(code);
  pk.pack(std::string("d"));
  pk.pack(text);
  return toBytes(buffer);
}

inline Bytes gzip(const Bytes& plain) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&zs, static_cast<uLong>(plain.size())) + 32);
  zs.next_in = const_cast<Bytef*>(plain.data());
  zs.avail_in = static_cast<uInt>(plain.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline Bytes header(std::uint8_t flag, std::uint32_t length) {
  return {flag, static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

// A frame around `body` as given (gzip it first for a flagged frame that must decode).
inline Bytes frame(const Bytes& body, std::uint8_t flag = 0) {
  Bytes out = header(flag, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace net_test
