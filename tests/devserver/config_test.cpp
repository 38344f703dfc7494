/*
 * Feeds JSON texts to the config reader and checks the resulting Config or the message of the
 * ConfigError. Most tests go through ParseConfig with a path that is never written, since the text
 * is passed separately and the path only anchors relative roots and opens each message. One test
 * reads every section, one the defaults, and a table pairs bad inputs with the message each must
 * give. LoadConfig, which opens the file itself, is tested last with a missing and a good file.
 */
#include "config.h"

#include <gtest/gtest.h>

#include "devserver/devserver_test_util.h"
#include "json/my_json.h"

namespace devserver {
namespace {

using devserver_test::TempDir;

class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() {
    // Writing this file creates the folder that the configs name as a root; a root that does not
    // exist is an error.
    tmp.Write("cdn-a/StreamingAssets/files.txt", "");
    file = tmp.path() / "devserver.json";
  }

  // The result is a full Config; a mistake in the text leaves as a ConfigError, which ends the
  // test unless ErrorOf is used.
  Config Parse(std::string_view text) { return ParseConfig(text, file); }

  // The message of the ConfigError that `text` raises ("" when it parses).
  std::string ErrorOf(std::string_view text) {
    // Catches ConfigError only, so any other exception still fails the test. The message is copied
    // into the returned string before the exception object is gone.
    try {
      Parse(text);
    } catch (const ConfigError& e) {
      return e.what();
    }
    return "";
  }

  TempDir tmp;
  std::filesystem::path file;
};

TEST_F(ConfigTest, ReadsEverySection) {
  // Names all four top-level members and mixes spellings that must come out alike, such as a code
  // given as the number 4 and as the text "1011".
  const Config c = Parse(R"({
    "seed": 42,
    "gateway": {
      "status": {"4": {"en": {"r_ver": "1"}, "*": null}, "*": {"*": {"error": "down"}}},
      "reply": {"code": 0},
      "faults": [
        {"kind": "delay", "seconds": 2.5, "probability": 0.5},
        {"kind": "http_error", "status": 503, "times": 2, "cc": 4},
        {"kind": "not_msgpack", "cc": "1011"},
        {"kind": "missing_d", "times": 0}
      ]
    },
    "cdn": {
      "hosts": [{"name": "a", "root": "cdn-a"}, {"name": "b", "root": "cdn-a", "port": 0, "down": true}],
      "faults": [
        {"kind": "http_error", "status": 404, "host": "a", "path": "lua/*"},
        {"kind": "drop"}, {"kind": "stall", "seconds": 20}, {"kind": "truncate", "bytes": 10},
        {"kind": "wrong_size", "bytes": 0}, {"kind": "slow", "bytes_per_second": 1000}
      ]
    },
    "game": {
      "port": 0, "gzip_above": 512,
      "replies": {"1001": {"ok": 1}, "1003": null, "*": {}},
      "pushes": [{"m": 20001, "body": {"x": 1}, "after_connect": 0.5}, {"m": 20002, "after_request": 1001}],
      "faults": [
        {"kind": "split", "bytes": 3}, {"kind": "coalesce", "frames": 2}, {"kind": "slow", "bytes_per_second": 50},
        {"kind": "drop", "code": "1001"}, {"kind": "garbage", "form": "length"}
      ]
    }
  })");
  EXPECT_EQ(c.seed, 42u);
  ASSERT_TRUE(c.gateway);
  // The two entries are "en" and the "*" fallback.
  EXPECT_EQ(c.gateway->status.at("4").size(), 2u);
  // A null is kept as a value of its own; dropping it would make the entry look as if it had never
  // been configured.
  EXPECT_TRUE(c.gateway->status.at("4").at("*")->IsNull());
  EXPECT_TRUE(c.gateway->reply->HaveDictItem("code"));
  ASSERT_EQ(c.gateway->faults.size(), 4u);
  EXPECT_EQ(c.gateway->faults[0].kind, GatewayFaultKind::Delay);
  EXPECT_DOUBLE_EQ(c.gateway->faults[0].seconds, 2.5);
  EXPECT_DOUBLE_EQ(c.gateway->faults[0].odds.probability, 0.5);
  // A missing `times` stays unset, which is not the same as the 0 kept for the last fault below.
  EXPECT_FALSE(c.gateway->faults[0].odds.times);
  EXPECT_EQ(c.gateway->faults[1].status, 503);
  EXPECT_EQ(c.gateway->faults[1].odds.times, 2u);
  EXPECT_EQ(c.gateway->faults[1].cc, "4");  // a number filter matches the decimal text
  EXPECT_EQ(c.gateway->faults[2].cc, "1011");
  EXPECT_EQ(c.gateway->faults[3].odds.times, 0u);

