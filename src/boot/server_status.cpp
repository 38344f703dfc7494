#include "boot/server_status.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <limits>
#include <msgpack.hpp>

#include "json/msgpack_json.h"
#include "json/my_json.h"

namespace Shell {

namespace {

using msgpack::type::object_type;

const char* typeName(const msgpack::object& o) {
  switch (o.type) {
    case object_type::NIL:
      return "nil";
    case object_type::BOOLEAN:
      return "a boolean";
    case object_type::POSITIVE_INTEGER:
    case object_type::NEGATIVE_INTEGER:
      return "an integer";
    case object_type::FLOAT32:
    case object_type::FLOAT64:
      return "a float";
    case object_type::STR:
      return "a string";
    case object_type::BIN:
      return "a byte array";
    case object_type::ARRAY:
      return "an array";
    case object_type::MAP:
      return "a map";
    case object_type::EXT:
      return "an extension value";
  }
  return "an unknown value";
}

// The value as the scripts see MessagePack shown as JSON.
std::string textOf(const msgpack::object& o) { return MsgpackJson::Text(o); }

// The first value under a string key, or null.
const msgpack::object* member(const msgpack::object& map, std::string_view key) {
  for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
    const msgpack::object_kv& kv = map.via.map.ptr[i];
    if (kv.key.type == object_type::STR && std::string_view(kv.key.via.str.ptr, kv.key.via.str.size) == key)
      return &kv.val;
  }
  return nullptr;
}

struct BadMember {
  std::string member;
  std::string problem;
};

std::string asString(const msgpack::object& o) { return std::string(o.via.str.ptr, o.via.str.size); }

// Reads the members one by one; the first bad one stops the reading.
class MemberReader {
 public:
  explicit MemberReader(const msgpack::object& d) : d_(d) {}

  // Null when the member is absent or nil.
  const msgpack::object* find(std::string_view key) const {
    const msgpack::object* o = member(d_, key);
    return o && o->type != object_type::NIL ? o : nullptr;
  }

  void string(std::string_view key, std::optional<std::string>& out) {
    const msgpack::object* o = find(key);
    if (!o) return;
    if (o->type != object_type::STR) return fail(key, std::string("must be a string, not ") + typeName(*o));
    out = asString(*o);
  }

  // The integer as int64; false (after failing) when it is no integer or out of range.
  bool integer(std::string_view key, const msgpack::object& o, std::int64_t low, std::int64_t high,
               std::int64_t& value) {
    if (o.type == object_type::NEGATIVE_INTEGER) {
      value = o.via.i64;
    } else if (o.type == object_type::POSITIVE_INTEGER) {
      if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        fail(key, fmt::format("is {}, out of range", o.via.u64));
        return false;
      }
      value = static_cast<std::int64_t>(o.via.u64);
    } else {
      fail(key, std::string("must be an integer, not ") + typeName(o));
      return false;
    }
    if (value < low || value > high) {
      fail(key, fmt::format("is {}, outside {}..{}", value, low, high));
      return false;
    }
    return true;
  }

  void int64(std::string_view key, std::optional<std::int64_t>& out) {
    const msgpack::object* o = find(key);
    std::int64_t v = 0;
    if (o && integer(key, *o, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), v))
      out = v;
  }

  void int32(std::string_view key, std::optional<std::int32_t>& out) {
    const msgpack::object* o = find(key);
    std::int64_t v = 0;
    if (o && integer(key, *o, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v))
      out = static_cast<std::int32_t>(v);
  }

  // Any integer, as decimal text (unsigned values above the signed range included).
  void decimal(std::string_view key, std::optional<std::string>& out) {
    const msgpack::object* o = find(key);
    if (!o) return;
    if (o->type == object_type::POSITIVE_INTEGER) {
      out = fmt::format("{}", o->via.u64);
    } else if (o->type == object_type::NEGATIVE_INTEGER) {
      out = fmt::format("{}", o->via.i64);
    } else {
      fail(key, std::string("must be an integer, not ") + typeName(*o));
    }
  }

  void strings(std::string_view key, std::optional<std::vector<std::string>>& out) {
    const msgpack::object* o = find(key);
    if (!o) return;
    if (o->type != object_type::ARRAY)
      return fail(key, std::string("must be an array of strings, not ") + typeName(*o));
    std::vector<std::string> items;
    items.reserve(o->via.array.size);
    for (std::uint32_t i = 0; i < o->via.array.size; ++i) {
      const msgpack::object& item = o->via.array.ptr[i];
      if (item.type != object_type::STR)
        return fail(key, fmt::format("must be an array of strings; item {} is {}", i, typeName(item)));
      items.push_back(asString(item));
    }
    out = std::move(items);
  }

  // A map, or a string holding a JSON object; kept as text.
  void jsonObject(std::string_view key, std::optional<std::string>& out) {
    const msgpack::object* o = find(key);
    if (!o) return;
    std::string text;
    if (o->type == object_type::MAP) {
      try {
        text = textOf(*o);
      } catch (const MsgpackDecodeError& e) {
        return fail(key, std::string("cannot be a JSON object: ") + e.what());
      }
    } else if (o->type == object_type::STR) {
      text = asString(*o);
    } else {
      return fail(key, std::string("must be a map or a JSON object text, not ") + typeName(*o));
    }
    if (!text.empty()) {
      JsonNodePtr parsed;
      try {
        parsed = MyJson::Parse(text);
      } catch (const std::exception&) {
        return fail(key, "is text that does not parse as JSON");
      }
      if (parsed && parsed->type() != jsontype::Object) return fail(key, "is JSON text, but not an object");
    }
    out = std::move(text);
  }

  const std::optional<BadMember>& bad() const { return bad_; }

 private:
  void fail(std::string_view key, std::string problem) {
    if (!bad_) bad_ = BadMember{std::string(key), std::move(problem)};
  }

  const msgpack::object& d_;
  std::optional<BadMember> bad_;
};

}  // namespace

