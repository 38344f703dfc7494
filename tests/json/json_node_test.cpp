// The node interface: accessors, mutators, kind checks, path lookup and sharing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "json/my_json.h"
#include "json_test_util.h"

namespace {

using json_test::Compact;
using Shell::IJsonNode;
using Shell::JsonNodePtr;
using Shell::make_node;
using Shell::MyJson;
using Shell::NotImplementedError;

using Op = std::function<void(IJsonNode&)>;

// Every operation that only some kinds support, named so failures say which one.
const std::vector<std::pair<const char*, Op>>& KindOperations() {
  // The arguments need not suit the node. A call may fail for its index, key or value type and
  // still show that the kind supports the operation; only NotImplementedError counts as a refusal.
  static const std::vector<std::pair<const char*, Op>> ops = {
      {"GetArrayItem", [](IJsonNode& n) { (void)n.GetArrayItem(0); }},
      {"GetDictItem", [](IJsonNode& n) { (void)n.GetDictItem("a"); }},
      {"AddArrayValue", [](IJsonNode& n) { n.AddArrayValue(1.0); }},
      {"SetArrayValue", [](IJsonNode& n) { n.SetArrayValue(0, "x"); }},
      {"SetDictValue", [](IJsonNode& n) { n.SetDictValue("a", true); }},
      {"SetValue(double)", [](IJsonNode& n) { n.SetValue(1.0); }},
      {"SetValue(bool)", [](IJsonNode& n) { n.SetValue(true); }},
      {"SetValue(string)", [](IJsonNode& n) { n.SetValue("x"); }},
      {"AsDouble", [](IJsonNode& n) { (void)n.AsDouble(); }},
      {"AsInt", [](IJsonNode& n) { (void)n.AsInt(); }},
      {"IsNull", [](IJsonNode& n) { (void)n.IsNull(); }},
      {"AsString", [](IJsonNode& n) { (void)n.AsString(); }},
      {"AsList", [](IJsonNode& n) { (void)n.AsList(); }},
      {"asDict", [](IJsonNode& n) { (void)n.asDict(); }},
      {"HaveDictItem", [](IJsonNode& n) { (void)n.HaveDictItem("a"); }},
      {"GetListCount", [](IJsonNode& n) { (void)n.GetListCount(); }},
  };
  return ops;
}

// One node kind with the names of the operations it supports; every other name in KindOperations()
// must be refused. The names have to match that table's spelling exactly.
struct KindCase {
  const char* text;                    // parsed to make the node
  std::vector<std::string> supported;  // operations that must not be NotImplemented
};

TEST(JsonNode, EachKindRejectsWhatItDoesNotSupport) {
  // IsNull belongs to the number kind alone, so asking a string, array or object whether it is
  // null throws instead of answering false.
  const KindCase cases[] = {
      {"[2.5]", {"SetValue(double)", "SetValue(bool)", "AsDouble", "AsInt", "IsNull"}},
      {"[\"s\"]", {"SetValue(string)", "AsString"}},
      {"[[]]", {"GetArrayItem", "AddArrayValue", "SetArrayValue", "AsList", "GetListCount"}},
      {"[{}]", {"GetDictItem", "SetDictValue", "asDict", "HaveDictItem"}},
  };
  for (const KindCase& c : cases) {
    for (const auto& [name, op] : KindOperations()) {
      // Every operation gets a newly parsed node, because several of them change it:
      // SetValue(bool) would turn the 2.5 into a boolean before AsDouble is tried. The node
      // outlives the temporary array around it through its shared pointer.
      JsonNodePtr node = MyJson::Parse(c.text)->GetArrayItem(0);
      bool supported = std::find(c.supported.begin(), c.supported.end(), name) != c.supported.end();
      try {
        op(*node);
        EXPECT_TRUE(supported) << name << " on " << c.text;
      } catch (const NotImplementedError&) {
        EXPECT_FALSE(supported) << name << " on " << c.text;
      } catch (const std::exception&) {
        // For example GetArrayItem(0) on the empty array fails with an index error, which is fine
        // for a supported operation.
        EXPECT_TRUE(supported) << name << " on " << c.text << " failed with another error";
      }
    }
  }
}

TEST(JsonNode, NumberAccessorsCheckTheKind) {
  // One class holds numbers, booleans and null, and each As accessor answers for its own sort
  // alone: a number has no AsBool and a boolean no AsDouble or AsInt.
  auto number = make_node<Shell::JsonNode_ValueNumber>(2.9);
  EXPECT_EQ(number->AsDouble(), 2.9);
  EXPECT_EQ(number->AsInt(), 2);
  EXPECT_THROW(number->AsBool(), Shell::JsonValueTypeError);
  // With the 2 from 2.9 above, this shows rounding toward zero; rounding down would give -3.
  EXPECT_EQ(make_node<Shell::JsonNode_ValueNumber>(-2.9)->AsInt(), -2);

  auto flag = make_node<Shell::JsonNode_ValueNumber>(true);
  EXPECT_TRUE(flag->AsBool());
  try {
    flag->AsDouble();
    FAIL();
  } catch (const Shell::JsonValueTypeError& e) {
    EXPECT_STREQ(e.what(), "Value type 不同");
  }
  EXPECT_THROW(flag->AsInt(), Shell::JsonValueTypeError);

  // Null answers IsNull and refuses to be read as either a number or a boolean.
  auto nothing = Shell::JsonNode_ValueNumber::MakeNull();
  EXPECT_TRUE(nothing->IsNull());
  EXPECT_THROW(nothing->AsDouble(), Shell::JsonValueTypeError);
  EXPECT_THROW(nothing->AsBool(), Shell::JsonValueTypeError);
  EXPECT_FALSE(number->IsNull());
}

TEST(JsonNode, SetValueSwitchesBetweenNumberAndBoolean) {
  // The node is changed in place from null to boolean to number and back to boolean; after each
  // step the accessor of the former sort no longer applies.
  auto node = MyJson::Parse("null");
  node->SetValue(true);
  EXPECT_TRUE(node->AsBool());
  EXPECT_FALSE(node->IsNull());
  node->SetValue(4);
  EXPECT_EQ(node->AsInt(), 4);
  EXPECT_THROW(node->AsBool(), Shell::JsonValueTypeError);
  // A whole number prints without a decimal point, though numbers are held as doubles.
  EXPECT_EQ(node->ToString(), "4");
  node->SetValue(false);
  EXPECT_EQ(node->ToString(), "false");

  auto text = MyJson::Parse("\"a\"");
  text->SetValue(std::string("b"));
  EXPECT_EQ(text->AsString(), "b");
  EXPECT_EQ(make_node<Shell::JsonNode_ValueString>()->AsString(), "");
}

// Truncation toward zero, saturating where the double is out of range (NaN gives 0).
TEST(JsonNode, IntegerConversionsTruncateAndSaturate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double v;
    std::int32_t as_int;
    std::uint32_t as_uint;
    bool as_bool;
  };
  // 4e9 is too large for a signed int and stops at 2147483647, but fits an unsigned one unchanged.
  // Negative values become 0 when unsigned. The boolean is true where the truncated value is above
  // 0, so 0.5 and -1 are false, unlike C++'s own rule that anything but 0 is true. The lowest int
  // is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const Case cases[] = {
      {2.9, 2, 2, true},
      {-2.9, -2, 0, false},
      {0.5, 0, 0, false},
      {-1, -1, 0, false},
      {4e9, 2147483647, 4000000000u, true},
      {-1e10, -2147483647 - 1, 0, false},
      {1e20, 2147483647, 4294967295u, true},
      {nan, 0, 0, false},
      {2147483647.9, 2147483647, 2147483647u, true},
  };
  for (const Case& c : cases) {
    auto n = make_node<Shell::JsonNode_ValueNumber>(c.v);
    // AsInt and the cast to a signed int must agree on every row, out-of-range values included.
    EXPECT_EQ(n->AsInt(), c.as_int) << c.v;
    EXPECT_EQ(static_cast<std::int32_t>(*n), c.as_int) << c.v;
    EXPECT_EQ(static_cast<std::uint32_t>(*n), c.as_uint) << c.v;
    EXPECT_EQ(static_cast<bool>(*n), c.as_bool) << c.v;
  }
  auto n = make_node<Shell::JsonNode_ValueNumber>(1.25);
  // 1.25 has an exact binary form in both float and double, so plain equality is enough.
  EXPECT_EQ(static_cast<double>(*n), 1.25);
  EXPECT_EQ(static_cast<float>(*n), 1.25f);
}

