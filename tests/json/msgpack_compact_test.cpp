// MessagePack maps and arrays are written compact straight from the value; the text must be
// exactly what the JSON model prints after reading Text(), error for error. Random values
// (all kinds, keys that repeat or cannot be read, odd numbers, deep nesting) and every
// MessagePack value found in the frame decoder's fuzz corpus are checked both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <msgpack.hpp>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "json/msgpack_json.h"

namespace {

using Shell::MsgpackDecodeError;
using Shell::MsgpackJson;
using Pk = msgpack::packer<msgpack::sbuffer>;

struct Outcome {
  std::optional<std::string> text;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

template <class F>
Outcome outcomeOf(F f) {
  try {
    return {f(), ""};
  } catch (const MsgpackDecodeError& e) {
    return {std::nullopt, e.what()};
  }
}

void expectSameBothWays(const msgpack::object& value, const std::string& what) {
  const Outcome direct = outcomeOf([&] { return MsgpackJson::Compact(value); });
  const Outcome model = outcomeOf([&] { return MsgpackJson::CompactThroughModel(value); });
  EXPECT_EQ(direct.text, model.text) << what;
  EXPECT_EQ(direct.error, model.error) << what;
}

// Straight from the bytes: when it answers at all, the text is Compact()'s, and it never
// answers for bytes that do not unpack. Returns whether it answered.
bool expectBytesAgree(std::span<const std::uint8_t> bytes, const std::string& what) {
  std::string text;
  std::optional<std::int64_t> m;
  if (!MsgpackJson::CompactBytes(bytes, text, "m", m)) return false;
  std::optional<msgpack::object_handle> handle;
  try {
    handle = MsgpackJson::Unpack(bytes);
  } catch (const MsgpackDecodeError& e) {
    ADD_FAILURE() << what << ": written from bytes that do not unpack (" << e.what() << ")";
    return true;
  }
  const Outcome reference = outcomeOf([&] { return MsgpackJson::Compact(handle->get()); });
  EXPECT_EQ(std::optional<std::string>(text), reference.text) << what << " " << reference.error;
  return true;
}

class RandomValue {
 public:
  // plainKeys: keys are strings the model reads as they are (some repeat).
  explicit RandomValue(std::uint32_t seed, bool plainKeys = false) : random_(seed), plainKeys_(plainKeys) {}