ServerStatus::Decoded ServerStatus::Decode(std::string_view body) {
  Decoded result;
  msgpack::object_handle handle;
  try {
    // Every element takes at least one byte, so no count can honestly exceed the body size;
    // the limits keep a forged length from reserving gigabytes.
    const std::size_t n = body.size();
    const msgpack::unpack_limit limit(n, n, n, n, n, kMaxDepth);
    std::size_t offset = 0;
    handle = msgpack::unpack(body.data(), body.size(), offset, nullptr, nullptr, limit);
  } catch (const std::exception&) {
    result.fault = Fault::NotMessagePack;
    return result;
  }
  const msgpack::object& root = handle.get();
  if (root.type != object_type::MAP) {
    result.fault = Fault::RootNotMap;
    return result;
  }
  const msgpack::object* d = member(root, "d");
  if (!d) {
    result.fault = Fault::MissingD;
    return result;
  }
  if (d->type == object_type::NIL) {
    result.fault = Fault::NilD;
    return result;
  }
  if (d->type != object_type::MAP) {
    result.fault = Fault::DNotMap;
    result.problem = typeName(*d);
    return result;
  }

  ServerStatus& s = result.status;
  MemberReader read(*d);
  read.string("error", s.error);
  read.string("r_ver", s.r_ver);
  read.string("content", s.content);
  read.jsonObject("loading", s.loading);
  read.int64("cdn_status", s.cdn_status);
  read.int32("abkey", s.abkey);
  read.string("trial_ver", s.trial_ver);
  read.string("ver", s.ver);
  read.decimal("res_ver", s.res_ver);
  read.strings("cdn_domain", s.cdn_domain);
  read.int32("open_gameload", s.open_gameload);
  read.string("cdn_dir", s.cdn_dir);
  if (const auto& bad = read.bad()) {
    result.fault = Fault::BadMember;
    result.member = bad->member;
    result.problem = bad->problem;
    result.status = ServerStatus{};
    return result;
  }
  try {
    s.text = textOf(*d);
  } catch (const MsgpackDecodeError& e) {
    result.fault = Fault::UnreadableKey;
    result.problem = e.what();
    result.status = ServerStatus{};
    return result;
  }
  result.fault = Fault::None;
  return result;
}

std::string ServerStatus::Decoded::describe() const {
  switch (fault) {
    case Fault::None:
      return "a usable status document";
    case Fault::NotMessagePack:
      return "the body is not one MessagePack value (a proxy or error page instead of the gateway?)";
    case Fault::RootNotMap:
      return "the body does not start with a MessagePack map (an error page, or not the gateway's status reply?)";
    case Fault::MissingD:
      return "the reply map has no member \"d\" (the gateway has no status for this environment?)";
    case Fault::NilD:
      return "the member \"d\" is nil (the gateway sent no status)";
    case Fault::DNotMap:
      return "the member \"d\" is " + problem + ", not a map (a malformed status document)";
    case Fault::BadMember:
      return "the member \"" + member + "\" of \"d\" " + problem + " (a malformed status document)";
    case Fault::UnreadableKey:
      return "in \"d\", " + problem + " (a malformed status document)";
  }
  return "an unknown fault";
}

}  // namespace Shell
