// Reading rules of the lenient parser: what each kind of text turns into, and what fails.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "json/json_node_value_number.h"
#include "json/my_json.h"
#include "json_test_util.h"

namespace {

using json_test::ParseCompact;
using Shell::JsonNodePtr;
using Shell::JsonParseError;
using Shell::MyJson;

struct ParseCase {
  std::string text;
  std::string compact;  // the tree printed compactly; "<null>" for no tree
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ReadsAsExpected) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ParseCompact(c.text), c.compact) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Lenient, ParseTable,
    testing::Values(ParseCase{"", "<null>"}, ParseCase{" \t\r\n ", "<null>"},
                    // unterminated containers and strings keep what was read
                    ParseCase{"[1,2", "[1,2]"}, ParseCase{"{\"a\":1", "{\"a\":1}"}, ParseCase{"\"abc", "\"abc\""},
                    ParseCase{"[", "[]"}, ParseCase{"{", "{}"}, ParseCase{"{\"k\"", "{}"}, ParseCase{"{\"k\":}", "{}"},
                    // unquoted keys and their values are passed over; colons and commas are optional
                    ParseCase{"{a:1}", "{}"}, ParseCase{"{\"a\" 1}", "{\"a\":1}"}, ParseCase{"{\"a\"::1}", "{\"a\":1}"},
                    ParseCase{"{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}"}, ParseCase{"[1 2]", "[1,2]"},
                    ParseCase{"[1,,2]", "[1,2]"}, ParseCase{"[,]", "[]"},
                    // a closing brace inside the first key ends the object
                    ParseCase{"{\"a}\":1}", "{}"}, ParseCase{"{\"x\":1,\"a}\":2}", "{\"x\":1}"},
                    // literals ignore letter case
                    ParseCase{"TRUE", "true"}, ParseCase{"False", "false"}, ParseCase{"NULL", "null"},
                    ParseCase{"[true,nUll]", "[true,null]"},
                    // whatever follows the first value is ignored
                    ParseCase{"[1]xyz", "[1]"}, ParseCase{"{\"a\":1}}", "{\"a\":1}"}, ParseCase{"  42  x", "42"},
                    // a line feed inside a bare token is dropped, so it joins the digits around it
                    ParseCase{"[1\n2]", "[12]"}, ParseCase{"[1\n,2]", "[1,2]"},
                    // carriage returns and tabs around a token are tolerated, CR LF texts included
                    ParseCase{"[1\r\n,2]", "[1,2]"}, ParseCase{"{\"a\":true\r\n}", "{\"a\":true}"},
                    ParseCase{"[\t1\t]", "[1]"},
                    // number forms
                    ParseCase{"[+1,-2.5e3,.5,5.,1E2,0012]", "[1,-2500,0.5,5,100,12]"}, ParseCase{"[1e-400]", "[0]"},
                    ParseCase{"[12345678901234567890123]", "[1.23456789012346E+22]"},
                    ParseCase{"[0.1,2.2250738585072014e-308]", "[0.1,2.2250738585072E-308]"},
                    // no escape translation: a backslash takes the next character as it is
                    ParseCase{R"("a\nb")", R"("anb")"}, ParseCase{R"("a\"b")", R"("a\"b")"},
                    ParseCase{R"("\u0041")", R"("u0041")"}, ParseCase{R"("a\\b")", R"("a\\b")"},
                    // keys are taken verbatim, backslashes included
                    ParseCase{R"({"a\":1})", R"({"a\":1})"},
                    // non-ASCII text passes through untouched
                    ParseCase{"{\"名\":\"مرحبا 😀\"}", "{\"名\":\"مرحبا 😀\"}"},
                    ParseCase{"[[[]],{\"a\":[1,{\"b\":null}]}]", "[[[]],{\"a\":[1,{\"b\":null}]}]"}));

class ParseFailure : public testing::TestWithParam<std::string> {};

