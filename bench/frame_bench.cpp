// Frame decoding of a game-server byte stream read in 8192-byte pieces, beside its floor:
// msgpack-cxx unpacking the same bodies alone (no framing, no gunzip, no JSON text).
//
//   Decode/300/plain    300-byte messages, flag 0
//   Decode/300/gzip     the same messages gzip-flagged
//   Decode/20K/plain    20 KB messages (a player's full inventory), flag 0
//   Decode/20K/gzip     the same, gzip-flagged
//   Unpack/300, Unpack/20K   msgpack::unpack of each plain body
// Each reports frames per second (items_per_second); scripts/bench prints Decode / Unpack.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <msgpack.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/frame_decoder.h"
#include "resources/util_compress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kRead = 8192;
constexpr std::size_t kStreamBytes = 4 << 20;  // about 4 MB of frames per pass

// A reply listing `items` inventory entries: numbers, names, nested arrays and maps.
Bytes reply(int code, int items) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_map(4);
  pk.pack(std::string("m"));
  pk.pack(code);
  pk.pack(std::string("ret"));
  pk.pack(0);
  pk.pack(std::string("time"));
  pk.pack(std::uint64_t{1767052800123});
  pk.pack(std::string("items"));
  pk.pack_array(static_cast<std::uint32_t>(items));
  for (int i = 0; i < items; ++i) {
    pk.pack_map(5);
    pk.pack(std::string("id"));
    pk.pack(100000 + i * 37);
    pk.pack(std::string("name"));
    pk.pack("equip_sword_" + std::to_string(i));
    pk.pack(std::string("count"));
    pk.pack(i % 99 + 1);
    pk.pack(std::string("rate"));
    pk.pack(0.125 * (i % 8));
    pk.pack(std::string("attrs"));
    pk.pack_array(3);
    pk.pack(i % 5);
    pk.pack(std::string("atk"));
    pk.pack(i % 2 == 0);
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return Bytes(p, p + buffer.size());
}

// The smallest reply of at least `size` bytes.
Bytes replyOfSize(std::size_t size) {
  int items = 0;
  Bytes body = reply(1002, items);
  while (body.size() < size) body = reply(1002, ++items);
  return body;
}

Bytes gzip(const Bytes& plain) { return Shell::Util::Compress(plain); }

struct Stream {
  Bytes bytes;
  std::size_t frames = 0;
};

Stream makeStream(const Bytes& body, bool compressed) {
  const Bytes payload = compressed ? gzip(body) : body;
  Stream s;
  while (s.bytes.size() < kStreamBytes) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    const std::uint8_t head[] = {static_cast<std::uint8_t>(compressed ? 1 : 0), static_cast<std::uint8_t>(n >> 24),
                                 static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                                 static_cast<std::uint8_t>(n)};
    s.bytes.insert(s.bytes.end(), std::begin(head), std::end(head));
    s.bytes.insert(s.bytes.end(), payload.begin(), payload.end());
    ++s.frames;
  }
  return s;
}

void Decode(benchmark::State& state, std::size_t size, bool compressed) {
  const Stream stream = makeStream(replyOfSize(size), compressed);
  std::vector<Shell::SocketMessage> out;
  out.reserve(stream.frames);
  for (auto _ : state) {
    Shell::FrameDecoder decoder;
    out.clear();
    const std::span<const std::uint8_t> all(stream.bytes);
    for (std::size_t at = 0; at < all.size(); at += kRead)
      decoder.Feed(all.subspan(at, std::min(kRead, all.size() - at)), out);
    if (out.size() != stream.frames) state.SkipWithError("lost frames");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * stream.frames));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes.size()));
}

void Unpack(benchmark::State& state, std::size_t size) {
  const Bytes body = replyOfSize(size);
  const std::size_t frames = makeStream(body, false).frames;
  for (auto _ : state) {
    for (std::size_t i = 0; i < frames; ++i) {
      msgpack::object_handle h = msgpack::unpack(reinterpret_cast<const char*>(body.data()), body.size());
      benchmark::DoNotOptimize(h.get().via.map.size);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}

// The names are stringified as written; a formatter's spaces would change them.
// clang-format off
BENCHMARK_CAPTURE(Decode, 300/plain, 300, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 300/gzip, 300, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 20K/plain, 20000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, 20K/gzip, 20000, true)->Unit(benchmark::kMillisecond);
// clang-format on
BENCHMARK_CAPTURE(Unpack, 300, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unpack, 20K, 20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