  void container(Pk& p, int depth) {
    if (pick(2) == 0) {
      const std::uint32_t n = static_cast<std::uint32_t>(pick(depth > 3 ? 3 : 24));
      p.pack_map(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        key(p);
        value(p, depth + 1);
      }
    } else {
      const std::uint32_t n = static_cast<std::uint32_t>(pick(depth > 3 ? 3 : 8));
      p.pack_array(n);
      for (std::uint32_t i = 0; i < n; ++i) value(p, depth + 1);
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string text() {
    static const char kChars[] = {'a', 'b', '"', '\\', '}', '{', ' ', '\n', '\0', ':', ',', '[', '\xc3', '\xa9', '1'};
    std::string s;
    const int n = pick(6);
    for (int i = 0; i < n; ++i) s += kChars[pick(sizeof kChars)];
    return s;
  }

  void str(Pk& p, const std::string& s) {
    p.pack_str(static_cast<std::uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
  }

  void number(Pk& p) {
    static const double kDoubles[] = {0.0,
                                      -0.0,
                                      0.1,
                                      1.0 / 3,
                                      1e15,
                                      1e16,
                                      123456789012345678.0,
                                      1e-5,
                                      5e-324,
                                      1.7976931348623157e308,
                                      0.30000000000000004,
                                      -2.5,
                                      std::numeric_limits<double>::infinity(),
                                      std::nan("")};
    switch (pick(6)) {
      case 0:
        p.pack(static_cast<std::int64_t>(pick(2000)) - 1000);
        break;
      case 1:
        p.pack(std::uniform_int_distribution<std::uint64_t>()(random_));
        break;
      case 2:
        p.pack(std::numeric_limits<std::int64_t>::min() + pick(3));
        break;
      case 3:
        p.pack(kDoubles[pick(sizeof kDoubles / sizeof *kDoubles)]);
        break;
      case 4:
        p.pack(std::uniform_real_distribution<double>(-1e20, 1e20)(random_));
        break;
      default:
        p.pack(static_cast<float>(std::uniform_real_distribution<double>(-100, 100)(random_)));
        break;
    }
  }

  void key(Pk& p) {
    if (plainKeys_) {
      static const char* kNames[] = {"m", "id", "name", "items", "a", "é", "with space", "", "1", "x:y", "{", "\\"};
      if (pick(8) == 0) return str(p, kNames[pick(sizeof kNames / sizeof *kNames)]);
      return str(p, "k" + std::to_string(pick(1 << 20)));
    }
    switch (pick(8)) {
      case 0:
        number(p);
        break;
      case 1:
        p.pack_nil();
        break;
      case 2:
        p.pack_array(1), p.pack(pick(3));
        break;
      case 3: {  // only a few names, so keys repeat
        static const char* kNames[] = {"a", "b", "c", "1", "null", ""};
        str(p, kNames[pick(6)]);
        break;
      }
      default:
        str(p, text());
        break;
    }
  }

  void value(Pk& p, int depth) {
    switch (pick(depth > 5 ? 7 : 9)) {
      case 0:
        p.pack_nil();
        break;
      case 1:
        pick(2) ? p.pack_true() : p.pack_false();
        break;
      case 2:
      case 3:
        number(p);
        break;
      case 4:
        str(p, text());
        break;
      case 5: {
        const std::string b = text();
        p.pack_bin(static_cast<std::uint32_t>(b.size()));
        p.pack_bin_body(b.data(), static_cast<std::uint32_t>(b.size()));
        break;
      }
      case 6:
        p.pack_ext(1, 1), p.pack_ext_body("x", 1);
        break;
      default:
        container(p, depth);
        break;
    }
  }

  std::mt19937 random_;
  bool plainKeys_;
};

TEST(MsgpackCompact, RandomValuesPrintAsTheModelPrintsThem) {
  int refused = 0;
  for (std::uint32_t seed = 0; seed < 4000; ++seed) {
    msgpack::sbuffer buffer;
    Pk p(buffer);
    RandomValue(seed).container(p, 0);
    const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
    expectSameBothWays(handle.get(), "seed " + std::to_string(seed));
    try {
      MsgpackJson::Compact(handle.get());
    } catch (const MsgpackDecodeError&) {
      ++refused;
    }
  }
  EXPECT_GT(refused, 100) << "the cases include keys the model refuses";
  EXPECT_LT(refused, 3000) << "and many it reads";
}

TEST(MsgpackCompact, WrittenFromTheBytesAsFromTheValue) {
  int answered = 0, declined = 0;
  std::mt19937 cuts(7);
  for (std::uint32_t seed = 0; seed < 4000; ++seed) {
    for (bool plain : {false, true}) {
      msgpack::sbuffer buffer;
      Pk p(buffer);
      RandomValue(seed, plain).container(p, 0);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
      const std::span<const std::uint8_t> all(bytes, buffer.size());
      const std::string what = "seed " + std::to_string(seed) + (plain ? " plain" : "");
      (expectBytesAgree(all, what) ? answered : declined)++;
      // Cut short anywhere, the bytes are never answered for.
      const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(cuts);
      expectBytesAgree(all.first(cut), what + " cut at " + std::to_string(cut));
    }
  }
  EXPECT_GT(answered, 2000) << "most values with plain keys are written from the bytes";
  EXPECT_GT(declined, 1000) << "and the others are left to the value's path";
}

TEST(MsgpackCompact, TheRootMapsIntegerMemberIsReported) {
  struct Case {
    const char* what;
    std::function<void(Pk&)> pack;
    bool answered;
    std::optional<std::int64_t> m;
  };
  const std::vector<Case> cases = {
      {"positive", [](Pk& p) { p.pack_map(2), p.pack("a"), p.pack(1), p.pack("m"), p.pack(1002); }, true, 1002},
      {"negative", [](Pk& p) { p.pack_map(1), p.pack("m"), p.pack(-40000); }, true, -40000},
      {"int64 min", [](Pk& p) { p.pack_map(1), p.pack("m"), p.pack(std::numeric_limits<std::int64_t>::min()); }, true,
       std::numeric_limits<std::int64_t>::min()},
      {"above int64", [](Pk& p) { p.pack_map(1), p.pack("m"), p.pack(std::numeric_limits<std::uint64_t>::max()); },
       true, std::nullopt},
      {"a string", [](Pk& p) { p.pack_map(1), p.pack("m"), p.pack("1002"); }, true, std::nullopt},
      {"nested only", [](Pk& p) { p.pack_map(1), p.pack("x"), p.pack_map(1), p.pack("m"), p.pack(5); }, true,
       std::nullopt},
      {"an array root", [](Pk& p) { p.pack_array(2), p.pack("m"), p.pack(5); }, true, std::nullopt},
      {"twice", [](Pk& p) { p.pack_map(2), p.pack("m"), p.pack(1), p.pack("m"), p.pack(2); }, false, std::nullopt},
      {"a number root", [](Pk& p) { p.pack(7); }, false, std::nullopt},
  };
  for (const Case& c : cases) {
    msgpack::sbuffer buffer;
    Pk p(buffer);
    c.pack(p);
    std::string text;
    std::optional<std::int64_t> m = 99;
    const bool answered = MsgpackJson::CompactBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()), text, "m", m);
    EXPECT_EQ(answered, c.answered) << c.what;
    EXPECT_EQ(m, c.m) << c.what;
  }
}

TEST(MsgpackCompact, NestingAtAndPastTheModelsLimit) {
  for (const int levels : {999, 1000, 1001}) {
    msgpack::sbuffer buffer;
    Pk p(buffer);
    for (int i = 0; i < levels; ++i) {
      if (i % 2) {
        p.pack_array(1);
      } else {
        p.pack_map(1);
        p.pack("k");
      }
    }
    p.pack(1);
    const msgpack::unpack_limit limit(1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20, 2000);
    const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size(), nullptr, nullptr, limit);
    expectSameBothWays(handle.get(), std::to_string(levels) + " levels");
    expectBytesAgree(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()),
                     std::to_string(levels) + " levels");
  }
}

TEST(MsgpackCompact, EveryValueInTheFrameCorpus) {
  const std::filesystem::path corpus = std::filesystem::path(SHELL_SOURCE_DIR) / "fuzz/corpus/frame_decoder";
  int values = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      std::optional<msgpack::object_handle> handle;
      try {
        handle = MsgpackJson::Unpack(std::span(bytes).subspan(at));
      } catch (const MsgpackDecodeError&) {
        continue;
      }
      const msgpack::object& value = handle->get();
      if (value.type != msgpack::type::MAP && value.type != msgpack::type::ARRAY) continue;
      ++values;
      expectSameBothWays(value, entry.path().filename().string() + " at " + std::to_string(at));
    }
    // Every offset, whether or not a value starts there.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      expectBytesAgree(std::span(bytes).subspan(at),
                       entry.path().filename().string() + " bytes at " + std::to_string(at));
    }
  }
  EXPECT_GT(values, 10);
}

}  // namespace
