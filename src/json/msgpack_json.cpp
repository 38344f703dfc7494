#include "json/msgpack_json.h"

#include <fmt/format.h>

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "json/json_number.h"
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
    case object_type::NIL:
      out += "null";
      return;
    case object_type::BOOLEAN:
      out += o.via.boolean ? "true" : "false";
      return;
    case object_type::POSITIVE_INTEGER:
      appendNumber(out, o.via.u64);
      return;
    case object_type::NEGATIVE_INTEGER:
      appendNumber(out, o.via.i64);
      return;
    case object_type::FLOAT32:
    case object_type::FLOAT64:
      if (std::isfinite(o.via.f64)) {
        appendNumber(out, o.via.f64);
      } else {
        out += "null";
      }
      return;
    case object_type::STR:
      appendQuoted(out, o.via.str.ptr, o.via.str.size, inKey);
      return;
    case object_type::BIN:
      appendQuoted(out, o.via.bin.ptr, o.via.bin.size, inKey);
      return;
    case object_type::EXT:
      out += "null";
      return;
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

// A key the model reads back as it is (no '"', no '}').
bool plainKey(const char* p, std::size_t n) {
  for (const char* end = p + n; p != end; ++p)
    if (*p == '"' || *p == '}') return false;
  return true;
}

// The model would refuse the text; the caller asks the model for its exact error.
struct ModelRefuses {};

// Writes into a string sized ahead, so each character costs a store rather than a call.
class Writer {
 public:
  explicit Writer(std::size_t sizeHint) { out_.resize(std::max<std::size_t>(sizeHint, 64)); }
  char* room(std::size_t n) {
    if (used_ + n > out_.size()) [[unlikely]]
      grow(n);
    return out_.data() + used_;
  }
  void put(char c) {
    *room(1) = c;
    ++used_;
  }
  void put(const char* p, std::size_t n) {
    if (n) std::memcpy(room(n), p, n);
    used_ += n;
  }
  void put(std::string_view s) { put(s.data(), s.size()); }
  // After writing n characters at room(n).
  void advance(std::size_t n) { used_ += n; }
  std::size_t size() const { return used_; }
  std::string_view view(std::size_t at, std::size_t n) const { return {out_.data() + at, n}; }
  std::string take() {
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  [[gnu::noinline]] void grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, used_ + n)); }

  std::string out_;
  std::size_t used_ = 0;
};

void writeQuoted(Writer& w, const char* p, std::size_t size) {
  w.put('"');
  const char* end = p + size;
  while (p != end) {
    const char* run = p;
    while (run != end && *run != '"' && *run != '\\') ++run;
    w.put(p, static_cast<std::size_t>(run - p));
    if (run == end) break;
    w.put('\\');
    w.put(*run);
    p = run + 1;
  }
  w.put('"');
}

// As the model prints the double it reads: integers below 10^15 in magnitude are their
// digits; anything else takes the model's own printer.
template <class Int>
void writeInteger(Writer& w, Int v) {
  constexpr Int kPlain = 1'000'000'000'000'000;
  if (v < kPlain && (std::is_unsigned_v<Int> || v > -kPlain)) {
    char* at = w.room(24);
    w.advance(static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at));
    return;
  }
  thread_local std::string text;
  text.clear();
  detail::AppendNumber(text, static_cast<double>(v));
  w.put(text);
}

// The compact text written straight from the value: what the JSON model prints after reading
// Text(). Strings and keys come out as Text() has them; numbers as the model holds them (a
// double, printed with 15 significant digits); a repeated key text or too deep a nesting is
// refused as the model refuses it (whose error, which may name an unreadable key further on,
// is then the one reported).
void writeCompact(Writer& w, const msgpack::object& o, int depth) {
  switch (o.type) {
    case object_type::NIL:
      w.put("null");
      return;
    case object_type::BOOLEAN:
      w.put(o.via.boolean ? std::string_view("true") : std::string_view("false"));
      return;
    case object_type::POSITIVE_INTEGER:
      writeInteger(w, o.via.u64);
      return;
    case object_type::NEGATIVE_INTEGER:
      writeInteger(w, o.via.i64);
      return;
    case object_type::FLOAT32:
    case object_type::FLOAT64:
      if (std::isfinite(o.via.f64)) {
        thread_local std::string text;
        text.clear();
        detail::AppendNumber(text, o.via.f64);
        w.put(text);
      } else {
        w.put("null");
      }
      return;
    case object_type::STR:
      writeQuoted(w, o.via.str.ptr, o.via.str.size);
      return;
    case object_type::BIN:
      writeQuoted(w, o.via.bin.ptr, o.via.bin.size);
      return;
    case object_type::EXT:
      w.put("null");
      return;
    case object_type::ARRAY:
    case object_type::MAP:
      break;
  }
  if (++depth > MyJson::kMaxDepth) throw ModelRefuses{};
  if (o.type == object_type::ARRAY) {
    w.put('[');
    for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
      if (i) w.put(',');
      writeCompact(w, o.via.array.ptr[i], depth);
    }
    w.put(']');
    return;
  }
  // Key texts are found again by their place in the output.
  constexpr std::uint32_t kLinearKeys = 16;
  struct Span {
    std::size_t at, size;
  };
  Span spans[kLinearKeys];
  std::unordered_set<std::string> many;
  w.put('{');
  for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
    if (i) w.put(',');
    const msgpack::object& k = o.via.map.ptr[i].key;
    w.put('"');
    const std::size_t keyAt = w.size();
    if (k.type == object_type::STR && plainKey(k.via.str.ptr, k.via.str.size)) {
      w.put(k.via.str.ptr, k.via.str.size);
    } else {
      std::string text;
      appendKey(text, k);  // refuses a key the model cannot read
      w.put(std::string_view(text).substr(1, text.size() - 2));
    }
    const std::string_view key = w.view(keyAt, w.size() - keyAt);
    bool repeated = false;
    if (o.via.map.size <= kLinearKeys) {
      for (std::uint32_t j = 0; j < i; ++j)
        if (spans[j].size == key.size() &&
            (key.empty() || (w.view(spans[j].at, 1)[0] == key[0] && w.view(spans[j].at, spans[j].size) == key)))
          repeated = true;
      spans[i] = {keyAt, key.size()};
    } else {
      repeated = !many.emplace(key).second;
    }
    if (repeated) throw ModelRefuses{};
    w.put("\":", 2);
    writeCompact(w, o.via.map.ptr[i].val, depth);
  }
  w.put('}');
}