TEST_P(ParseFailure, ThrowsWithTextAndCause) {
  const std::string& text = GetParam();
  try {
    MyJson::Parse(text);
    FAIL() << "parsed: " << text;
  } catch (const JsonParseError& e) {
    EXPECT_EQ(std::string(e.what()), "parse err:" + text);
    EXPECT_NE(e.nested_ptr(), nullptr);
    EXPECT_FALSE(e.cause_message().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rejected, ParseFailure,
                         testing::Values("{\"a\":1,\"a\":2}", "[}]", "[:]", "}", ",", "tru", "[1\t2]", "[-]", "[+-1]",
                                         "[inf]", "[NaN]", "[Infinity]", "[0x10]", "[1e400]", "[1.79769313486233E+308]",
                                         "[-1e400]", "[1e]", "[1.5.3]", "{\"a\":]}", "\"a\\", "[\"a\\",
                                         "{\"a\":{\"b\":1,\"b\":2}}"));

// The printers round the largest doubles to 15 digits, one step past them; what they print
// must read back as the same numbers.
TEST(MyJsonParse, TheLargestDoublesReadBackFromTheirPrintedForm) {
  for (double v : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
    std::string printed;
    Shell::make_node<Shell::JsonNode_ValueNumber>(v)->ConvertToString(printed);
    JsonNodePtr root = MyJson::Parse("[" + printed + "]");
    ASSERT_TRUE(root) << printed;
    EXPECT_EQ(root->GetArrayItem(0)->AsDouble(), v) << printed;
  }
}

TEST(MyJsonParse, DuplicateKeyCauseNamesTheKey) {
  try {
    MyJson::Parse("{\"k\":1,\"k\":2}");
    FAIL();
  } catch (const JsonParseError& e) {
    EXPECT_NE(e.cause_message().find("k"), std::string::npos);
    EXPECT_THROW(std::rethrow_if_nested(e), std::invalid_argument);
  }
}

TEST(MyJsonParse, NullTextFailsWithBarePrefix) {
  try {
    MyJson::Parse(static_cast<const char*>(nullptr));
    FAIL();
  } catch (const JsonParseError& e) {
    EXPECT_STREQ(e.what(), "parse err:");
    EXPECT_NE(e.nested_ptr(), nullptr);
  }
}

TEST(MyJsonParse, StringValuesResolveEscapes) {
  EXPECT_EQ(MyJson::Parse(R"("a\nb")")->AsString(), "anb");
  EXPECT_EQ(MyJson::Parse(R"("a\"b")")->AsString(), "a\"b");
  EXPECT_EQ(MyJson::Parse("\"line\nbreak\ttab\"")->AsString(), "line\nbreak\ttab");
  EXPECT_EQ(MyJson::Parse("\"\"")->AsString(), "");
}

TEST(MyJsonParse, LiteralsAndNumbersKeepTheirFlags) {
  JsonNodePtr root = MyJson::Parse("[true,FALSE,null,0,-7.25]");
  auto& list = root->AsList();
  ASSERT_EQ(list.size(), 5u);
  auto number = [&](std::size_t i) { return static_cast<Shell::JsonNode_ValueNumber*>(list[i].get()); };
  EXPECT_TRUE(number(0)->isBool);
  EXPECT_EQ(number(0)->value, 1);
  EXPECT_TRUE(number(1)->isBool);
  EXPECT_EQ(number(1)->value, 0);
  EXPECT_TRUE(number(2)->isNull);
  EXPECT_FALSE(number(2)->isBool);
  EXPECT_FALSE(number(3)->isBool || number(3)->isNull);
  EXPECT_EQ(number(4)->value, -7.25);
}

// Numbers are read eight bytes at a time where the text allows, one at a time near its end.
// Every length of integer and fraction, at both places and before every kind of terminator,
// must read exactly as from_chars reads it; bytes just outside '0'..'9' must not pass as digits.
TEST(MyJsonParse, NumbersReadAsFromCharsWhereverTheyStand) {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  auto digit = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<char>('0' + (state >> 33) % 10);
  };
  const std::string padding(20, ' ');
  for (int whole = 0; whole <= 21; ++whole) {
    for (int fraction = -1; fraction <= 12; ++fraction) {
      if (whole == 0 && fraction <= 0) continue;
      std::string number = (whole + fraction) % 3 == 0 ? "-" : "";
      for (int i = 0; i < whole; ++i) number += digit();
      if (fraction >= 0) number += '.';
      for (int i = 0; i < fraction; ++i) number += digit();
      double expected = 0;
      auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), expected);
      ASSERT_EQ(ptr, number.data() + number.size()) << number;
      for (const char* close : {"]", ",0]", " ]", "\n]"}) {
        for (bool at_end : {true, false}) {
          std::string text = "[" + number + close + (at_end ? "" : padding);
          JsonNodePtr root = MyJson::Parse(text);
          ASSERT_EQ(root->GetArrayItem(0)->AsDouble(), expected) << text;
        }
      }
      // '/' and ':' sit on either side of the digits.
      for (const char* stray : {"/", ":"}) {
        for (bool at_end : {true, false}) {
          std::string text = "[" + number + stray + "]" + (at_end ? "" : padding);
          EXPECT_THROW(MyJson::Parse(text), JsonParseError) << text;
        }
      }
    }
  }
  // Leading zeros do not count toward the digits that fit.
  EXPECT_EQ(MyJson::Parse("[0000000000000000000000012.5]" + padding)->GetArrayItem(0)->AsDouble(), 12.5);
  EXPECT_EQ(MyJson::Parse("[0.00000000000000000000000125]" + padding)->GetArrayItem(0)->AsDouble(), 1.25e-24);
  EXPECT_EQ(MyJson::Parse("[-0.000]" + padding)->GetArrayItem(0)->AsDouble(), 0.0);
  EXPECT_TRUE(std::signbit(MyJson::Parse("[-0]" + padding)->GetArrayItem(0)->AsDouble()));
}

