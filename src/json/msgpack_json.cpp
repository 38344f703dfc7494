#include "json/msgpack_json.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "json/my_json.h"

namespace Shell {

namespace {

using msgpack::type::object_type;

// `inKey` writes the bytes as they are: the JSON model's key reader takes no escapes. Keys
// are written in place and never escaped level by level, so keys nested in keys stay linear
// in size.
void appendQuoted(std::string& out, const char* data, std::size_t size, bool inKey) {
  out += '"';
  if (inKey) {
    out.append(data, size);
    out += '"';
    return;
  }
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

template <class T>
void appendNumber(std::string& out, T value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  out.append(text, end);
}

void appendText(std::string& out, const msgpack::object& o, bool inKey);

// A key's text without its quotes: a string as it is, anything else as its text form.
void appendKeyText(std::string& out, const msgpack::object& key) {
  if (key.type == object_type::STR) {
    out.append(key.via.str.ptr, key.via.str.size);
  } else if (key.type == object_type::BIN) {
    out.append(key.via.bin.ptr, key.via.bin.size);
  } else {
    appendText(out, key, true);
  }
}

// The key reader ends a key at the first '"' and the whole object at a '}', so a key holding
// either would silently drop members; such a value is refused instead.
void appendKey(std::string& out, const msgpack::object& key) {
  out += '"';
  const std::size_t start = out.size();
  appendKeyText(out, key);
  const std::string_view text = std::string_view(out).substr(start);
  if (text.find_first_of("\"}") != std::string_view::npos) {
    constexpr std::size_t kShown = 80;
    throw MsgpackDecodeError(fmt::format("the map key \"{}{}\" holds '\"' or '}}', which the JSON model cannot read",
                                         text.substr(0, kShown), text.size() > kShown ? "..." : ""));
  }
  out += '"';
}

void appendText(std::string& out, const msgpack::object& o, bool inKey) {
  switch (o.type) {
    case object_type::NIL: out += "null"; return;
    case object_type::BOOLEAN: out += o.via.boolean ? "true" : "false"; return;
    case object_type::POSITIVE_INTEGER: appendNumber(out, o.via.u64); return;
    case object_type::NEGATIVE_INTEGER: appendNumber(out, o.via.i64); return;
    case object_type::FLOAT32:
    case object_type::FLOAT64:
      if (std::isfinite(o.via.f64)) {
        appendNumber(out, o.via.f64);
      } else {
        out += "null";
      }
      return;
    case object_type::STR: appendQuoted(out, o.via.str.ptr, o.via.str.size, inKey); return;
    case object_type::BIN: appendQuoted(out, o.via.bin.ptr, o.via.bin.size, inKey); return;
    case object_type::EXT: out += "null"; return;
    case object_type::ARRAY:
      out += '[';
      for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
        if (i) out += ',';
        appendText(out, o.via.array.ptr[i], inKey);
      }
      out += ']';
      return;
    case object_type::MAP:
      out += '{';
      for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
        if (i) out += ',';
        const msgpack::object& key = o.via.map.ptr[i].key;
        if (inKey) {
          // Part of an outer key, which is checked as a whole.
          out += '"';
          appendKeyText(out, key);
          out += '"';
        } else {
          appendKey(out, key);
        }
        out += ':';
        appendText(out, o.via.map.ptr[i].val, inKey);
      }
      out += '}';
      return;
  }
}

}  // namespace

msgpack::object_handle MsgpackJson::Unpack(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  const msgpack::unpack_limit limit(n, n, n, n, n, kMaxDepth);
  std::size_t offset = 0;
  try {
    return msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), n, offset, nullptr, nullptr, limit);
  } catch (const msgpack::insufficient_bytes&) {
    throw MsgpackDecodeError(fmt::format("not MessagePack: the value is cut short ({} bytes)", n));
  } catch (const msgpack::depth_size_overflow&) {
    throw MsgpackDecodeError(fmt::format("MessagePack nested deeper than {} levels", kMaxDepth));
  } catch (const msgpack::size_overflow& e) {
    throw MsgpackDecodeError(
        fmt::format("not MessagePack: a count is larger than the {} bytes hold ({})", n, e.what()));
  } catch (const std::exception& e) {
    throw MsgpackDecodeError(fmt::format("not MessagePack: {}", e.what()));
  }
}

void MsgpackJson::AppendText(std::string& out, const msgpack::object& value) { appendText(out, value, false); }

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
