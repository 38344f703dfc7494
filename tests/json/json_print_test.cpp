// The four printers and the number format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json/my_json.h"
#include "json_test_util.h"

namespace {

using Shell::make_node;
using Shell::MyJson;

struct NumberCase {
  double value;
  const char* text;
};

class NumberFormat : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormat, GeneralFormatWithFifteenDigits) {
  std::string out;
  make_node<Shell::JsonNode_ValueNumber>(GetParam().value)->ConvertToString(out);
  EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberFormat,
    testing::Values(NumberCase{3, "3"}, NumberCase{-3, "-3"}, NumberCase{0.5, "0.5"}, NumberCase{0.0001, "0.0001"},
                    NumberCase{0.00001, "1E-05"}, NumberCase{0.000123, "0.000123"}, NumberCase{1.5e-7, "1.5E-07"},
                    NumberCase{1e15, "1E+15"}, NumberCase{1e14, "100000000000000"},
                    NumberCase{999999999999999, "999999999999999"}, NumberCase{999999999999999.9, "1E+15"},
                    NumberCase{123456789012345678.0, "1.23456789012346E+17"}, NumberCase{1e100, "1E+100"},
                    NumberCase{-0.0, "0"}, NumberCase{0, "0"}, NumberCase{1.0 / 3, "0.333333333333333"},
                    NumberCase{0.1 + 0.2, "0.3"}, NumberCase{-2.5, "-2.5"}, NumberCase{123456.789, "123456.789"},
                    NumberCase{9007199254740992.0, "9.00719925474099E+15"}, NumberCase{5e-324, "4.94065645841247E-324"},
                    NumberCase{1.7976931348623157e308, "1.79769313486232E+308"},
                    NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                    NumberCase{std::numeric_limits<double>::infinity(), "Infinity"},
                    NumberCase{-std::numeric_limits<double>::infinity(), "-Infinity"}));

// The printer takes shortcuts (whole numbers, shortest forms); C's %.15G is the plain
// definition of the format, so the two must agree on every finite non-zero value.
TEST(JsonPrint, NumbersAgreeWithPrintfG15) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int> digits(1, 17);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 200000; ++i) {
    double v;
    if (i % 2 == 0) {
      std::uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v) || v == 0) continue;
    } else {
      // Short decimals at many scales: the values documents actually hold.
      std::uint64_t mantissa = rng() % 100000000000000000ull;
      int d = digits(rng);
      while (mantissa >= 10 && std::to_string(mantissa).size() > static_cast<std::size_t>(d)) mantissa /= 10;
      v = std::stod(std::to_string(mantissa) + "e" + std::to_string(exponent(rng)));
      if (v == 0) continue;
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15G", v);
    std::string out;
    make_node<Shell::JsonNode_ValueNumber>(v)->ConvertToString(out);
    ASSERT_EQ(out, expected) << "bits of value " << v;
  }
}

TEST(JsonPrint, ScalarsInEveryForm) {
  auto yes = make_node<Shell::JsonNode_ValueNumber>(true);
  auto nothing = Shell::JsonNode_ValueNumber::MakeNull();
  auto absent = make_node<Shell::JsonNode_ValueString>();
  for (auto print : {+[](const Shell::IJsonNode&n, std::string&s) { n.ConvertToString(s); },
                     +[](const Shell::IJsonNode&n, std::string&s) { n.ConvertToStringPhp(s); },
                     +[](const Shell::IJsonNode&n, std::string&s) { n.ConvertToStringWithFormat(s, 8); },
                     +[](const Shell::IJsonNode&n, std::string&s) { n.ConvertToStringPhpWithFormat(s, 8); }}) {
    std::string out;
    print(*yes, out);
    print(*nothing, out);
    print(*absent, out);
    EXPECT_EQ(out, "truenull\"\"");
  }
  EXPECT_EQ(yes->ToString(), "true");
  EXPECT_EQ(make_node<Shell::JsonNode_ValueNumber>(0.25)->ToString(), "0.25");
}

// Only backslashes and double quotes are escaped, and reading the output gives the value back.
TEST(JsonPrint, StringEscapingRoundTrips) {
  const std::string value = "say \"hi\" \\ path\\to\nnext\t中文";
  auto node = make_node<Shell::JsonNode_ValueString>(value);
  std::string out;
  node->ConvertToString(out);
  EXPECT_EQ(out, "\"say \\\"hi\\\" \\\\ path\\\\to\nnext\t中文\"");
  EXPECT_EQ(node->ToString(), value);
  EXPECT_EQ(MyJson::Parse(out)->AsString(), value);
}

TEST(JsonPrint, KeysAreNeverEscaped) {
  auto dict = make_node<Shell::JsonNode_Object>();
  dict->SetDictValue("a\"b", 1);
  EXPECT_EQ(dict->ToString(), "{\"a\"b\":1}");
}

// The worked example: nested containers start right after their key and their entries and
// closing bracket sit at the deeper indent.
TEST(JsonPrint, IndentedJson) {
  auto root = MyJson::Parse(R"({"a":1,"b":[true,"x"]})");
  std::string out;
  root->ConvertToStringWithFormat(out, 0);
  EXPECT_EQ(out, "{\n\"a\":1,\n\"b\":[\n    true,\n    \"x\"\n    ]\n}");

  std::string nested;
  MyJson::Parse(R"([[1],{},[]])")->ConvertToStringWithFormat(nested, 2);
  EXPECT_EQ(nested, "[\n  [\n      1\n      ],\n  {\n      },\n  [\n      ]\n  ]");
}

TEST(JsonPrint, PhpArrays) {
  auto root = MyJson::Parse(R"({"a":1,"b":[true,"x"],"c":{}})");
  std::string compact;
  root->ConvertToStringPhp(compact);
  EXPECT_EQ(compact, "Array(\"a\"=>1,\"b\"=>Array(true,\"x\"),\"c\"=>Array())");
  std::string indented;
  root->ConvertToStringPhpWithFormat(indented, 0);
  EXPECT_EQ(indented, "Array(\n\"a\"=>1,\n\"b\"=>Array(\n    true,\n    \"x\"\n    ),\n\"c\"=>Array(\n    )\n)");
}

TEST(JsonPrint, CompactContainersAndToString) {
  const char* text = R"({"s":"v","n":[1,2.5,null,false],"o":{"k":{}}})";
  auto root = MyJson::Parse(text);
  EXPECT_EQ(root->ToString(), text);
  EXPECT_EQ(root->GetDictItem("n")->ToString(), "[1,2.5,null,false]");
  EXPECT_EQ(root->GetDictItem("s")->ToString(), "v");
  // Printers append to what the caller already has.
  std::string out = "x=";
  root->GetDictItem("n")->ConvertToString(out);
  EXPECT_EQ(out, "x=[1,2.5,null,false]");
}

}  // namespace
