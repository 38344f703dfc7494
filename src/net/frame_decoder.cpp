/*
 * Cuts a byte stream into frames and turns each body into a code and JSON text. Feed joins new
 * bytes to the carried ones and hands them to Decode, which alternates between reading a header
 * and waiting for its body, keeping that state in members so a frame may span many calls. Complete
 * bodies go to DecodeBody, which unpacks gzip first and then tries a one-pass conversion before
 * the slower one. A FrameDecodeError on the way sets a flag that blocks Feed until Reset.
 */
#include "net/frame_decoder.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "boot/util_log.h"
#include "json/msgpack_json.h"

namespace Shell {

namespace {

constexpr std::size_t kGunzipStep = 2048;

// Assembled unsigned so that a high first byte does not shift into a sign bit. 00 00 01 02 gives
// 258; FF FF FF FF gives -1, which Decode refuses.
std::int32_t readLength(const std::uint8_t* p) {
  const std::uint32_t u =
      (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  return static_cast<std::int32_t>(u);
}

// Ties inflateEnd to scope, since Gunzip leaves by exception in several places. Copying is off
// because two copies would end the same zlib state.
struct InflateStream {
  z_stream zs{};
  InflateStream() {
    // 16 + 15: a gzip wrapper around a full-window deflate stream.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
      throw FrameDecodeError("gzip: zlib could not start (out of memory?)");
    }
  }
  ~InflateStream() { inflateEnd(&zs); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

}  // namespace

std::vector<std::uint8_t> FrameDecoder::Gunzip(std::span<const std::uint8_t> data, std::size_t limit) {
  std::vector<std::uint8_t> out;
  // Guesses fourfold growth, capped by the limit, plus the one step that is added ahead of each
  // inflate call: 1000 bytes in reserve 6048.
  out.reserve(std::min(limit, data.size() * 4) + kGunzipStep);
  InflateStream s;
  s.zs.next_in = const_cast<Bytef*>(data.data());
  s.zs.avail_in = static_cast<uInt>(data.size());
  for (;;) {
    const std::size_t before = out.size();
    out.resize(before + kGunzipStep);
    s.zs.next_out = out.data() + before;
    s.zs.avail_out = static_cast<uInt>(kGunzipStep);
    const int rc = inflate(&s.zs, Z_NO_FLUSH);
    // avail_out is the room left unused, so this trims the step to what was written: 548 left of
    // 2048 keeps 1500 bytes.
    out.resize(before + (kGunzipStep - s.zs.avail_out));
    // Checked after every step, so the output passes the limit by at most one step before the call
    // fails.
    if (out.size() > limit) throw FrameDecodeError(fmt::format("gzip body unpacks to more than {} bytes", limit));
    if (rc == Z_STREAM_END) {
      // inflateReset keeps next_in and avail_in, so the next member continues from the same input
      // and is appended to the same output. Trailing bytes that are no gzip member fail there.
      if (s.zs.avail_in == 0) return out;
      // Another gzip member follows.
      if (inflateReset(&s.zs) != Z_OK) throw FrameDecodeError("gzip: zlib could not restart");
      continue;
    }
    if (rc == Z_OK) continue;
    // With the input used up, zlib can make no more progress and reports Z_BUF_ERROR; without this
    // exit a truncated body would not be told apart from a damaged one.
    if (rc == Z_BUF_ERROR && s.zs.avail_in == 0) throw FrameDecodeError("gzip body ends before its stream does");
    throw FrameDecodeError(fmt::format("gzip body is damaged ({})", s.zs.msg ? s.zs.msg : "zlib error"));
  }
}

SocketMessage FrameDecoder::DecodeBody(std::span<const std::uint8_t> body, bool compressed) {
  std::vector<std::uint8_t> plain;
  if (compressed) {
    plain = Gunzip(body, static_cast<std::size_t>(kMaxBodyLength));
    // From here on body views plain, which is declared outside the block so that it lives until
    // the return.
    body = plain;
  }
  const std::size_t sizeHint = body.size() + body.size() / 2;
  try {
    {
      // The usual message goes from bytes to text in one pass; anything unusual (and every
      // error) takes the unpacked value's path below.
      std::string json;
      std::optional<std::int64_t> code;
      // A false result, a missing code or one outside 32 bits falls through. The inner scope frees
      // the attempt's text before the body is unpacked again.
      if (MsgpackJson::CompactBytes(body, json, "m", code, sizeHint) && code &&
          *code >= std::numeric_limits<std::int32_t>::min() && *code <= std::numeric_limits<std::int32_t>::max())
        return SocketMessage{static_cast<std::int32_t>(*code), std::move(json)};
    }
    msgpack::object_handle handle = MsgpackJson::Unpack(body);
    const msgpack::object& root = handle.get();
    if (root.type != msgpack::type::MAP) throw FrameDecodeError("message body is not a MessagePack map");
    const msgpack::object* m = nullptr;
    // Stops at the first string key "m"; a later duplicate has no effect on the code.
    for (std::uint32_t i = 0; i < root.via.map.size && !m; ++i) {
      const msgpack::object& key = root.via.map.ptr[i].key;
      if (key.type == msgpack::type::STR && std::string_view(key.via.str.ptr, key.via.str.size) == "m") {
        m = &root.via.map.ptr[i].val;
      }
    }
    if (!m) throw FrameDecodeError("message has no code \"m\"");
    std::int64_t code = 0;
    // MessagePack objects keep non-negative and negative integers in different union members, so
    // each range is checked on its own: 2147483647 passes, 2147483648 is refused.
    if (m->type == msgpack::type::POSITIVE_INTEGER && m->via.u64 <= std::numeric_limits<std::int32_t>::max()) {
      code = static_cast<std::int64_t>(m->via.u64);
    } else if (m->type == msgpack::type::NEGATIVE_INTEGER && m->via.i64 >= std::numeric_limits<std::int32_t>::min()) {
      code = m->via.i64;
    } else {
      throw FrameDecodeError("message code \"m\" is not a 32-bit integer: " + MsgpackJson::Text(*m).substr(0, 64));
    }
    return SocketMessage{static_cast<std::int32_t>(code), MsgpackJson::Compact(root, sizeHint)};
  } catch (const MsgpackDecodeError& e) {
    // Converted because Decode marks the stream as failed only on FrameDecodeError.
    throw FrameDecodeError(std::string("message body: ") + e.what());
  } catch (const std::bad_alloc&) {
    throw FrameDecodeError(fmt::format("message body of {} bytes does not fit in memory", body.size()));
  }
}

void FrameDecoder::Reset() {
  isReadHead = false;
  isCompress = false;
  packageLen = 0;
  pack.clear();
  pack.shrink_to_fit();
  failed = false;
}

void FrameDecoder::Feed(std::span<const std::uint8_t> bytes, std::vector<SocketMessage>& out) {
  if (failed) throw FrameDecodeError("the stream already failed to decode; reset before feeding more");
  if (pack.empty()) {
    // The common case: decode straight from the read, carry only what is left.
    const std::size_t used = Decode(bytes.data(), bytes.size(), out);
    // When only a header was complete, pack ends up empty while isReadHead and packageLen still
    // remember it; the next call resumes at the body.
    pack.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end());
    return;
  }
  pack.insert(pack.end(), bytes.begin(), bytes.end());
  const std::size_t used = Decode(pack.data(), pack.size(), out);
  // Erased only after Decode returns. If it throws, the old bytes stay in pack, and the failed
  // flag keeps them from being decoded again.
  pack.erase(pack.begin(), pack.begin() + static_cast<std::ptrdiff_t>(used));
}

std::size_t FrameDecoder::Decode(const std::uint8_t* data, std::size_t n, std::vector<SocketMessage>& out) {
  std::size_t at = 0;
  try {
    while (at < n) {
      if (!isReadHead) {
        // Leaves a partial header unconsumed: with a 12-byte frame followed by 3 bytes, Decode
        // returns 12 and Feed carries the 3.
        if (n - at < kHeaderLength) break;
        const std::int32_t length = readLength(data + at + 1);
        if (length < 0 || length > kMaxBodyLength) {
          throw FrameDecodeError(
              fmt::format("frame length {} is outside 0..{} (a corrupt stream, or the port is not a game server)",
                          length, kMaxBodyLength));
        }
        isCompress = data[at] != 0;
        packageLen = length;
        isReadHead = true;
        at += kHeaderLength;
      }
      const std::size_t available = n - at;
      // isReadHead stays set here, so the next call skips the header branch. A length of 0 passes
      // straight on to DecodeBody in this same turn.
      if (available < static_cast<std::size_t>(packageLen)) {
        Util::LogOnScreen(
            fmt::format("消息包.....................{}_{}_{}", packageLen, available, Util::BoolText(isCompress)));
        break;
      }
      isReadHead = false;
      out.push_back(DecodeBody({data + at, static_cast<std::size_t>(packageLen)}, isCompress));
      at += static_cast<std::size_t>(packageLen);
    }
  } catch (const FrameDecodeError&) {
    failed = true;
    throw;
  }
  return at;
}

}  // namespace Shell
