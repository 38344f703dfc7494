// The status reply decoder: what it accepts, what it refuses and the text forms it makes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <msgpack.hpp>

#include "boot/server_status.h"
#include "json/my_json.h"
#include "status_doc.h"

namespace {

using Shell::ServerStatus;
using Fault = Shell::ServerStatus::Fault;
using status_test::packJson;
using status_test::reply;

// Packs with the raw packer, for forms that JSON cannot express.
template <class F>
std::string packed(F&& write) {
  // The lambda writes straight into this buffer. Nothing checks that the result is complete, so
  // the caller must pack as many items as each header announces.
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> p(buffer);
  write(p);
  // Copied with an explicit size because packed data may contain zero bytes.
  return std::string(buffer.data(), buffer.size());
}

// A string takes two calls, the header with the length and then the bytes; both must use the same
// size.
void str(msgpack::packer<msgpack::sbuffer>& p, std::string_view s) {
  p.pack_str(static_cast<std::uint32_t>(s.size()));
  p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}

TEST(ServerStatusTest, AFullDocumentDecodesEveryMember) {
  // Two members change form on the way: the integer "res_ver" becomes the text "812", and the
  // "loading" map becomes compact JSON text. The spaces around "live" are kept.
  const auto decoded = ServerStatus::Decode(reply(R"({
    "r_ver": "20240101", "content": "Welcome", "loading": {"Server_Maintain": "Closed"},
    "cdn_status": 0, "abkey": 173, "trial_ver": "1.4.0", "ver": "1.3.2", "res_ver": 812,
    "cdn_domain": ["https://cdn1.test", "https://cdn2.test"], "open_gameload": 1, "cdn_dir": " live "})"));
  ASSERT_TRUE(decoded.ok()) << decoded.describe();
  const ServerStatus& s = decoded.status;
  EXPECT_FALSE(s.error);
  EXPECT_EQ(s.r_ver, "20240101");
  EXPECT_EQ(s.content, "Welcome");
  EXPECT_EQ(s.loading, R"({"Server_Maintain":"Closed"})");
  EXPECT_EQ(s.cdn_status, 0);
  EXPECT_EQ(s.abkey, 173);
  EXPECT_EQ(s.trial_ver, "1.4.0");
  EXPECT_EQ(s.ver, "1.3.2");
  EXPECT_EQ(s.res_ver, "812");
  EXPECT_EQ(s.cdn_domain, (std::vector<std::string>{"https://cdn1.test", "https://cdn2.test"}));
  EXPECT_EQ(s.open_gameload, 1);
  EXPECT_EQ(s.cdn_dir, " live ");
  // The text is the JSON form of the whole "d" map in its packed order. The 36 characters end
  // inside "Welcome", after "Welco".
  EXPECT_EQ(s.text.substr(0, 36), R"({"r_ver":"20240101","content":"Welco)");
}

TEST(ServerStatusTest, AbsentAndNilMembersAreLeftOut) {
  // A missing member and one set to null must give the same result: an empty optional, and no
  // fault.
  for (const char* d : {"{}", R"({"error": null, "ver": null, "cdn_domain": null, "loading": null, "abkey": null})"}) {
    SCOPED_TRACE(d);
    const auto decoded = ServerStatus::Decode(reply(d));
    ASSERT_TRUE(decoded.ok()) << decoded.describe();
    const ServerStatus& s = decoded.status;
    // Joined with "or", so a single member holding a value fails the check.
    EXPECT_FALSE(s.error || s.r_ver || s.content || s.loading || s.cdn_status || s.abkey || s.trial_ver || s.ver ||
                 s.res_ver || s.cdn_domain || s.open_gameload || s.cdn_dir);
  }
}

struct BadCase {
  const char* d;
  const char* member;
  const char* problem;  // part of the message
};

TEST(ServerStatusTest, AMemberOfTheWrongTypeRejectsTheWholeDocumentNamingIt) {
  // The two range cases sit one step outside a signed 32-bit integer: 2147483648 is one above the
  // largest value and -2147483649 one below the smallest. Array items are counted from 0, so the 7
  // in "cdn_domain" is item 1.
  const BadCase cases[] = {
      {R"({"error": 1})", "error", "must be a string, not an integer"},
      {R"({"r_ver": 20240101})", "r_ver", "must be a string"},
      {R"({"content": ["a"]})", "content", "not an array"},
      {R"({"loading": 5})", "loading", "must be a map or a JSON object text, not an integer"},
      {R"({"loading": "[1, 2]"})", "loading", "not an object"},
      {R"({"cdn_status": "1"})", "cdn_status", "must be an integer, not a string"},
      {R"({"cdn_status": 1.5})", "cdn_status", "not a float"},
      {R"({"abkey": true})", "abkey", "not a boolean"},
      {R"({"abkey": 2147483648})", "abkey", "is 2147483648, outside"},
      {R"({"trial_ver": {"a": 1}})", "trial_ver", "not a map"},
      {R"({"ver": 1.3})", "ver", "must be a string"},
      {R"({"res_ver": "812"})", "res_ver", "must be an integer"},
      {R"({"cdn_domain": "https://cdn1.test"})", "cdn_domain", "must be an array of strings, not a string"},
      {R"({"cdn_domain": ["https://cdn1.test", 7]})", "cdn_domain", "item 1 is an integer"},
      {R"({"open_gameload": -2147483649})", "open_gameload", "outside"},
      {R"({"cdn_dir": false})", "cdn_dir", "must be a string"},
      // Members before the bad one are not kept either.
      {R"({"r_ver": "5", "content": "x", "cdn_dir": 3})", "cdn_dir", "must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    const auto decoded = ServerStatus::Decode(reply(c.d));
    EXPECT_EQ(decoded.fault, Fault::BadMember);
    EXPECT_EQ(decoded.member, c.member);
    // Only a part of the message is matched, which leaves the rest of the wording free to change.
    EXPECT_NE(decoded.problem.find(c.problem), std::string::npos) << decoded.problem;
    EXPECT_NE(decoded.describe().find("\"" + std::string(c.member) + "\""), std::string::npos) << decoded.describe();
    // Matters most in the last case, where "r_ver" is valid and comes before the bad member: a
    // decoder that filled the status as it went would leave "5" here.
    EXPECT_FALSE(decoded.status.r_ver);
  }
}

TEST(ServerStatusTest, BodiesThatAreNoStatusDocument) {
  struct Case {
    std::string body;
    Fault fault;
  };
  // A valid body, used twice: without its last 3 bytes the version string is shorter than its
  // header says, and with extra bytes added it still decodes.
  const std::string good = reply(R"({"ver": "1.0.0"})");
  const Case cases[] = {
      {"", Fault::NotMessagePack},
      {"<html>502 Bad Gateway</html>", Fault::RootNotMap},       // '<' is a one-byte integer
      {std::string("\xC1", 1), Fault::NotMessagePack},           // the byte MessagePack never uses
      {good.substr(0, good.size() - 3), Fault::NotMessagePack},  // cut short
      {packJson(R"([{"d": {}}])"), Fault::RootNotMap},
      {packJson(R"("d")"), Fault::RootNotMap},
      {packJson(R"({"code": 0})"), Fault::MissingD},
      {packJson(R"({"d": null})"), Fault::NilD},
      {packJson(R"({"d": [1]})"), Fault::DNotMap},
      {packJson(R"({"d": "{}"})"), Fault::DNotMap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto decoded = ServerStatus::Decode(c.body);
    EXPECT_EQ(decoded.fault, c.fault) << decoded.describe();
    EXPECT_FALSE(decoded.ok());
  }
  // Bytes after the first value are not part of it.
  EXPECT_TRUE(ServerStatus::Decode(good + "trailing").ok());
}

TEST(ServerStatusTest, ForgedLengthsAndDeepNestingFailFast) {
  // An array header claiming 4 billion items in an 8-byte body.
  const std::string forged(
      "\x81\xa1"
      "d"
      "\xdd\xff\xff\xff\xff",
      8);
  // Started before the first hostile body and read after the last one, so the one-second limit
  // covers all three together.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ServerStatus::Decode(forged).fault, Fault::NotMessagePack);
  // The literal is split after \xa1 because a hex escape takes every hex digit that follows, and
  // "d" is one.
  std::string deep =
      "\x81\xa1"
      "d";
  // Each 0x91 opens an array of one item, and the nil added afterwards completes the innermost.
  // The body is well formed, so only the depth limit can refuse it.
  for (std::size_t i = 0; i < ServerStatus::kMaxDepth + 10; ++i) deep += '\x91';  // [[[...
  deep += '\xc0';
  EXPECT_EQ(ServerStatus::Decode(deep).fault, Fault::NotMessagePack);

  // Maps used as keys of maps, 60 levels deep, around a key with a quote: refused (the JSON
  // reader cannot hold such keys) with a short reason, instead of a text form that doubles
  // with every level.
  std::string keys =
      "\x81\xa1"
      "d"
      "\x81";
  // Each 0x81 opens a map with one entry, whose key is the next map. The innermost key is the two
  // characters "x with the quote included, and the nils that follow serve as values.
  for (int i = 0; i < 60; ++i) keys += '\x81';
  keys += "\xa2\"x\xc0";
  for (int i = 0; i < 61; ++i) keys += '\xc0';
  const auto nested = ServerStatus::Decode(keys);
  EXPECT_EQ(nested.fault, Fault::UnreadableKey) << nested.describe();
  // Bounds the message as well: it must not quote the whole nested key.
  EXPECT_LT(nested.describe().size(), 300u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ServerStatusTest, LoadingTextRoundTripsThroughTheJsonReader) {
  // Quotes, backslashes and line breaks in the texts survive the text form exactly.
  const std::string tricky = "Say \"hi\"\\now\nthen";
  const std::string body = packed([&](auto& p) {
    // A map header must be followed by that many key and value pairs. Here "d" has the single
    // member "loading", which itself has two entries.
    p.pack_map(1);
    str(p, "d");
    p.pack_map(1);
    str(p, "loading");
    p.pack_map(2);
    str(p, "Server_Maintain");
    str(p, tricky);
    str(p, "count");
    p.pack_int(3);
  });
  const auto decoded = ServerStatus::Decode(body);
  ASSERT_TRUE(decoded.ok()) << decoded.describe();
  const Shell::JsonNodePtr table = Shell::MyJson::Parse(*decoded.status.loading);
  ASSERT_TRUE(table);
  // Equality with the original text shows that the escapes written by the decoder are exactly
  // those the reader undoes.
  EXPECT_EQ(table->GetDictItem("Server_Maintain")->AsString(), tricky);
  EXPECT_EQ(table->GetDictItem("count")->AsInt(), 3);

  // A string member holding JSON text is taken as it is; an empty one is allowed.
  auto fromText = ServerStatus::Decode(reply(R"({"loading": "{\"APK_UPDATE\": \"New\"}"})"));
  ASSERT_TRUE(fromText.ok()) << fromText.describe();
  // The space after the colon survives, which shows that the text was not parsed and written
  // again; a packed map would come out without it.
  EXPECT_EQ(fromText.status.loading, R"({"APK_UPDATE": "New"})");
  auto empty = ServerStatus::Decode(reply(R"({"loading": ""})"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.status.loading, "");
}

// The shell's JSON reader takes a key as the bytes up to the next '"', ending the object at a
// '}': keys go as they are, and one it cannot hold makes the document malformed.
TEST(ServerStatusTest, LoadingKeysAreStoredAsTheyAreOrRefused) {
  // Builds a document with the given key first in "loading". The entry "after" shows whether
  // reading goes on correctly past that key, and "ver" shows whether a refusal also drops a valid
  // member.
  const auto withLoadingKey = [](std::string_view key) {
    return packed([&](auto& p) {
      p.pack_map(1);
      str(p, "d");
      p.pack_map(2);
      str(p, "loading");
      p.pack_map(2);
      str(p, key);
      str(p, "text");
      str(p, "after");
      str(p, "more");
      str(p, "ver");
      str(p, "1.0.0");
    });
  };
  const auto decoded = ServerStatus::Decode(withLoadingKey("a\\b"));
  ASSERT_TRUE(decoded.ok()) << decoded.describe();
  // The key keeps its single backslash, while a backslash in a value would be doubled. The reader
  // does not unescape keys, so an escaped one would no longer match the look-up below.
  EXPECT_EQ(decoded.status.loading, R"({"a\b":"text","after":"more"})");
  const Shell::JsonNodePtr table = Shell::MyJson::Parse(*decoded.status.loading);
  EXPECT_EQ(table->GetDictItem("a\\b")->AsString(), "text");
  EXPECT_EQ(table->GetDictItem("after")->AsString(), "more");

  // Either character would make the reader stop too early: '}' ends the object and '"' ends the
  // key.
  for (const char* key : {"a}b", "a\"b"}) {
    SCOPED_TRACE(key);
    const auto refused = ServerStatus::Decode(withLoadingKey(key));
    EXPECT_EQ(refused.fault, Fault::BadMember);
    EXPECT_EQ(refused.member, "loading");
    EXPECT_NE(refused.problem.find("map key \"" + std::string(key) + "\""), std::string::npos) << refused.problem;
    EXPECT_FALSE(refused.status.ver);
  }

  // Elsewhere in "d" such a key leaves no text form for the document.
  const std::string badElsewhere = packed([](auto& p) {
    p.pack_map(1);
    str(p, "d");
    p.pack_map(2);
    str(p, "ver");
    str(p, "1.0.0");
    // The decoder has no member of this name, so there is none to blame: the fault is
    // UnreadableKey and not BadMember, although the cause is the same.
    str(p, "extra");
    p.pack_map(1);
    str(p, "x}");
    p.pack_int(1);
  });
  const auto unreadable = ServerStatus::Decode(badElsewhere);
  EXPECT_EQ(unreadable.fault, Fault::UnreadableKey);
  EXPECT_NE(unreadable.describe().find("map key \"x}\""), std::string::npos) << unreadable.describe();
  EXPECT_FALSE(unreadable.status.ver);
}

TEST(ServerStatusTest, TextFormOfEveryKindOfValue) {
  // Nine entries, one for each kind of value or special case. The expected text lists them in the
  // order they are packed.
  const std::string body = packed([](auto& p) {
    p.pack_map(1);
    str(p, "d");
    p.pack_map(9);
    str(p, "f");
    p.pack_double(0.1);
    str(p, "nan");
    // JSON has no form for NaN, so it is written as null.
    p.pack_double(std::numeric_limits<double>::quiet_NaN());
    str(p, "big");
    // The largest unsigned 64-bit value must keep all its digits; going through a signed integer
    // or a double would change it.
    p.pack_uint64(std::numeric_limits<std::uint64_t>::max());
    str(p, "neg");
    p.pack_int64(-5);
    str(p, "bin");
    // Binary data is written as a string of its bytes, while the extension value below has no text
    // form and becomes null.
    p.pack_bin(2);
    p.pack_bin_body("ab", 2);
    str(p, "ext");
    p.pack_ext(1, 7);
    p.pack_ext_body("x", 1);
    // In the text form this key becomes the string "4", since JSON keys must be strings.
    p.pack_int(4);  // a key that is not a string
    p.pack_true();
    str(p, "list");
    p.pack_array(2);
    p.pack_nil();
    p.pack_false();
    str(p, "res_ver");
    // Accepted although it is far outside the 32-bit range that "abkey" must keep, because this
    // member is stored as text.
    p.pack_uint64(std::numeric_limits<std::uint64_t>::max());
  });
  const auto decoded = ServerStatus::Decode(body);
  ASSERT_TRUE(decoded.ok()) << decoded.describe();
  EXPECT_EQ(decoded.status.text,
            R"({"f":0.1,"nan":null,"big":18446744073709551615,"neg":-5,"bin":"ab","ext":null,"4":true,)"
            R"("list":[null,false],"res_ver":18446744073709551615})");
  EXPECT_EQ(decoded.status.res_ver, "18446744073709551615");
  // The shell's own reader must accept the text as a whole, not just the members looked up
  // elsewhere.
  EXPECT_TRUE(Shell::MyJson::Parse(decoded.status.text));
}

TEST(ServerStatusTest, TheFirstOfRepeatedKeysCounts) {
  const std::string body = packed([](auto& p) {
    p.pack_map(2);
    str(p, "d");
    // Three entries: "ver" twice and one under the number 9. Had the second "ver" been checked,
    // its integer would have rejected the document.
    p.pack_map(3);
    str(p, "ver");
    str(p, "1.0.0");
    str(p, "ver");
    p.pack_int(2);  // not looked at
    p.pack_int(9);  // a non-string key is skipped
    str(p, "x");
    // A second "d" in the outer map. If the later one counted, its nil would give the fault NilD.
    str(p, "d");
    p.pack_nil();
  });
  const auto decoded = ServerStatus::Decode(body);
  ASSERT_TRUE(decoded.ok()) << decoded.describe();
  EXPECT_EQ(decoded.status.ver, "1.0.0");
}

}  // namespace
