// Builders of what the game server sends: MessagePack bodies, gzip, and framed messages.
#pragma once

#include <cstdint>
#include <msgpack.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "resources/util_compress.h"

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

inline Bytes gzip(const Bytes& plain) { return Shell::Util::Compress(plain); }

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