TEST(JsonNode, ArrayMutatorsAndIndexErrors) {
  auto list = make_node<Shell::JsonNode_Array>();
  list->AddArrayValue(1.5);
  list->AddArrayValue(true);
  // A literal must arrive as text. C++ prefers turning a char pointer into a bool over building a
  // std::string, so without an overload for it this element would become true.
  list->AddArrayValue("text");
  list->AddArrayValue(std::string("more"));
  list->AddArrayValue(7);
  list->AddArrayValue(MyJson::Parse("{}"));
  EXPECT_EQ(Compact(list), R"([1.5,true,"text","more",7,{}])");
  EXPECT_EQ(list->GetListCount(), 6);

  // Replacing an element may change its kind: the number at 0 becomes a string and the boolean at
  // 1 a number.
  list->SetArrayValue(0, "first");
  list->SetArrayValue(1, 2);
  EXPECT_EQ(list->GetArrayItem(0)->AsString(), "first");
  EXPECT_EQ(list->GetArrayItem(1)->AsInt(), 2);

  // The count is 6, so 6 is the first index past the end. SetArrayValue refuses it too and does
  // not append.
  EXPECT_THROW(list->GetArrayItem(6), std::out_of_range);
  EXPECT_THROW(list->GetArrayItem(-1), std::out_of_range);
  EXPECT_THROW(list->SetArrayValue(6, 1), std::out_of_range);
  EXPECT_THROW(list->SetArrayValue(-1, 1), std::out_of_range);
  EXPECT_THROW(list->AddArrayValue(JsonNodePtr()), std::invalid_argument);
  // The refused calls, the null node among them, added nothing.
  EXPECT_EQ(list->GetListCount(), 6);
}