// The duplicate check of small objects skips keys that cannot be equal: keys that share their
// length and outer bytes, in any position, must still be caught.
TEST(MyJsonParse, SmallObjectsCatchEveryDuplicate) {
  const std::vector<std::string> keys = {"", "a", "ab", "ba", "axb", "ayb", "stats", "drops", "sxxxs", "curve"};
  for (std::size_t dup = 0; dup < keys.size(); ++dup) {
    for (std::size_t at = 0; at <= keys.size(); ++at) {
      std::string text = "{";
      for (std::size_t i = 0; i <= keys.size(); ++i) {
        const std::string& key = i == at ? keys[dup] : keys[i < at ? i : i - 1];
        text += (i ? ",\"" : "\"") + key + "\":" + std::to_string(i);
      }
      text += "}";
      EXPECT_THROW(MyJson::Parse(text), JsonParseError) << text;
    }
  }
  JsonNodePtr root = MyJson::Parse(R"({"axb":1,"ayb":2,"ab":3,"ba":4,"":5})");
  EXPECT_EQ(root->asDict().size(), 5u);
  EXPECT_EQ(root->GetDictItem("ayb")->AsInt(), 2);
}

TEST(MyJsonParse, NestingIsBoundedInsteadOfExhaustingTheStack) {
  const int limit = MyJson::kMaxDepth;
  std::string ok(static_cast<std::size_t>(limit), '[');
  EXPECT_NE(MyJson::Parse(ok), nullptr);
  std::string deep(static_cast<std::size_t>(limit) + 1, '[');
  EXPECT_THROW(MyJson::Parse(deep), JsonParseError);
  std::string objects;
  for (int i = 0; i <= limit; ++i) objects += "{\"a\":";
  EXPECT_THROW(MyJson::Parse(objects), JsonParseError);
}

