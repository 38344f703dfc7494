/*
 * Converts MessagePack to JSON text. Unpack builds the object tree under limits taken from the
 * input size, and appendText walks it recursively to write the text. Compact then parses that text
 * with MyJson and writes the resulting tree out again, so its output follows MyJson's reading of
 * the text. Failures of unpacking and of the reparse both surface as MsgpackDecodeError.
 */
#include "net/msgpack_json.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "json/my_json.h"

namespace Shell {

namespace {

using msgpack::type::object_type;

// `escape` off writes the bytes as they are: used for the text form of a key that is not a
// string, which is escaped once as a whole. Escaping it level by level would double its size
// with every level of keys nested in keys, so a small message could render to gigabytes.
void appendQuoted(std::string& out, const char* data, std::size_t size, bool escape) {
  out += '"';
  if (!escape) {
    out.append(data, size);
    out += '"';
    return;
  }
  // Only quotes and backslashes are escaped; a newline is copied raw, because MyJson would read a
  // backslash followed by n as the letter n. Runs between them are copied whole: a"b becomes a\"b.
  const char* p = data;
  const char* end = data + size;
  while (p != end) {
    const char* run = p;
    while (run != end && *run != '"' && *run != '\\') ++run;
    out.append(p, run);
    if (run == end) break;
    out += '\\';
    out += *run;
    p = run + 1;
  }
  out += '"';
}

// to_chars writes the shortest text that reads back to the same value, whatever the locale. 32
// characters hold any 64-bit integer (at most 20) or double (at most 24), so ec is not examined.
template <class T>
void appendNumber(std::string& out, T value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  out.append(text, end);
}

void appendText(std::string& out, const msgpack::object& o, bool escape) {
  switch (o.type) {
    case object_type::NIL: out += "null"; return;
    case object_type::BOOLEAN: out += o.via.boolean ? "true" : "false"; return;
    case object_type::POSITIVE_INTEGER: appendNumber(out, o.via.u64); return;
    case object_type::NEGATIVE_INTEGER: appendNumber(out, o.via.i64); return;
    case object_type::FLOAT32:
    case object_type::FLOAT64:
      // Both widths are held as a double, so 0.1 sent as 32 bits prints as 0.10000000149011612.
      // NaN and infinity have no JSON form and become null.
      if (std::isfinite(o.via.f64)) {
        appendNumber(out, o.via.f64);
      } else {
        out += "null";
      }
      return;
    case object_type::STR: appendQuoted(out, o.via.str.ptr, o.via.str.size, escape); return;
    case object_type::BIN: appendQuoted(out, o.via.bin.ptr, o.via.bin.size, escape); return;
    case object_type::EXT: out += "null"; return;
    case object_type::ARRAY:
      out += '[';
      for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
        if (i) out += ',';
        appendText(out, o.via.array.ptr[i], escape);
      }
      out += ']';
      return;
    case object_type::MAP:
      out += '{';
      for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
        if (i) out += ',';
        const msgpack::object& key = o.via.map.ptr[i].key;
        if (key.type == object_type::STR) {
          appendQuoted(out, key.via.str.ptr, key.via.str.size, escape);
        } else if (!escape) {
          // Inside a key already: written as it is, in place.
          out += '"';
          appendText(out, key, false);
          out += '"';
        } else {
          // JSON keys must be strings, so another kind of key is rendered first and then quoted:
          // the key 5 becomes "5", and the array ["a"] becomes "[\"a\"]".
          std::string keyText;
          appendText(keyText, key, false);
          appendQuoted(out, keyText.data(), keyText.size(), true);
        }
        out += ':';
        appendText(out, o.via.map.ptr[i].val, escape);
      }
      out += '}';
      return;
  }
}

}  // namespace

msgpack::object_handle MsgpackJson::Unpack(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  // Caps array, map, string, binary and extension sizes at n. Every element takes at least one
  // byte, so a 5-byte input that claims a million elements is refused by its count.
  const msgpack::unpack_limit limit(n, n, n, n, n, kMaxDepth);
  std::size_t offset = 0;
  try {
    // offset ends up behind the first value and is not compared with n, so bytes after that value
    // are ignored.
    return msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), n, offset, nullptr, nullptr, limit);
  } catch (const msgpack::insufficient_bytes&) {
    throw MsgpackDecodeError(fmt::format("not MessagePack: the value is cut short ({} bytes)", n));
  } catch (const msgpack::depth_size_overflow&) {
    // Must come before size_overflow, its base class, or too deep nesting would be reported as a
    // wrong count.
    throw MsgpackDecodeError(fmt::format("MessagePack nested deeper than {} levels", kMaxDepth));
  } catch (const msgpack::size_overflow& e) {
    throw MsgpackDecodeError(
        fmt::format("not MessagePack: a count is larger than the {} bytes hold ({})", n, e.what()));
  } catch (const std::exception& e) {
    throw MsgpackDecodeError(fmt::format("not MessagePack: {}", e.what()));
  }
}

void MsgpackJson::AppendText(std::string& out, const msgpack::object& value) { appendText(out, value, true); }

std::string MsgpackJson::Text(const msgpack::object& value, std::size_t sizeHint) {
  std::string out;
  out.reserve(sizeHint);
  AppendText(out, value);
  return out;
}

std::string MsgpackJson::Compact(const msgpack::object& value, std::size_t sizeHint) {
  const std::string text = Text(value, sizeHint);
  JsonNodePtr root;
  try {
    root = MyJson::Parse(text);
  } catch (const JsonParseError& e) {
    // what() repeats the whole text, which may be megabytes; the cause is what matters.
    throw MsgpackDecodeError("the message does not read as JSON: " + e.cause_message());
  }
  std::string out;
  out.reserve(text.size());
  if (root) root->ConvertToString(out);
  return out;
}

}  // namespace Shell
