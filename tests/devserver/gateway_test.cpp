/*
 * Tests the HTTP gateway, which serves status documents chosen by environment and language and
 * verifies purchases against the store's signature. Most tests write a configuration through Make
 * and call Answer or Verify directly, then decode the MessagePack body or compare it byte for
 * byte; the last one goes through a real socket to cover the route and the form parsing. Faults
 * are counted per Gateway, so the order of the requests within a test decides which answer each
 * one gets.
 */
#include "gateway.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include "devserver/devserver_test_util.h"
#include "json/my_json.h"
#include "msgpack_json.h"
#include "platform/desktop/stand_in_store.h"

namespace devserver {
namespace {

using devserver_test::Member;
using devserver_test::Str;
using devserver_test::TempDir;

// The search goes from exact environment and language to the environment's "*", then the shared
// table's language, then the shared "*". Environment "1" with "ch" falls through the first three,
// since "1" lists only "fr" and the shared table has no "ch". With no match at any step the result
// is a null pointer.
TEST(FindStatusDocument, LookupOrder) {
  const std::map<std::string, std::map<std::string, std::string>> table = {
      {"4", {{"en", "4/en"}, {"*", "4/*"}}},
      {"1", {{"fr", "1/fr"}}},
      {"*", {{"en", "*/en"}, {"*", "*/*"}}},
  };
  struct Case {
    const char* cc;
    const char* lang;
    const char* found;
  } cases[] = {
      {"4", "en", "4/en"}, {"4", "ch", "4/*"},   // the environment's own fallback comes first
      {"1", "fr", "1/fr"}, {"1", "en", "*/en"},  // no 1/*: the shared table, same language
      {"1", "ch", "*/*"},  {"9", "en", "*/en"}, {"9", "", "*/*"},
  };
  for (const auto& c : cases) {
    const std::string* doc = FindStatusDocument(table, c.cc, c.lang);
    ASSERT_NE(doc, nullptr) << c.cc << "/" << c.lang;
    EXPECT_EQ(*doc, c.found) << c.cc << "/" << c.lang;
  }
  const std::map<std::string, std::map<std::string, std::string>> strict = {{"4", {{"en", "x"}}}};
  EXPECT_EQ(FindStatusDocument(strict, "4", "ch"), nullptr);
  EXPECT_EQ(FindStatusDocument(strict, "5", "en"), nullptr);
}

class GatewayTest : public ::testing::Test {
 protected:
  // The configuration is kept in the fixture so that it outlives this call. Each call overwrites
  // both the file and that member, so the tests finish with one Gateway before they make another.
  Gateway Make(std::string_view json) {
    const auto file = tmp.Write("gw.json", json);
    config = LoadConfig(file);
    return Gateway(*config.gateway, config.seed, log);
  }

  TempDir tmp;
  Config config;
  RequestLog log;
};

// The returned handle owns the decoded objects: keep it alive for as long as pointers from Member
// are used.
msgpack::object_handle Decode(const GatewayReply& reply) {
  return msgpack::unpack(reply.body.data(), reply.body.size());
}

TEST_F(GatewayTest, ServesTheDocumentUnderDWithTheOtherMembers) {
  Gateway gw = Make(R"({"gateway": {
    "status": {"4": {"en": {"r_ver": "10002", "res_ver": 5}}, "*": {"*": null}},
    "reply": {"code": 0, "msg": "ok"}}})");
  const GatewayReply reply = gw.Answer("4", "en");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, Gateway::kMsgpackType);
  const auto handle = Decode(reply);
  const msgpack::object& root = handle.get();
  ASSERT_EQ(root.type, msgpack::type::MAP);
  // Two members from "reply" plus the document under "d".
  EXPECT_EQ(root.via.map.size, 3u);
  EXPECT_EQ(Member(root, "code")->as<int>(), 0);
  EXPECT_EQ(Str(*Member(root, "msg")), "ok");
  const msgpack::object* d = Member(root, "d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Str(*Member(*d, "r_ver")), "10002");
  EXPECT_EQ(Member(*d, "res_ver")->as<int>(), 5);

  // A null document is served as a nil "d".
  const auto nilHandle = Decode(gw.Answer("7", "en"));
  // The member has to be present and nil. A configured null is an answer of its own, unlike a
  // missing entry, which gives 404.
  ASSERT_NE(Member(nilHandle.get(), "d"), nullptr);
  EXPECT_EQ(Member(nilHandle.get(), "d")->type, msgpack::type::NIL);
}

TEST_F(GatewayTest, UnknownEnvironmentOrMissingParameter) {
  Gateway gw = Make(R"({"gateway": {"status": {"4": {"en": {}}}}})");
  const GatewayReply missing = gw.Answer("5", "en");
  EXPECT_EQ(missing.status, 404);
  // The message names both the values asked for and the configuration key that would supply them.
  EXPECT_NE(missing.body.find("no status document for cc=5 lang=en"), std::string::npos) << missing.body;
  EXPECT_NE(missing.body.find("gateway.status[\"5\"][\"en\"]"), std::string::npos) << missing.body;
  // A known environment is not enough: "4" lists only "en", and there is no "*" to fall back on.
  EXPECT_EQ(gw.Answer("4", "ch").status, 404);

  // An absent parameter gives 400, apart from the 404 for a value that has no document.
  const GatewayReply noCc = gw.Answer(std::nullopt, "en");
  EXPECT_EQ(noCc.status, 400);
  EXPECT_NE(noCc.body.find("missing query parameter \"cc\""), std::string::npos);
  EXPECT_NE(gw.Answer("4", std::nullopt).body.find("\"lang\""), std::string::npos);
}