// Many members switch the object to its hash index: lookups, order and the duplicate check
// must behave exactly as for small objects.
TEST(MyJsonParse, LargeObjectsKeepOrderLookupAndDuplicateCheck) {
  std::string text = "{";
  for (int i = 0; i < 1000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  JsonNodePtr root = MyJson::Parse(text + "}");
  const auto& dict = root->asDict();
  ASSERT_EQ(dict.size(), 1000u);
  int expected = 0;
  for (const auto& [key, value] : dict) {
    ASSERT_EQ(key, "k" + std::to_string(expected));
    ASSERT_EQ(value->AsInt(), expected);
    ++expected;
  }
  for (int i = 0; i < 1000; i += 37) EXPECT_EQ(root->GetDictItem("k" + std::to_string(i))->AsInt(), i);
  EXPECT_FALSE(root->HaveDictItem("k1000"));
  EXPECT_FALSE(root->HaveDictItem("k"));
  EXPECT_THROW(MyJson::Parse(text + ",\"k517\":0}"), JsonParseError);
  EXPECT_THROW(MyJson::Parse(text + ",\"k999\":0}"), JsonParseError);
}

TEST(MyJsonScan, CursorPositions) {
  Shell::ScanObj top("  [1] rest");
  JsonNodePtr root = MyJson::Scan(top);
  EXPECT_EQ(json_test::Compact(root), "[1]");
  EXPECT_EQ(top.seed, 5u);

  Shell::ScanObj empty(" \n ");
  EXPECT_EQ(MyJson::Scan(empty), nullptr);

  // A bare token leaves the cursor on its terminator.
  Shell::ScanObj token("12,3");
  auto number = Shell::make_node<Shell::JsonNode_ValueNumber>();
  number->Scan(token);
  EXPECT_EQ(number->value, 12);
  EXPECT_EQ(token.seed, 2u);

  Shell::ScanObj quoted("x\"ab\"y", 1);
  auto text = Shell::make_node<Shell::JsonNode_ValueString>();
  text->Scan(quoted);
  EXPECT_EQ(text->AsString(), "ab");
  EXPECT_EQ(quoted.seed, 5u);

  Shell::ScanObj open("\"abc");
  text->Scan(open);
  EXPECT_EQ(text->AsString(), "abc");
  EXPECT_EQ(open.seed, 4u);
}

TEST(MyJsonScan, ContainerScanAppendsAndRefusesExistingKeys) {
  auto list = Shell::make_node<Shell::JsonNode_Array>();
  list->AddArrayValue(0);
  Shell::ScanObj more("[1,2] tail");
  list->Scan(more);
  EXPECT_EQ(json_test::Compact(list), "[0,1,2]");
  EXPECT_EQ(more.seed, 5u);

  auto dict = Shell::make_node<Shell::JsonNode_Object>();
  dict->SetDictValue("a", 1);
  Shell::ScanObj fresh("{\"b\":2}");
  dict->Scan(fresh);
  EXPECT_EQ(json_test::Compact(dict), "{\"a\":1,\"b\":2}");
  Shell::ScanObj clash("{\"a\":3}");
  EXPECT_THROW(dict->Scan(clash), std::invalid_argument);
}

TEST(MyJsonScan, ScanFirstPicksTheKind) {
  for (char c : {' ', '\t', '\n', '\r'}) EXPECT_EQ(MyJson::ScanFirst(c), nullptr);
  EXPECT_EQ(MyJson::ScanFirst('"')->type(), Shell::jsontype::Value_String);
  EXPECT_EQ(MyJson::ScanFirst('[')->type(), Shell::jsontype::Array);
  EXPECT_EQ(MyJson::ScanFirst('{')->type(), Shell::jsontype::Object);
  for (char c : {'1', '-', 't', 'n', '}', ']', ',', ':', '\x80'}) {
    EXPECT_EQ(MyJson::ScanFirst(c)->type(), Shell::jsontype::Value_Number) << int(c);
  }
}

}  // namespace
