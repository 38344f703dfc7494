/*
 * Turns a forward stream of bytes into numbers, characters and strings. Fixed-size numbers are
 * gathered whole by ReadExact and then assembled, while ReadChar and ReadString take their bytes
 * through the virtual ReadByte, so an override of it affects them too. One lead-byte classifier
 * serves both the streaming character read and the in-memory string decoder. Each read reaches the
 * stream through stream(), which is where use after disposal is caught.
 */
#include "json/binary_reader.h"

#include <bit>
#include <stdexcept>

namespace Bases {
namespace {

// What a UTF-8 lead byte announces: the sequence length (0 for a byte that cannot start one)
// and the range allowed for the second byte, which excludes overlong forms, surrogates and
// values past U+10FFFF.
struct Lead {
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};

// Bytes 0x80 to 0xC1 and 0xF5 to 0xFF match no branch and keep length 0: continuation bytes,
// overlong leads, and leads past the Unicode range.
Lead ClassifyLead(std::uint8_t b) noexcept {
  Lead lead;
  if (b < 0x80) {
    lead.length = 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    lead.length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    lead.length = 3;
    if (b == 0xE0) lead.low = 0xA0;
    if (b == 0xED) lead.high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    lead.length = 4;
    if (b == 0xF0) lead.low = 0x90;
    if (b == 0xF4) lead.high = 0x8F;
  }
  return lead;
}

// Length of the well-formed sequence at the start of `s`, or 0 when it is malformed or cut
// short; `maximal` is then the length of its longest valid prefix (at least 1).
std::size_t Utf8Sequence(std::span<const std::uint8_t> s, std::size_t& maximal) noexcept {
  // Reads s[0] unchecked, so the span must not be empty; DecodeUtf8's loop condition ensures that.
  Lead lead = ClassifyLead(s[0]);
  maximal = 1;
  if (lead.length == 0) return 0;
  std::uint8_t low = lead.low;
  std::uint8_t high = lead.high;
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i >= s.size() || s[i] < low || s[i] > high) return 0;
    // The narrowed range applies to the second byte only; later bytes may be any continuation
    // byte.
    low = 0x80;
    high = 0xBF;
    maximal = i + 1;
  }
  return lead.length;
}

}  // namespace

BinaryReader::BinaryReader(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {
  if (!stream_) throw std::invalid_argument("Value cannot be null. (Parameter 'input')");
}

void BinaryReader::Dispose(bool disposing) {
  // Dispose(false) drops this reader's reference without closing, leaving other holders a usable
  // stream. A repeated call finds stream_ null and does nothing.
  if (stream_ && disposing) stream_->Close();
  stream_.reset();
}

Stream& BinaryReader::stream() const {
  if (!stream_) throw ObjectDisposedError();
  return *stream_;
}

void BinaryReader::ReadExact(std::uint8_t* buffer, std::size_t n) {
  Stream& s = stream();
  std::size_t got = 0;
  while (got < n) {
    // Read may return fewer bytes than asked, so the loop continues from where it stopped; only 0
    // counts as the end.
    std::size_t r = s.Read(buffer + got, n - got);
    if (r == 0) throw EndOfStreamError();
    got += r;
  }
}

template <class T>
T BinaryReader::ReadLittleEndian() {
  std::uint8_t b[sizeof(T)];
  ReadExact(b, sizeof(T));
  using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
  U v = 0;
  // Goes from the last byte to the first, so the result does not depend on the host's byte order:
  // 34 12 gives 0x12, then 0x1234.
  for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<U>((v << 8) | b[i]);
  return std::bit_cast<T>(v);
}

bool BinaryReader::ReadBoolean() { return ReadByte() != 0; }

std::uint8_t BinaryReader::ReadByte() {
  int b = stream().ReadByte();
  if (b < 0) throw EndOfStreamError();
  return static_cast<std::uint8_t>(b);
}

std::int8_t BinaryReader::ReadSByte() { return static_cast<std::int8_t>(ReadByte()); }

char32_t BinaryReader::ReadChar() {
  std::uint8_t first = ReadByte();
  Lead lead = ClassifyLead(first);
  if (lead.length == 1) return first;
  if (lead.length == 0) return U'\uFFFD';
  // Keeps the lead's payload bits: for three bytes the mask is 0x7F >> 3 = 0x0F. E2 82 AC then
  // builds 0x2, 0x82 and 0x20AC.
  char32_t c = first & (0x7F >> lead.length);
  std::uint8_t low = lead.low;
  std::uint8_t high = lead.high;
  for (std::size_t i = 1; i < lead.length; ++i) {
    std::uint8_t b = ReadByte();
    if (b < low || b > high) {
      // This byte does not continue the sequence: it starts the next character.
      stream().Seek(-1, SeekOrigin::Current);
      return U'\uFFFD';
    }
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

std::vector<std::uint8_t> BinaryReader::ReadBytes(int count) {
  if (count < 0) throw std::out_of_range("Non-negative number required. (Parameter 'count')");
  Stream& s = stream();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
  std::size_t got = 0;
  while (got < out.size()) {
    std::size_t r = s.Read(out.data() + got, out.size() - got);
    // Unlike ReadExact, the end of the stream is not an error here; the result is cut to what
    // arrived.
    if (r == 0) break;
    got += r;
  }
  out.resize(got);
  return out;
}

std::int16_t BinaryReader::ReadInt16() { return ReadLittleEndian<std::int16_t>(); }
std::uint16_t BinaryReader::ReadUInt16() { return ReadLittleEndian<std::uint16_t>(); }
std::int32_t BinaryReader::ReadInt32() { return ReadLittleEndian<std::int32_t>(); }
std::uint32_t BinaryReader::ReadUInt32() { return ReadLittleEndian<std::uint32_t>(); }
std::int64_t BinaryReader::ReadInt64() { return ReadLittleEndian<std::int64_t>(); }
std::uint64_t BinaryReader::ReadUInt64() { return ReadLittleEndian<std::uint64_t>(); }
float BinaryReader::ReadSingle() { return ReadLittleEndian<float>(); }
double BinaryReader::ReadDouble() { return ReadLittleEndian<double>(); }

std::string BinaryReader::ReadString() {
  std::uint32_t length = 0;
  for (int shift = 0;; shift += 7) {
    // Five groups (shifts 0 to 28) are enough for 32 bits, so a sixth byte is refused. Example: AC
    // 02 gives 0x2C + (2 << 7) = 300.
    if (shift > 28) throw std::runtime_error("Too many bytes in what should have been a 7 bit encoded Int32.");
    std::uint8_t b = ReadByte();
    length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  // A length with bit 31 set is negative as an Int32 and is refused before the buffer is
  // allocated.
  if (static_cast<std::int32_t>(length) < 0) {
    throw std::runtime_error("BinaryReader encountered an invalid string length.");
  }
  std::vector<std::uint8_t> bytes(length);
  ReadExact(bytes.data(), bytes.size());
  return DecodeUtf8(bytes);
}

std::string BinaryReader::DecodeUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t maximal = 0;
    std::size_t n = Utf8Sequence(bytes.subspan(i), maximal);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skips only the valid prefix, so the offending byte is examined again: E2 82 41 yields one
      // U+FFFD, then 'A'. maximal is at least 1, which keeps the loop advancing.
      i += maximal;
    } else {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
      i += n;
    }
  }
  return out;
}

}  // namespace Bases
