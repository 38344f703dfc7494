/*
 * Tests the conversion of JSON text to MessagePack in two ways: small values are compared with
 * their exact bytes, written as hex, and a larger status document is decoded again to check its
 * types, values and member order. Both go through Pack, which parses the text and converts the
 * result.
 */
#include "msgpack_json.h"

#include <gtest/gtest.h>

#include "devserver/devserver_test_util.h"
#include "json/my_json.h"

namespace devserver {
namespace {

using devserver_test::Member;
using devserver_test::Str;

// Writes two digits per byte, separated by spaces. The loop variable is unsigned because a
// negative char would index outside the digit table.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The text must be valid JSON, since the parse result is dereferenced unchecked.
std::string Pack(std::string_view json) { return JsonToMsgpack(*Shell::MyJson::Parse(json)); }

// Exact bytes: whole numbers take the smallest integer form, anything else a 64-bit float.
TEST(MsgpackJson, ScalarsTakeTheExpectedForm) {
  // The leading 91 is the header of a one-element array. 300 is 012c and takes the 16-bit form;
  // -33 is just past the single-byte range, which ends at -32, so it needs d0 and 256 - 33 = df.
  // 2^63 fits only the unsigned 64-bit form, while -2^63 still fits the signed one.
  struct Case {
    const char* json;
    const char* bytes;
  } cases[] = {
      {"[0]", "91 00"},
      {"[127]", "91 7f"},
      {"[128]", "91 cc 80"},
      {"[300]", "91 cd 01 2c"},
      {"[70000]", "91 ce 00 01 11 70"},
      {"[-1]", "91 ff"},
      {"[-33]", "91 d0 df"},
      {"[-40000]", "91 d2 ff ff 63 c0"},
      {"[2.0]", "91 02"},  // whole, though written with a fraction
      {"[9223372036854775808]", "91 cf 80 00 00 00 00 00 00 00"},
      {"[-9223372036854775808]", "91 d3 80 00 00 00 00 00 00 00"},
      {"[0.5]", "91 cb 3f e0 00 00 00 00 00 00"},
      {"[1e20]", "91 cb 44 15 af 1d 78 b5 8c 40"},  // whole but beyond 64 bits
      {"[true, false, null]", "93 c3 c2 c0"},
      {"[\"ab\"]", "91 a2 61 62"},
      {"[\"\"]", "91 a0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Pack(c.json)), c.bytes) << c.json;
}

TEST(MsgpackJson, LongTextsUseTheWiderStringForms) {
  const std::string text(300, 'x');
  const std::string bytes = Pack("[\"" + text + "\"]");
  // One byte for the array, then da and a 16-bit length: 300 is more than the 255 that a one-byte
  // length can hold.
  ASSERT_EQ(bytes.size(), 1 + 3 + text.size());
  EXPECT_EQ(Hex(bytes.substr(0, 4)), "91 da 01 2c");
}

TEST(MsgpackJson, StatusDocumentDecodesWithItsTypesAndOrder) {
  const std::string bytes = Pack(
      R"({"r_ver": "10001", "res_ver": 12, "abkey": -7, "ratio": 0.25, "cdn_domain": ["http://a", "http://b"],
          "loading": {"Server_Maintain": "维护中"}, "flag": true, "none": null})");
  const auto handle = msgpack::unpack(bytes.data(), bytes.size());
  const msgpack::object& d = handle.get();
  ASSERT_EQ(d.type, msgpack::type::MAP);
  ASSERT_EQ(d.via.map.size, 8u);
  // Members keep the order in which the file lists them.
  const char* order[] = {"r_ver", "res_ver", "abkey", "ratio", "cdn_domain", "loading", "flag", "none"};
  // Reads the entries by position, because a lookup by key would succeed in any order.
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Str(d.via.map.ptr[i].key), order[i]);

  EXPECT_EQ(Str(*Member(d, "r_ver")), "10001");
  // The type is checked apart from the value because as<int>() converts positive and negative
  // integers alike.
  EXPECT_EQ(Member(d, "res_ver")->type, msgpack::type::POSITIVE_INTEGER);
  EXPECT_EQ(Member(d, "res_ver")->as<int>(), 12);
  EXPECT_EQ(Member(d, "abkey")->type, msgpack::type::NEGATIVE_INTEGER);
  EXPECT_EQ(Member(d, "abkey")->as<int>(), -7);
  EXPECT_EQ(Member(d, "ratio")->type, msgpack::type::FLOAT64);
  EXPECT_DOUBLE_EQ(Member(d, "ratio")->as<double>(), 0.25);
  const auto& cdns = *Member(d, "cdn_domain");
  ASSERT_EQ(cdns.type, msgpack::type::ARRAY);
  ASSERT_EQ(cdns.via.array.size, 2u);
  EXPECT_EQ(Str(cdns.via.array.ptr[1]), "http://b");
  EXPECT_EQ(Str(*Member(*Member(d, "loading"), "Server_Maintain")), "维护中");
  EXPECT_EQ(Member(d, "flag")->type, msgpack::type::BOOLEAN);
  EXPECT_TRUE(Member(d, "flag")->as<bool>());
  EXPECT_EQ(Member(d, "none")->type, msgpack::type::NIL);
}

TEST(MsgpackJson, EmptyContainersAndDeepNesting) {
  EXPECT_EQ(Hex(Pack("{}")), "80");
  EXPECT_EQ(Hex(Pack("[]")), "90");
  // Reads as a map of one (81), key "a" (a1 61), two arrays of one (91 91), a map of one (81), key
  // "b" (a1 62) and an empty array (90).
  EXPECT_EQ(Hex(Pack(R"({"a": [[{"b": []}]]})")), "81 a1 61 91 91 81 a1 62 90");
}

}  // namespace
}  // namespace devserver
