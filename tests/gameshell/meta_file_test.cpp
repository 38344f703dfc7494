/*
 * Checks the two steps that turn a JSON manifest into build meta. parseMetaFile fills a BuildMeta
 * with typed values and refuses text that is not one flat object; checkMetaValues then judges the
 * filled BuildMeta against the keys the shell knows. A misspelt key or a value of the wrong kind
 * therefore passes the first step and is refused in the second. Both steps report through
 * MetaFileError, and each table row starts from a fresh BuildMeta so that no value carries over.
 */
#include "meta_file.h"

#include <gtest/gtest.h>

using gameshell::checkMetaValues;
using gameshell::MetaFileError;
using gameshell::parseMetaFile;

// The spelling of a number decides its kind: 4 is an Int and 1.5 a Float, while true stays a Bool.
// The later value check depends on this to tell true from 1.
TEST(MetaFile, KeepsTheKindOfEveryValue) {
  platform::BuildMeta meta;
  parseMetaFile(
      R"({"apptype": 4, "isTest": 0, "ratio": 1.5, "enable": true, "platform": "gp", "address": "http://h/"})",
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
  // Besides null, arrays and nested objects as values, a top level that is no object, empty text
  // and a repeated key are refused; a duplicate does not quietly replace the first value.
  for (const char* text : {"{\"a\": null}", "{\"a\": [1]}", "{\"a\": {}}", "[]", "", "{\"a\":1,\"a\":2}"}) {
    platform::BuildMeta meta;
    EXPECT_THROW(parseMetaFile(text, "meta.json", meta), MetaFileError) << text;
  }
}

TEST(MetaFile, ChecksEveryValueAgainstTheKeysTheShellReads) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: accepted
  };
  // Each error is a fragment to be found in the message, not the whole of it. Switches such as
  // enableLog take 1 and refuse true, while rollback takes true and refuses 1. Port 99999 is above
  // the highest port, 65535. One bad entry in listKeys refuses the whole list, even after a good
  // one.
  const Case cases[] = {
      {R"({"apptype": 4, "enableLog": 1, "platform": "gp", "address": "http://127.0.0.1:8080/", "web": "https://cdn.example.com/assets/x/", "PackageUrl": "https://example.com/app"})",
       nullptr},
      {R"({"enableLog": true})",
       "\"enableLog\" must be a whole number, e.g. 1 (got true; a manifest switch is 1 or 0)"},
      {R"({"apptype": 1.5})", "\"apptype\" must be a whole number"},
      {R"({"isTest": "1"})", "\"isTest\" must be a whole number"},
      {R"({"platform": 3})", "\"platform\" must be a string (got 3)"},
      {R"({"adress": "http://h/"})", "\"adress\" is not a build meta key the shell reads (did you mean \"address\"?)"},
      {R"({"colour": 1})", "\"colour\" is not a build meta key the shell reads"},
      {R"({"address": 123})", "\"address\" must be an http:// or https:// URL with a host"},
      {R"({"address": "123"})", "(got \"123\")"},
      {R"({"web": "ftp://h/"})", "\"web\" must be an http://"},
      {R"({"address": "http:///path"})", "\"address\" must be an http://"},
      {R"({"address": "http://h:99999/"})", "\"address\" must be an http://"},
      {R"({"address": "http://h x/"})", "\"address\" must be an http://"},
      {R"({"rollback": true, "listKeys": "ed25519:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa, ed25519:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"})",
       nullptr},
      {R"({"rollback": 1})", "\"rollback\" must be true or false (got 1)"},
      {R"({"rollback": "yes"})", "\"rollback\" must be true or false"},
      {R"({"listKeys": 12})", "\"listKeys\" must be a string of keys"},
      {R"({"listKeys": ""})", "\"listKeys\": no list key given"},
      {R"({"listKeys": "ed25519:abc"})", "\"listKeys\": \"ed25519:abc\" is not a list key"},
      {R"({"listKeys": "ed25519:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,rsa:00"})",
       "\"rsa:00\" is not a list key"},
  };
  for (const Case& c : cases) {
    platform::BuildMeta meta;
    // Parsing stands outside the try block, so a row that fails to parse fails the test instead of
    // passing for a refused value.
    parseMetaFile(c.text, "meta.json", meta);
    if (!c.error) {
      EXPECT_NO_THROW(checkMetaValues(meta, "meta.json")) << c.text;
      continue;
    }
    try {
      checkMetaValues(meta, "meta.json");
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const MetaFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      // rfind with position 0 can match only at the start, so this demands the file name as the
      // message's prefix.
      EXPECT_EQ(std::string(e.what()).rfind("meta.json: ", 0), 0u) << e.what();
    }
  }
}