// The compact text written straight from the packed bytes, for the values it is sure of:
// string keys the model reads back as they are, no repeated key, modest nesting. Anything
// else (bytes that do not unpack, other keys, deep values) gives up, and the caller takes the
// unpacked value's path, whose text and errors are the reference.
class PackedWriter {
 public:
  PackedWriter(std::span<const std::uint8_t> bytes, Writer& w)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()), w_(w) {}

  // Writes the root container; false to give up. `intKey`'s integer value in a root map is
  // stored in intValue.
  bool root(std::string_view intKey, std::optional<std::int64_t>& intValue) {
    if (p_ == end_) return false;
    const std::uint8_t b = *p_;
    const bool map = (b >= 0x80 && b <= 0x8f) || b == 0xde || b == 0xdf;
    const bool array = (b >= 0x90 && b <= 0x9f) || b == 0xdc || b == 0xdd;
    if (!map && !array) return false;
    intKey_ = intKey;
    intValue_ = &intValue;
    return value(0);
  }

 private:
  // Deep values take the reference path, which knows both libraries' limits exactly.
  static constexpr int kMaxDepth = 200;

  bool need(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
  std::uint64_t be(int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p_[i];
    p_ += n;
    return v;
  }
  // A count or size of n bytes after the type byte.
  bool length(int n, std::uint64_t& out) {
    if (!need(static_cast<std::size_t>(n))) return false;
    out = be(n);
    return true;
  }
  bool skip(std::uint64_t n) {
    if (!need(n)) return false;
    p_ += n;
    return true;
  }
  bool quoted(std::uint64_t n) {
    if (!need(n)) return false;
    writeQuoted(w_, reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n));
    p_ += n;
    return true;
  }
  template <class Int>
  void integer(Int v, int depth, bool isIntKey) {
    writeInteger(w_, v);
    if (isIntKey && depth == 1) {
      if constexpr (std::is_unsigned_v<Int>) {
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          *intValue_ = static_cast<std::int64_t>(v);
      } else {
        *intValue_ = v;
      }
    }
  }
  void real(double v) {
    if (std::isfinite(v)) {
      thread_local std::string text;
      text.clear();
      detail::AppendNumber(text, v);
      w_.put(text);
    } else {
      w_.put("null");
    }
  }

  bool value(int depth, bool isIntKey = false) {
    if (!need(1)) return false;
    const std::uint8_t b = *p_++;
    if (b <= 0x7f) return integer(std::uint64_t{b}, depth, isIntKey), true;
    if (b >= 0xe0) return integer(std::int64_t{static_cast<std::int8_t>(b)}, depth, isIntKey), true;
    if (b >= 0xa0 && b <= 0xbf) return quoted(b & 0x1f);
    if (b <= 0x8f) return map(b & 0x0f, depth);
    if (b <= 0x9f) return array(b & 0x0f, depth);
    std::uint64_t n = 0;
    switch (b) {
      case 0xc0:
        w_.put("null");
        return true;
      case 0xc2:
        w_.put("false");
        return true;
      case 0xc3:
        w_.put("true");
        return true;
      case 0xc4:
      case 0xd9:
        return length(1, n) && quoted(n);
      case 0xc5:
      case 0xda:
        return length(2, n) && quoted(n);
      case 0xc6:
      case 0xdb:
        return length(4, n) && quoted(n);
      case 0xc7:
      case 0xc8:
      case 0xc9:
        if (!length(b == 0xc7 ? 1 : b == 0xc8 ? 2 : 4, n) || !skip(n + 1)) return false;
        w_.put("null");
        return true;
      case 0xd4:
      case 0xd5:
      case 0xd6:
      case 0xd7:
      case 0xd8:
        if (!skip(1 + (std::uint64_t{1} << (b - 0xd4)))) return false;
        w_.put("null");
        return true;
      case 0xca: {
        if (!need(4)) return false;
        const auto bits = static_cast<std::uint32_t>(be(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        real(static_cast<double>(f));
        return true;
      }
      case 0xcb: {
        if (!need(8)) return false;
        const std::uint64_t bits = be(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        real(d);
        return true;
      }
      case 0xcc:
      case 0xcd:
      case 0xce:
      case 0xcf: {
        const int size = 1 << (b - 0xcc);
        if (!need(static_cast<std::size_t>(size))) return false;
        integer(be(size), depth, isIntKey);
        return true;
      }
      case 0xd0:
      case 0xd1:
      case 0xd2:
      case 0xd3: {
        const int size = 1 << (b - 0xd0);
        if (!need(static_cast<std::size_t>(size))) return false;
        const std::uint64_t raw = be(size);
        const int shift = 64 - 8 * size;
        // Sign-extended; a non-negative one is a positive integer to msgpack-cxx, printed alike.
        const auto v = static_cast<std::int64_t>(raw << shift) >> shift;
        integer(v, depth, isIntKey);
        return true;
      }
      case 0xdc:
        return length(2, n) && array(n, depth);
      case 0xdd:
        return length(4, n) && array(n, depth);
      case 0xde:
        return length(2, n) && map(n, depth);
      case 0xdf:
        return length(4, n) && map(n, depth);
      default:
        return false;  // 0xc1, never used
    }
  }

  bool array(std::uint64_t n, int depth) {
    if (++depth > kMaxDepth || !need(n)) return false;
    w_.put('[');
    for (std::uint64_t i = 0; i < n; ++i) {
      if (i) w_.put(',');
      if (!value(depth)) return false;
    }
    w_.put(']');
    return true;
  }

  // A plain string key: its bytes, or false for any other key.
  bool key(std::string_view& out) {
    if (!need(1)) return false;
    const std::uint8_t b = *p_;
    std::uint64_t n = 0;
    if (b >= 0xa0 && b <= 0xbf) {
      ++p_;
      n = b & 0x1f;
    } else if (b == 0xd9 || b == 0xda || b == 0xdb) {
      ++p_;
      if (!length(b == 0xd9 ? 1 : b == 0xda ? 2 : 4, n)) return false;
    } else {
      return false;
    }
    if (!need(n)) return false;
    out = std::string_view(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n));
    p_ += n;
    return plainKey(out.data(), out.size());
  }

  bool map(std::uint64_t n, int depth) {
    if (++depth > kMaxDepth || !need(n * 2)) return false;
    // Keys seen so far, as views into the packed bytes (which stay put while the text grows):
    // a small map compares them one by one, a larger one keeps a set.
    constexpr std::uint64_t kLinearKeys = 16;
    struct Seen {
      const char* at;
      std::size_t size;
    };
    Seen keys[kLinearKeys];  // filled as the keys are read
    std::optional<std::unordered_set<std::string_view>> many;
    if (n > kLinearKeys) many.emplace();
    w_.put('{');
    for (std::uint64_t i = 0; i < n; ++i) {
      std::string_view k;
      if (!key(k)) return false;
      if (!many) {
        for (std::uint64_t j = 0; j < i; ++j)
          if (keys[j].size == k.size() && std::memcmp(keys[j].at, k.data(), k.size()) == 0) return false;
        keys[i] = {k.data(), k.size()};
      } else if (!many->insert(k).second) {
        return false;
      }
      // ,"key": in one piece
      char* at = w_.room(k.size() + 4);
      if (i) *at++ = ',';
      *at++ = '"';
      std::memcpy(at, k.data(), k.size());
      at += k.size();
      *at++ = '"';
      *at++ = ':';
      w_.advance(k.size() + (i ? 4 : 3));
      if (!value(depth, depth == 1 && k == intKey_)) return false;
    }
    w_.put('}');
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  Writer& w_;
  std::string_view intKey_;
  std::optional<std::int64_t>* intValue_ = nullptr;
};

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
  if (value.type == object_type::MAP || value.type == object_type::ARRAY) {
    try {
      Writer w(sizeHint);
      writeCompact(w, value, 0);
      return w.take();
    } catch (const ModelRefuses&) {
    }
  }
  return CompactThroughModel(value, sizeHint);
}

bool MsgpackJson::CompactBytes(std::span<const std::uint8_t> bytes, std::string& out, std::string_view intKey,
                               std::optional<std::int64_t>& intValue, std::size_t sizeHint) {
  intValue.reset();
  Writer w(sizeHint);
  PackedWriter writer(bytes, w);
  if (!writer.root(intKey, intValue)) {
    intValue.reset();
    return false;
  }
  out = w.take();
  return true;
}

std::string MsgpackJson::CompactThroughModel(const msgpack::object& value, std::size_t sizeHint) {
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