TEST(JsonNode, ObjectKeepsInsertionOrderAndReplacesInPlace) {
  auto dict = MyJson::Parse(R"({"b":1,"a":2})");
  // A new key goes to the end, while setting the existing "b" changes its value and leaves it in
  // first place.
  dict->SetDictValue("c", "x");
  dict->SetDictValue("b", false);
  EXPECT_EQ(Compact(dict), R"({"b":false,"a":2,"c":"x"})");
  EXPECT_TRUE(dict->HaveDictItem("a"));
  EXPECT_FALSE(dict->HaveDictItem("A"));  // exact, case-sensitive keys

  try {
    dict->GetDictItem("missing");
    FAIL();
  } catch (const Shell::KeyNotFoundError& e) {
    EXPECT_EQ(e.key(), "missing");
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
  }
  auto& map = dict->asDict();
  // add insists on a new key, where SetDictValue would replace the value, and set takes no null
  // pointer. The key list below shows that neither refused call left a trace, such as a "z".
  EXPECT_THROW(map.add("a", MyJson::Parse("1")), std::invalid_argument);
  EXPECT_THROW(map.set("z", nullptr), std::invalid_argument);
  std::vector<std::string> keys(map.keys().begin(), map.keys().end());
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
}

// Past the linear-search size the object indexes its keys; replacing and adding must still
// find the right entry and keep the order.
TEST(JsonNode, LargeObjectBuiltThroughTheInterface) {
  auto dict = make_node<Shell::JsonNode_Object>();
  for (int i = 0; i < 300; ++i) dict->SetDictValue("key" + std::to_string(i), i);
  // Every third key is set again to its negative: key3 becomes -3 while key4 stays 4. The loop
  // below then checks both value and place, so a replacement stored as a second entry would be
  // noticed.
  for (int i = 0; i < 300; i += 3) dict->SetDictValue("key" + std::to_string(i), -i);
  ASSERT_EQ(dict->size(), 300u);
  int position = 0;
  for (const auto& [key, value] : *dict) {
    EXPECT_EQ(key, "key" + std::to_string(position));
    EXPECT_EQ(value->AsInt(), position % 3 == 0 ? -position : position);
    ++position;
  }
  // find reports an absent key with a null pointer and does not throw as GetDictItem does.
  EXPECT_EQ(dict->find("key300"), nullptr);
}