  ASSERT_TRUE(c.cdn);
  ASSERT_EQ(c.cdn->hosts.size(), 2u);
  EXPECT_EQ(c.cdn->hosts[0].root, tmp.path() / "cdn-a");  // relative to the config's folder
  EXPECT_TRUE(c.cdn->hosts[1].down);
  ASSERT_EQ(c.cdn->faults.size(), 6u);
  EXPECT_EQ(c.cdn->faults[0].path, "lua/*");
  // Faults keep the order of the file, which matters because earlier rules are tried first.
  EXPECT_EQ(c.cdn->faults[5].kind, CdnFaultKind::Slow);

  ASSERT_TRUE(c.game);
  EXPECT_EQ(c.game->gzipAbove, 512u);
  // As with the status documents, a null reply is stored and not treated as absent.
  EXPECT_TRUE(c.game->replies.at("1003")->IsNull());
  ASSERT_EQ(c.game->pushes.size(), 2u);
  // Given as a number and stored as text, the same form as the keys of `replies`.
  EXPECT_EQ(c.game->pushes[1].afterRequest, "1001");
  // The split fault above gives no pause, so this is the default.
  EXPECT_DOUBLE_EQ(c.game->faults[0].pauseSeconds, 0.05);
  EXPECT_EQ(c.game->faults[4].form, GarbageForm::Length);
}

TEST_F(ConfigTest, DefaultsWhenMembersAreLeftOut) {
  // A section exists as soon as it is named, however little it holds; the two that are not named
  // stay unset.
  const Config c = Parse(R"({"gateway": {"faults": [{"kind": "not_msgpack"}]}})");
  EXPECT_EQ(c.seed, 0u);
  EXPECT_TRUE(c.gateway->status.empty());
  // The default is an empty dictionary and not a null pointer, so it can be read without a check.
  EXPECT_TRUE(c.gateway->reply->asDict().empty());
  // A fault with no probability fires on every request it matches.
  EXPECT_DOUBLE_EQ(c.gateway->faults[0].odds.probability, 1.0);
  EXPECT_FALSE(c.cdn);
  EXPECT_FALSE(c.game);
}

