// BinaryReader2: the reader of the base data tables. The signed integers, ReadUInt32,
// ReadFloat and ReadString are big-endian (network order); every other read keeps the
// general reader's little-endian order, ReadUInt16, ReadUInt64, ReadSingle and ReadDouble
// included.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/binary_reader.h"

namespace Bases {

// An operation was given an absent array.
class NullReferenceError : public std::logic_error {
 public:
  NullReferenceError() : std::logic_error("Object reference not set to an instance of an object.") {}
};

class BinaryReader2 : public BinaryReader {
 public:
  explicit BinaryReader2(std::shared_ptr<Stream> stream) : BinaryReader(std::move(stream)) {}

  std::int16_t ReadInt16() override;
  std::int32_t ReadInt32() override;
  std::int64_t ReadInt64() override;
  std::uint32_t ReadUInt32() override;
  // 4 bytes, big-endian IEEE 754 single (ReadSingle stays little-endian).
  float ReadFloat();
  // A big-endian signed 16-bit byte count, then that many bytes of UTF-8 (a malformed
  // sequence reads as U+FFFD). std::invalid_argument for a negative count.
  std::string ReadString() override;

  // Reverses the whole array, or `length` elements from `index`, in place.
  // NullReferenceError for a null array, std::invalid_argument("参数错误") for a negative index
  // or length, std::out_of_range("超过数组长度") when index + length passes the end.
  static void ArrayReverse(std::vector<std::uint8_t>* array);
  static void ArrayReverse(std::vector<std::uint8_t>* array, int index, int length);

 private:
  template <class T>
  T ReadBigEndian();
};

}  // namespace Bases