TEST(JsonNode, PathLookup) {
  auto root =
      MyJson::Parse(R"({"a":{"b":1,"x.y":3,"c d":4},"list":[{"name":"n0"},{"name":"n1"},{"name":"n2"}],"s":"str"})");
  struct Case {
    const char* path;
    const char* found;  // compact print of the result, or "<null>"
  };
  // Names are separated by dots or put in brackets. Brackets, with or without quotes, keep "x.y"
  // as one name, and text between the closing quote and the bracket is ignored. Leading and
  // doubled dots are skipped, but "a.b." gives null although "a.b" gives 1. An index may have
  // spaces or a plus sign around it, and one out of range gives null where GetArrayItem would
  // throw.
  const Case cases[] = {
      {"a.b", "1"},
      {"a[b]", "1"},
      {"a[\"b\"]", "1"},
      {"\"a\".b", "1"},
      {".a.b", "1"},
      {"a..b", "1"},
      {"a[\"x.y\"]", "3"},
      {"a[x.y]", "3"},
      {"a[\"b\"junk]", "1"},
      {"a.c d", "4"},
      {"list[2].name", "\"n2\""},
      {"list[ 1 ].name", "\"n1\""},
      {"list[+0].name", "\"n0\""},
      {"list[3]", "<null>"},
      {"list[-1]", "<null>"},
      {"list.name", "<null>"},
      {"list[1]", R"({"name":"n1"})"},
      {"missing", "<null>"},
      {"a.missing", "<null>"},
      {"s", "\"str\""},
      {"s.x", "<null>"},
      {"a.b.", "<null>"},
      {"A.b", "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(root->Get(c.path)), c.found) << c.path;
  // An empty path returns the very node it was asked of.
  EXPECT_EQ(root->Get("").get(), root.get());

  // An array takes the text before its first '[' as noise.
  auto list = root->Get("list");
  EXPECT_EQ(Compact(list->Get("[0].name")), "\"n0\"");
  EXPECT_EQ(Compact(list->Get("junk[1].name")), "\"n1\"");
  // An array needs a complete "[n]": a bare number or an unclosed bracket gives null. A closed
  // bracket whose text is no number, or a number too large for an int, throws instead.
  EXPECT_EQ(list->Get("1"), nullptr);
  EXPECT_EQ(list->Get("[1"), nullptr);
  EXPECT_THROW(list->Get("[x]"), std::invalid_argument);
  EXPECT_THROW(list->Get("[99999999999]"), std::invalid_argument);

  // On an object the faults that throw are an unclosed quote, an unclosed bracket and a path of
  // nothing but dots and spaces. The unclosed bracket differs from the array above, where it gives
  // null.
  for (const char* bad : {"\"a", "[\"a", "[\"a\"", "a[b", "...", " ", ". ."}) {
    EXPECT_THROW(root->Get(bad), std::invalid_argument) << bad;
  }
  // A missing member yields null while GetDictItem of it fails.
  EXPECT_EQ(root->Get("nope"), nullptr);
  EXPECT_THROW(root->GetDictItem("nope"), Shell::KeyNotFoundError);
}

// Nodes are shared, never copied: one node in two trees is the same node, and a child outlives
// the tree it came from.
TEST(JsonNode, NodesAreSharedByReference) {
  auto shared = MyJson::Parse(R"({"v":1})");
  auto first = make_node<Shell::JsonNode_Array>();
  auto second = make_node<Shell::JsonNode_Object>();
  first->AddArrayValue(shared);
  second->SetDictValue("s", shared);
  // A change made through this one pointer must appear in both trees, which copies would not show.
  shared->SetDictValue("v", 2);
  EXPECT_EQ(Compact(first), R"([{"v":2}])");
  EXPECT_EQ(Compact(second), R"({"s":{"v":2}})");
  EXPECT_EQ(first->GetArrayItem(0).get(), second->GetDictItem("s").get());

  JsonNodePtr child;
  {
    auto tree = MyJson::Parse(R"({"deep":{"list":[1,2,3]}})");
    // The tree is destroyed at the closing brace, and the child's own reference is what keeps the
    // list alive for the checks below.
    child = tree->Get("deep.list");
  }
  EXPECT_EQ(Compact(child), "[1,2,3]");
  EXPECT_EQ(child->Get("").get(), child.get());
}

// Trees made on one thread and released on another (the socket thread hands messages to the
// main thread); node memory moves between the threads' caches.
TEST(JsonNode, TreesReleasedOnAnotherThread) {
  constexpr int kMessages = 20000;
  // The vector has its full size before any thread starts, so it never reallocates while in use.
  // The threads run one after another, each joined before the next begins, so the slots need no
  // lock.
  std::vector<JsonNodePtr> made(kMessages);
  std::thread producer([&] {
    for (int i = 0; i < kMessages; ++i) {
      made[static_cast<std::size_t>(i)] =
          MyJson::Parse("{\"m\":" + std::to_string(i) + ",\"d\":[1,2,{\"t\":\"text that is long enough\"}]}");
    }
  });
  producer.join();
  std::thread consumer([&] {
    for (int i = 0; i < kMessages; ++i) {
      ASSERT_EQ(made[static_cast<std::size_t>(i)]->GetDictItem("m")->AsInt(), i);
      // Dropping the last reference here frees the whole tree on the consumer's thread, although
      // the producer's thread allocated it.
      made[static_cast<std::size_t>(i)].reset();
    }
  });
  // The next thread starts after this join, so the consumer has released all its nodes by then.
  consumer.join();
  // Memory handed back by the consumer is reused by a fresh producer without harm.
  std::thread again([] {
    for (int i = 0; i < kMessages; ++i)
      ASSERT_EQ(MyJson::Parse("[" + std::to_string(i) + "]")->GetArrayItem(0)->AsInt(), i);
  });
  again.join();
}

}  // namespace