TEST_F(GatewayTest, FaultAnswers) {
  // A fault's times run down on every request it matches, even when an earlier fault supplies the
  // answer. Request 1 gets the 502 and also uses up one of not_msgpack's two and one of
  // missing_d's three; request 2 is the last for not_msgpack, request 3 the last for missing_d.
  // Counting only applied faults would make request 3 undecodable again.
  Gateway gw = Make(R"({"gateway": {
    "status": {"*": {"*": {"r_ver": "1"}}},
    "reply": {"code": 0},
    "faults": [
      {"kind": "http_error", "status": 502, "times": 1},
      {"kind": "not_msgpack", "times": 2},
      {"kind": "missing_d", "times": 3},
      {"kind": "delay", "seconds": 4, "cc": "1"}
    ]}})");
  const GatewayReply error = gw.Answer("4", "en");
  EXPECT_EQ(error.status, 502);
  EXPECT_NE(error.note.find("http_error"), std::string::npos);

  const GatewayReply garbled = gw.Answer("4", "en");
  EXPECT_EQ(garbled.status, 200);
  // The status is a normal 200, so only decoding the body reveals this fault.
  EXPECT_THROW(msgpack::unpack(garbled.body.data(), garbled.body.size()), msgpack::unpack_error);

  const GatewayReply noD = gw.Answer("4", "en");
  EXPECT_EQ(noD.status, 200);
  const auto handle = Decode(noD);
  ASSERT_EQ(handle.get().type, msgpack::type::MAP);
  EXPECT_EQ(Member(handle.get(), "d"), nullptr);
  EXPECT_NE(Member(handle.get(), "code"), nullptr);

  // Spent faults leave the normal answer; a delay only slows it down.
  const GatewayReply slow = gw.Answer("1", "en");
  EXPECT_EQ(slow.status, 200);
  EXPECT_DOUBLE_EQ(slow.delaySeconds, 4);
  EXPECT_NE(Member(Decode(slow).get(), "d"), nullptr);
  // The delay is filtered to cc "1", so environment "4" is answered at once.
  EXPECT_DOUBLE_EQ(gw.Answer("4", "en").delaySeconds, 0);
}

TEST_F(GatewayTest, PurchaseVerificationChecksTheStoresSignature) {
  Gateway gw = Make(R"({"gateway": {"store": {"signing_key": "k-dev"}}})");
  // Signed for one exact order, product and token. The cases below reuse it with another product,
  // replace it with one made under another key, or leave out the order.
  const std::string good = platform::StandInStore::sign("k-dev", "GPA.0001", "gems_100", "token-0001");
  struct Case {
    std::map<std::string, std::string> fields;
    std::string body;
  } cases[] = {
      {{{"orderId", "GPA.0001"}, {"productId", "gems_100"}, {"purchaseToken", "token-0001"}, {"signature", good}},
       R"({"orderId":"GPA.0001","result":"verified"})"},
      {{{"orderId", "GPA.0001"}, {"productId", "gems_500"}, {"purchaseToken", "token-0001"}, {"signature", good}},
       R"({"orderId":"GPA.0001","result":"rejected","reason":"bad signature"})"},
      {{{"orderId", "GPA.0001"},
        {"productId", "gems_100"},
        {"purchaseToken", "token-0001"},
        {"signature", platform::StandInStore::sign("other", "GPA.0001", "gems_100", "token-0001")}},
       R"({"orderId":"GPA.0001","result":"rejected","reason":"bad signature"})"},
      {{{"productId", "gems_100"}, {"signature", good}}, R"({"orderId":"","result":"rejected","reason":"no orderId"})"},
  };
  for (const Case& c : cases) {
    const GatewayReply reply = gw.Verify(c.fields);
    // A rejection is still a 200: the verdict is in the body, and the missing orderId is reported
    // before the signature is considered.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, Gateway::kMsgpackType);
    // Comparing packed bytes also fixes the order of the members, not just their values.
    EXPECT_EQ(reply.body, JsonToMsgpack(*Shell::MyJson::Parse(c.body)));
  }
  // Without a "store" section there is nothing to verify against, and even a well-signed purchase
  // gets 404.
  EXPECT_EQ(Make(R"({"gateway": {}})").Verify(cases[0].fields).status, 404);
  // A store section with no usable key, or with a member it does not know, has to fail inside Make
  // and not at the first purchase.
  for (const char* bad : {R"({"gateway": {"store": {}}})", R"({"gateway": {"store": {"signing_key": ""}}})",
                          R"({"gateway": {"store": {"signing_key": "k", "key": "k"}}})"}) {
    EXPECT_THROW(Make(bad), ConfigError) << bad;
  }
}

TEST_F(GatewayTest, TheVerificationRouteAnswersAFormPost) {
  Gateway gw = Make(R"({"gateway": {"store": {"signing_key": "k-dev"}}})");
  // Port 0 lets the system pick a free port, which Listen returns for the client to use.
  const int port = gw.Listen("127.0.0.1", 0);
  httplib::Client client("127.0.0.1", port);
  const httplib::Params form{{"orderId", "GPA.0002"},
                             {"productId", "gems_100"},
                             {"purchaseToken", "t"},
                             {"signature", platform::StandInStore::sign("k-dev", "GPA.0002", "gems_100", "t")}};
  auto res = client.Post("/game/api/v1/store/verify", form);
  // The result is empty when the connection fails, so this must stop the test before the lines
  // below dereference it.
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, JsonToMsgpack(*Shell::MyJson::Parse(R"({"orderId":"GPA.0002","result":"verified"})")));
  gw.Stop();
}

}  // namespace
}  // namespace devserver
