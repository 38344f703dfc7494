/*
 * Overrides part of the general reader so that those numbers come out most significant byte first.
 * They all pass through ReadBigEndian, and ReadString takes its length prefix from the overridden
 * ReadInt16, then shares the base class's exact read and UTF-8 decoding.
 */
#include "json/binary_reader2.h"

#include <bit>
#include <type_traits>

namespace Bases {

// Takes the bytes in stream order, reverses them and reads them little-endian, which is to
// say: most significant byte first.
template <class T>
T BinaryReader2::ReadBigEndian() {
  using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
  std::vector<std::uint8_t> bytes = ReadBytes(sizeof(T));
  // ReadBytes returns a short vector at the end of the stream instead of throwing, and the loop
  // below indexes sizeof(T) bytes.
  if (bytes.size() != sizeof(T)) throw EndOfStreamError();
  ArrayReverse(&bytes);
  U v = 0;
  // Stream bytes 12 34 are now 34 12, which gives 0x1234.
  for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<U>((v << 8) | bytes[i]);
  return std::bit_cast<T>(v);
}

std::int16_t BinaryReader2::ReadInt16() { return ReadBigEndian<std::int16_t>(); }
std::int32_t BinaryReader2::ReadInt32() { return ReadBigEndian<std::int32_t>(); }
std::int64_t BinaryReader2::ReadInt64() { return ReadBigEndian<std::int64_t>(); }
std::uint32_t BinaryReader2::ReadUInt32() { return ReadBigEndian<std::uint32_t>(); }
float BinaryReader2::ReadFloat() { return ReadBigEndian<float>(); }

std::string BinaryReader2::ReadString() {
  std::int16_t count = ReadInt16();
  if (count < 0) throw std::invalid_argument("Non-negative number required. (Parameter 'count')");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  ReadExact(bytes.data(), bytes.size());
  return DecodeUtf8(bytes);
}

void BinaryReader2::ArrayReverse(std::vector<std::uint8_t>* array) {
  if (array == nullptr) throw NullReferenceError();
  ArrayReverse(array, 0, static_cast<int>(array->size()));
}

void BinaryReader2::ArrayReverse(std::vector<std::uint8_t>* array, int index, int length) {
  if (array == nullptr) throw NullReferenceError();
  if (index < 0 || length < 0) throw std::invalid_argument("参数错误");
  // Summed in 64 bits, since index + length could overflow an int and slip past the check.
  if (static_cast<std::int64_t>(index) + length > static_cast<std::int64_t>(array->size())) {
    throw std::out_of_range("超过数组长度");
  }
  std::vector<std::uint8_t>& a = *array;
  // With an odd length the middle element stays put: index 1, length 3 swaps only elements 1 and
  // 3.
  for (int i = 0; i < length / 2; ++i) {
    std::swap(a[static_cast<std::size_t>(index + i)], a[static_cast<std::size_t>(index + length - 1 - i)]);
  }
}

}  // namespace Bases