// Each mistake is reported with the file, the member's path and what is wrong with it.
TEST_F(ConfigTest, RejectsMistakesNamingTheMember) {
  // Each message needs to appear only somewhere in the error, so an entry may stop early where the
  // rest is a long list, as in "missing (one of: delay, http_error".
  struct Case {
    const char* json;
    const char* message;  // after "<file>: "
  } cases[] = {
      {"", "(top level): the file is empty"},
      {"[1]", "(top level): must be an object, not a list"},
      {R"({"gatway": {}})", "gatway: unknown member (expected one of: seed, gateway, cdn, game)"},
      {R"({"seed": -1})", "seed: must be a number of at least 0"},
      {R"({"seed": 1.5})", "seed: must be a whole number"},
      {R"({"gateway": {"status": {"4": {"en": "x"}}}})", "gateway.status[\"4\"][\"en\"]: must be the status document"},
      {R"({"gateway": {"status": {"4": []}}})", "gateway.status[\"4\"]: must be an object, not a list"},
      {R"({"gateway": {"reply": {"d": {}}}})", "gateway.reply.d: the status document goes under gateway.status"},
      {R"({"gateway": {"faults": {}}})", "gateway.faults: must be a list, not an object"},
      {R"({"gateway": {"faults": [{"probability": 1}]}})",
       "gateway.faults[0].kind: missing (one of: delay, http_error"},
      {R"({"gateway": {"faults": [{"kind": "timeout"}]}})", "gateway.faults[0].kind: unknown fault kind \"timeout\""},
      {R"({"gateway": {"faults": [{"kind": "delay"}]}})", "gateway.faults[0].seconds: missing"},
      {R"({"gateway": {"faults": [{"kind": "delay", "seconds": -1}]}})",
       "gateway.faults[0].seconds: must be a number from 0 to 3600"},
      {R"({"gateway": {"faults": [{"kind": "missing_d"}, {"kind": "http_error", "status": 200}]}})",
       "gateway.faults[1].status: must be a number from 400 to 599"},
      {R"({"gateway": {"faults": [{"kind": "missing_d", "probability": 1.5}]}})",
       "gateway.faults[0].probability: must be a number from 0 to 1"},
      {R"({"gateway": {"faults": [{"kind": "missing_d", "probability": "half"}]}})",
       "gateway.faults[0].probability: must be a number, not a text"},
      {R"({"gateway": {"faults": [{"kind": "missing_d", "times": 1.5}]}})",
       "gateway.faults[0].times: must be a whole number"},
      {R"({"gateway": {"faults": [{"kind": "missing_d", "cc": true}]}})", "gateway.faults[0].cc: must be a code"},
      // A member of another kind is a mistake, not something to ignore.
      {R"({"gateway": {"faults": [{"kind": "not_msgpack", "seconds": 3}]}})",
       "gateway.faults[0].seconds: unknown member"},
      {R"({"cdn": {}})", "cdn.hosts: missing"},
      {R"({"cdn": {"hosts": []}})", "cdn.hosts: must list at least one host"},
      {R"({"cdn": {"hosts": [{"name": "a", "root": "nowhere"}]}})", "cdn.hosts[0].root: no such folder"},
      {R"({"cdn": {"hosts": [{"name": "a", "root": "cdn-a"}, {"name": "a", "root": "cdn-a"}]}})",
       "cdn.hosts[1].name: \"a\" is used by an earlier host"},
      {R"({"cdn": {"hosts": [{"name": "a", "root": "cdn-a", "down": 1}]}})",
       "cdn.hosts[0].down: must be true or false"},
      {R"({"cdn": {"hosts": [{"name": "a", "root": "cdn-a"}], "faults": [{"kind": "drop", "host": "b"}]}})",
       "cdn.faults[0].host: no host is named \"b\""},
      {R"({"cdn": {"hosts": [{"name": "a", "root": "cdn-a"}], "faults": [{"kind": "slow"}]}})",
       "cdn.faults[0].bytes_per_second: missing"},
      {R"({"game": {"replies": {"abc": {}}}})", "game.replies[\"abc\"]: the key must be a request code"},
      {R"({"game": {"replies": {"1001": {"m": 1002}}}})", "game.replies[\"1001\"].m: the server sets \"m\""},
      {R"({"game": {"pushes": [{"m": 5}]}})", "game.pushes[0]: needs exactly one of after_connect"},
      {R"({"game": {"pushes": [{"m": 5, "after_connect": 1, "after_request": "1"}]}})",
       "game.pushes[0]: needs exactly one"},
      {R"({"game": {"pushes": [{"m": 5.5, "after_connect": 1}]}})", "game.pushes[0].m: must be a whole number"},
      {R"({"game": {"faults": [{"kind": "split", "bytes": 0}]}})",
       "game.faults[0].bytes: must be a number of at least 1"},
      {R"({"game": {"faults": [{"kind": "coalesce", "frames": 1}]}})",
       "game.faults[0].frames: must be a number from 2 to"},
      {R"({"game": {"faults": [{"kind": "garbage", "form": "header"}]}})",
       "game.faults[0].form: must be \"body\" or \"length\""},
      {R"({"game": {"port": 70000}})", "game.port: must be a number from 0 to 65535"},
  };
  // Uses EXPECT throughout, so one wrong message does not hide the rows after it.
  for (const auto& c : cases) {
    // Text that parses by mistake gives "", which fails the prefix check below.
    const std::string message = ErrorOf(c.json);
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the file's path.
    EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << c.json << " -> " << message;
    EXPECT_NE(message.find(c.message), std::string::npos)
        << c.json << "\n  gave: " << message << "\n  want: " << c.message;
  }
}

// Covers text that fails before any member is looked at, and files that LoadConfig has to open
// itself. A position in the message is line and column: the stray brace after "{},\n" stands at
// 2:1.
TEST_F(ConfigTest, UnreadableJsonAndMissingFile) {
  // A member named twice is refused by the strict reading, as in every tool's input.
  EXPECT_NE(ErrorOf(R"({"gateway": {"a": 1, "a": 2}})").find("the member \"a\" appears twice in one object"),
            std::string::npos);
  // Strict JSON: what the lenient reader would half read is refused with its place.
  EXPECT_NE(ErrorOf("{\"gateway\": {},\n}").find("devserver.json:2:1: not strict JSON"), std::string::npos);
  // The text ends inside a nested object; a cut-off file must be refused and not read as far as it
  // goes.
  EXPECT_NE(ErrorOf("{\"gateway\": {\"status\": {\"*\"").find("not strict JSON"), std::string::npos);
  // ErrorOf only parses text, so the error of LoadConfig is caught by hand. FAIL covers the case
  // that nothing is thrown, which would otherwise pass unnoticed.
  try {
    LoadConfig(tmp.path() / "absent.json");
    FAIL() << "no error for a missing file";
  } catch (const ConfigError& e) {
    // There is no member to name here, so the message has "(file)" in the place of the member's
    // path.
    EXPECT_NE(std::string(e.what()).find("absent.json: (file): cannot be opened"), std::string::npos) << e.what();
  }
  // The counterpart to the missing file: the seed of 3 can only have come from the text on disk,
  // since the default is 0.
  const auto good = tmp.Write("good.json", R"({"seed": 3, "gateway": {}})");
  EXPECT_EQ(LoadConfig(good).seed, 3u);
}

}  // namespace
}  // namespace devserver
