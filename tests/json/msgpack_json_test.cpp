// MessagePack shown as JSON: map keys. The JSON model reads a key as the bytes up to the next
// '"' (ending the whole object at a '}'), with no escapes, so keys are written as they are and
// a key it cannot read is refused rather than shown with members missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <msgpack.hpp>
#include <string>
#include <vector>

#include "json/msgpack_json.h"

namespace {

using Shell::MsgpackDecodeError;
using Shell::MsgpackJson;
using ::testing::HasSubstr;
using Pk = msgpack::packer<msgpack::sbuffer>;

msgpack::object_handle unpacked(const std::function<void(Pk&)>& write) {
  msgpack::sbuffer buffer;
  Pk pk(buffer);
  write(pk);
  return msgpack::unpack(buffer.data(), buffer.size());
}

void str(Pk& p, std::string_view s) {
  p.pack_str(static_cast<std::uint32_t>(s.size()));
  p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}

// A one-member map {key: 1} followed by "c": 2, so a key that ended the object early shows.
std::function<void(Pk&)> keyed(std::function<void(Pk&)> key) {
  return [key](Pk& p) {
    p.pack_map(2);
    key(p);
    p.pack(1);
    str(p, "c");
    p.pack(2);
  };
}

std::function<void(Pk&)> strKey(std::string key) {
  return keyed([key](Pk& p) { str(p, key); });
}

TEST(MsgpackJsonKeys, KeysTheJsonModelCanReadArriveAsTheyAre) {
  struct Case {
    const char* name;
    std::function<void(Pk&)> value;
    const char* json;  // both the text form and the compact form
  };
  const std::vector<Case> cases = {
      {"backslash", strKey("a\\b"), R"({"a\b":1,"c":2})"},
      {"trailing backslash", strKey("a\\"), R"({"a\":1,"c":2})"},
      {"punctuation", strKey("x:,{] \n"), "{\"x:,{] \n\":1,\"c\":2}"},
      {"empty", strKey(""), R"({"":1,"c":2})"},
      {"bytes", keyed([](Pk& p) {
         p.pack_bin(3);
         p.pack_bin_body("a\\b", 3);
       }),
       R"({"a\b":1,"c":2})"},
      {"integer", keyed([](Pk& p) { p.pack(-5); }), R"({"-5":1,"c":2})"},
      {"nil", keyed([](Pk& p) { p.pack_nil(); }), R"({"null":1,"c":2})"},
      {"array of numbers", keyed([](Pk& p) {
         p.pack_array(2);
         p.pack(1);
         p.pack_true();
       }),
       R"({"[1,true]":1,"c":2})"},
      // Values keep their escaping: the model unescapes them.
      {"value with quote and brace",
       [](Pk& p) {
         p.pack_map(1);
         str(p, "v");
         str(p, "a\"}\\");
       },
       R"({"v":"a\"}\\"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const msgpack::object_handle value = unpacked(c.value);
    EXPECT_EQ(MsgpackJson::Text(value.get()), c.json);
    EXPECT_EQ(MsgpackJson::Compact(value.get()), c.json);
  }
}

TEST(MsgpackJsonKeys, KeysTheJsonModelCannotReadAreRefusedNamingTheKey) {
  struct Case {
    const char* name;
    std::function<void(Pk&)> value;
    const char* shown;  // the key as the error shows it
  };
  const std::vector<Case> cases = {
      {"brace first",
       [](Pk& p) {
         p.pack_map(2);
         str(p, "a}");
         p.pack(1);
         str(p, "m");
         p.pack(1002);
       },
       "\"a}\""},
      {"brace later",
       [](Pk& p) {
         p.pack_map(3);
         str(p, "m");
         p.pack(1);
         str(p, "a}b");
         p.pack(1);
         str(p, "c");
         p.pack(2);
       },
       "\"a}b\""},
      {"quote", strKey("q\"x"), "\"q\"x\""},
      {"in a nested map",
       [](Pk& p) {
         p.pack_array(1);
         p.pack_map(1);
         str(p, "}");
         p.pack(1);
       },
       "\"}\""},
      {"array with a string", keyed([](Pk& p) {
         p.pack_array(1);
         str(p, "x");
       }),
       R"("["x"]")"},
      {"map", keyed([](Pk& p) {
         p.pack_map(1);
         str(p, "k");
         p.pack(1);
       }),
       R"("{"k":1}")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const msgpack::object_handle value = unpacked(c.value);
    for (const auto& render : {std::function<std::string()>([&] { return MsgpackJson::Text(value.get()); }),
                               std::function<std::string()>([&] { return MsgpackJson::Compact(value.get()); })}) {
      try {
        const std::string text = render();
        ADD_FAILURE() << "rendered as " << text;
      } catch (const MsgpackDecodeError& e) {
        EXPECT_THAT(e.what(), HasSubstr("map key " + std::string(c.shown))) << e.what();
      }
    }
  }
}

}  // namespace
