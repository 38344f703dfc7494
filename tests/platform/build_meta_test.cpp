/*
 * Checks a table of named values that are stored as text together with a kind. Any entry can be
 * read as an int, float, bool or string, and a read that cannot convert gives 0, false or an empty
 * string instead of failing. The typed setters write the same kind and text pairs that the general
 * setter takes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/build_meta.h"

namespace {

using platform::BuildMeta;
using platform::MetaKind;

TEST(BuildMetaTest, ReadsConvertTotally) {
  BuildMeta meta;
  meta.set("apptype", MetaKind::Int, "4");
  meta.set("ratio", MetaKind::Float, "-2.75");
  meta.set("isTest", MetaKind::Bool, "true");
  meta.set("platform", MetaKind::String, "googleplay");
  meta.set("numericText", MetaKind::String, " 12 ");
  meta.set("huge", MetaKind::Int, "3000000000");
  meta.set("broken", MetaKind::Float, "1.5x");

  struct Case {
    std::string key;
    int asInt;
    double asFloat;
    bool asBool;
    std::string asString;
  };
  // The int read drops the fraction, so -2.75 gives -2. The bool read depends on the kind: the Int
  // "4" is true, while the String " 12 " is false although it reads as the number 12.
  const std::vector<Case> cases = {
      {"apptype", 4, 4, true, "4"},           {"ratio", -2, -2.75, true, "-2.75"},
      {"isTest", 0, 0, true, "true"},         {"platform", 0, 0, false, "googleplay"},
      {"numericText", 12, 12, false, " 12 "}, {"huge", 0, 3e9, true, "3000000000"},  // beyond a 32-bit int
      {"broken", 0, 0, false, "1.5x"},        {"absent", 0, 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(meta.getInt(c.key), c.asInt);
    EXPECT_EQ(meta.getFloat(c.key), c.asFloat);
    EXPECT_EQ(meta.getBool(c.key), c.asBool);
    EXPECT_EQ(meta.getString(c.key), c.asString);
  }
  EXPECT_TRUE(meta.has("platform"));
  EXPECT_FALSE(meta.has("absent"));
}

TEST(BuildMetaTest, TypedSettersKeepTheirKind) {
  BuildMeta meta;
  meta.setInt("a", -7);
  meta.setFloat("b", 0.5);
  meta.setBool("c", false);
  meta.setString("d", "x");
  EXPECT_EQ(*meta.find("a"), (platform::MetaValue{MetaKind::Int, "-7"}));
  EXPECT_EQ(*meta.find("b"), (platform::MetaValue{MetaKind::Float, "0.5"}));
  EXPECT_EQ(*meta.find("c"), (platform::MetaValue{MetaKind::Bool, "false"}));
  EXPECT_EQ(meta.find("missing"), nullptr);
  // A second set replaces kind and text together: the int read now gives 0, not the old -7, and
  // the count stays at four.
  meta.setString("a", "replaced");
  EXPECT_EQ(meta.getInt("a"), 0);
  EXPECT_EQ(meta.entries().size(), 4u);
}

}  // namespace
