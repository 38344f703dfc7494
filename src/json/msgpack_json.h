// MessagePack values as JSON text: how socket messages, HTTP replies and the Util helpers
// show a MessagePack body to the scripts.
//
// Text form: maps are objects, arrays arrays, strings quoted with only '"' and '\' escaped
// (the JSON model takes the character after a backslash as it is, so this reads back exactly),
// integers and floats numbers (non-finite floats null), booleans and nil as such. Byte arrays
// render as strings of their bytes, extension values as null. A map key is written as it is
// (a key that is not a string as its own text form), because the JSON model's key reader
// takes no escapes; a key holding '"' or '}' cannot be read back, so a value with one is
// refused (MsgpackDecodeError naming the key) rather than shown with members missing. The
// compact form is that text read by the JSON model and printed compact, which is what the
// scripts receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <msgpack.hpp>
#include <span>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>

namespace Shell {

// The bytes are not one MessagePack value, or the value cannot be shown as JSON.
class MsgpackDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MsgpackJson {
 public:
  MsgpackJson() = delete;

  // Deeper nesting is refused: the JSON model would refuse it anyway.
  static constexpr std::size_t kMaxDepth = 1000;

  // Unpacks the first value of `bytes` (bytes after it are ignored). No count in the data may
  // exceed the byte count, so a forged header cannot reserve more memory than the input
  // justifies. Throws MsgpackDecodeError.
  static msgpack::object_handle Unpack(std::span<const std::uint8_t> bytes);

  // AppendText and Text throw MsgpackDecodeError for a map key the JSON model cannot read.
  static void AppendText(std::string& out, const msgpack::object& value);
  // sizeHint: room to reserve for the text (the packed size is a fair guess).
  static std::string Text(const msgpack::object& value, std::size_t sizeHint = 0);
  // Text() read back by the JSON model and printed compact. Throws MsgpackDecodeError when the
  // model refuses the text (a map with two keys of the same text, for one) or a key cannot be
  // read. A map or an array is written straight in that form, without building the model's
  // tree; other values go through the model.
  static std::string Compact(const msgpack::object& value, std::size_t sizeHint = 0);
  // Compact() of the first value packed in `bytes`, written straight from the bytes, when that
  // value is a map or an array whose text needs no more than plain string keys: true with the
  // text in `out` and, when the root is a map with an integer member `intKey`, its value in
  // intValue. False (out untouched) for anything else, which the caller unpacks and passes to
  // Compact() for the text or the error.
  static bool CompactBytes(std::span<const std::uint8_t> bytes, std::string& out, std::string_view intKey,
                           std::optional<std::int64_t>& intValue, std::size_t sizeHint = 0);
  // The same text by way of the model: Text(), parsed, printed compact.
  static std::string CompactThroughModel(const msgpack::object& value, std::size_t sizeHint = 0);
};

}  // namespace Shell
