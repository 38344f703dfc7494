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

TEST(MetaFile, ListKeysMustBeKeysAndRollbackABoolean) {
  const std::string key = "ed25519:" + std::string(64, 'a');
  platform::BuildMeta meta;
  parseMetaFile(R"({"listKeys": ")" + key + ", " + "ed25519:" + std::string(64, 'b') + R"(", "rollback": true})",
                "meta.json", meta);
  EXPECT_TRUE(meta.getBool("rollback"));
  for (const std::string& text : {std::string(R"({"listKeys": ""})"), std::string(R"({"listKeys": 12})"),
                                  std::string(R"({"listKeys": "ed25519:abc"})"),
                                  R"({"listKeys": ")" + key + R"(,rsa:00"})", std::string(R"({"rollback": 1})"),
                                  std::string(R"({"rollback": "yes"})")}) {
    platform::BuildMeta bad;
    EXPECT_THROW(parseMetaFile(text, "meta.json", bad), MetaFileError) << text;
  }
}
