#include "meta_file.h"

#include <gtest/gtest.h>

using gameshell::MetaFileError;
using gameshell::parseMetaFile;

TEST(MetaFile, KeepsTheKindOfEveryValue) {
  platform::BuildMeta meta;
  parseMetaFile(R"({"apptype": 4, "isTest": 0, "ratio": 1.5, "enable": true, "platform": "gp", "address": "http://h/"})",
                "meta.json", meta);
  EXPECT_EQ(meta.find("apptype")->kind, platform::MetaKind::Int);
  EXPECT_EQ(meta.getInt("apptype"), 4);
  EXPECT_EQ(meta.find("ratio")->kind, platform::MetaKind::Float);
  EXPECT_EQ(meta.find("enable")->kind, platform::MetaKind::Bool);
  EXPECT_EQ(meta.getString("platform"), "gp");
  EXPECT_EQ(meta.getString("address"), "http://h/");
  EXPECT_FALSE(meta.has("missing"));
}

TEST(MetaFile, RefusesWhatAManifestCannotHold) {
  for (const char* text : {"{\"a\": null}", "{\"a\": [1]}", "{\"a\": {}}", "[]", "", "{\"a\":1,\"a\":2}"}) {
    platform::BuildMeta meta;
    EXPECT_THROW(parseMetaFile(text, "meta.json", meta), MetaFileError) << text;
  }
}
