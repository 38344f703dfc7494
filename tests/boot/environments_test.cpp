/*
 * Checks the set of server addresses the shell starts from: the built-in defaults, the URLs
 * derived from them, and how a JSON document overrides them. Text goes through FromJson and files
 * through Load, and both are expected to report bad input as an EnvironmentsError whose message
 * names the file. Documents that should change nothing are compared with a default-constructed
 * object by a shared helper. The tests work on local objects and do not touch the current
 * environment, so they need no platform, only a temporary folder where a file has to be written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "boot/config_fixture.h"
#include "boot/environments.h"

namespace {

using Shell::Environments;
using Shell::EnvironmentsError;

// Compares field by field, so a mismatch names the field that differs. A field added to
// Environments is not covered until it gets a line here.
void expectDefaults(const Environments& env) {
  const Environments defaults;
  EXPECT_EQ(env.lanServer, defaults.lanServer);
  EXPECT_EQ(env.testGateway, defaults.testGateway);
  EXPECT_EQ(env.testCdn, defaults.testCdn);
  EXPECT_EQ(env.productionGateways, defaults.productionGateways);
  EXPECT_EQ(env.testServerHost, defaults.testServerHost);
  EXPECT_EQ(env.testServerAddress, defaults.testServerAddress);
  EXPECT_EQ(env.socketAddress, defaults.socketAddress);
}

TEST(Environments, DefaultsHaveTheFixedPathsAndTheFourGatewayOrder) {
  const Environments env;
  EXPECT_EQ(env.LanGateway(), "http://192.168.1.100:8080/csp");
  EXPECT_EQ(env.LanCdn(), "http://192.168.1.100:8080/csp/cdn/assets/Norvax/");
  EXPECT_EQ(env.LanHttpAddress(), "http://192.168.1.100:8080/appz/");
  EXPECT_EQ(env.LanStatusUrl(), "http://192.168.1.100:8080/appz/api/v1/server/status/?cc=1&lang=ch");
  EXPECT_EQ(env.TestCdnUrl(), "https://cdn-test.example.com/csp/assets/GPTest/");
  ASSERT_EQ(env.productionGateways.size(), 4u);
  // The list has four entries but the first address returns as the last, so entries 0 and 3 are
  // equal while neighbours at the front differ.
  EXPECT_EQ(env.productionGateways[0], env.productionGateways[3]);
  EXPECT_NE(env.productionGateways[0], env.productionGateways[1]);
  EXPECT_NE(env.productionGateways[1], env.productionGateways[2]);
}

TEST(Environments, ShippedFileHoldsTheDocumentedDefaults) {
  expectDefaults(Environments::Load(std::string(SHELL_SOURCE_DIR) + "/apps/gameshell/environments.json"));
}

TEST(Environments, MissingKeysKeepTheirDefaults) {
  expectDefaults(Environments::FromJson("{}", "env.json"));
  expectDefaults(Environments::FromJson("  ", "env.json"));

  // Only two keys are given. The derived LanGateway follows the new lanServer, the array replaces
  // the default list of four instead of adding to it, and the keys left out keep their defaults.
  const Environments env = Environments::FromJson(
      R"({"lanServer": "http://10.1.1.1:9000", "productionGateways": ["https://a", "https://b"]})", "env.json");
  EXPECT_EQ(env.LanGateway(), "http://10.1.1.1:9000/csp");
  EXPECT_EQ(env.productionGateways, (std::vector<std::string>{"https://a", "https://b"}));
  EXPECT_EQ(env.testGateway, Environments().testGateway);
  EXPECT_EQ(env.socketAddress, Environments().socketAddress);
}

TEST(Environments, BadFilesAreErrorsNamingTheFileAndTheKey) {
  struct Case {
    std::string text;
    std::string mentions;
  };
  // The cases cover a top level that is no object, a value of the wrong type, a wrong element
  // inside an array (index 1, counted from zero) and a key that differs from a known one only in
  // case, which counts as unknown.
  const std::vector<Case> cases = {
      {R"(["http://a"])", "one JSON object"},
      {R"("text")", "one JSON object"},
      {R"({"lanServer": 8080})", "\"lanServer\" must be a string"},
      {R"({"productionGateways": "https://a"})", "\"productionGateways\" must be an array"},
      {R"({"productionGateways": ["https://a", 2]})", "\"productionGateways\"[1] must be a string"},
      {R"({"lanserver": "http://a"})", "unknown key \"lanserver\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Environments::FromJson(c.text, "/etc/shell/env.json");
      // Reached only when FromJson does not throw; without it, accepted bad input would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const EnvironmentsError& e) {
      const std::string what = e.what();
      // rfind with position 0 can match only at the very start, so this tests for a prefix.
      EXPECT_EQ(what.rfind("/etc/shell/env.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
    }
  }
}

TEST(Environments, UnreadableFilesAreErrorsNamingTheFile) {
  shell_test::TempFolder folder;
  const std::string missing = folder.path() + "/none.json";
  try {
    Environments::Load(missing);
    ADD_FAILURE() << "accepted a missing file";
  } catch (const EnvironmentsError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
  }

  const std::string broken = folder.path() + "/broken.json";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // Load opens the file. The document is rejected for its repeated key.
  std::ofstream(broken) << R"({"lanServer": "http://a", "lanServer": "http://b"})";
  try {
    Environments::Load(broken);
    ADD_FAILURE() << "accepted a document the reader rejects";
  } catch (const EnvironmentsError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(broken + ": not valid JSON", 0), 0u) << e.what();
  }
}

TEST(Environments, TestServerMarkers) {
  Environments env;
  env.testServerHost = "gw-test.example.com";
  env.testServerAddress = "10.0.0.20";
  EXPECT_TRUE(env.IsTestServer("https://gw-test.example.com/api"));
  EXPECT_TRUE(env.IsTestServer("http://10.0.0.20:8080"));
  EXPECT_FALSE(env.IsTestServer("https://gateway-a.example.com"));
  // With both markers empty no address may count as a test server. A plain substring search would
  // find an empty marker in every address, so this case needs its own handling.
  env.testServerHost = "";
  env.testServerAddress = "";
  EXPECT_FALSE(env.IsTestServer("https://gw-test.example.com/api"));
}

}  // namespace
