// Starts the real devserver binary on a free port and talks HTTP to it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <regex>

#include <httplib.h>
#include <msgpack.hpp>

#include "devserver/devserver_test_util.h"
#include "devserver/running_devserver.h"
#include "support/devserver_ready.h"
#include "support/process.h"

namespace {

using devserver_test::Member;
using devserver_test::Str;
using devserver_test::TempDir;
using testing_support::PortOf;
using testing_support::ReadyAddress;

constexpr const char* kStatusDocs = R"(
  "status": {
    "4": {"en": {"r_ver": "10005", "res_ver": 31, "cdn_domain": ["http://127.0.0.1:1"], "ratio": 0.75}},
    "*": {"*": {"error": "Server closed"}}
  })";

struct GatewayServer : devserver_test::RunningDevserver {
  explicit GatewayServer(const std::filesystem::path& config, std::vector<std::string> extra = {})
      : RunningDevserver(config, std::move(extra)), port(PortOf(ReadyAddress(ready, "gateway"))) {}

  httplib::Result Get(const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(20));
    return client.Get(path.c_str());
  }

  // Status codes of `n` status requests for environment 4, as text ("503 200 ...").
  std::string Statuses(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      auto res = Get("/api/v1/server/status/?cc=4&lang=en");
      out += (out.empty() ? "" : " ") + (res ? std::to_string(res->status) : std::string("none"));
    }
    return out;
  }

  int port = 0;
};

TEST(DevserverE2E, ServesTheStatusAsMessagePackAndStopsOnSigterm) {
  TempDir tmp;
  GatewayServer server(
      tmp.Write("c.json", std::string(R"({"gateway": {)") + kStatusDocs + R"(, "reply": {"code": 0}}})"));
  ASSERT_GT(server.port, 0);

  // The shell's gateway address may carry a path and a trailing slash.
  for (const char* path : {"/api/v1/server/status/?cc=4&lang=en", "/appz//api/v1/server/status/?cc=4&lang=en"}) {
    auto res = server.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-msgpack");
    const auto handle = msgpack::unpack(res->body.data(), res->body.size());
    const msgpack::object* d = Member(handle.get(), "d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Str(*Member(*d, "r_ver")), "10005");
    EXPECT_EQ(Member(*d, "res_ver")->type, msgpack::type::POSITIVE_INTEGER);
    EXPECT_EQ(Member(*d, "ratio")->type, msgpack::type::FLOAT64);
    EXPECT_EQ(Member(handle.get(), "code")->as<int>(), 0);
  }
  auto fallback = server.Get("/api/v1/server/status/?cc=1011&lang=ch");
  ASSERT_TRUE(fallback);
  const auto handle = msgpack::unpack(fallback->body.data(), fallback->body.size());
  EXPECT_EQ(Str(*Member(*Member(handle.get(), "d"), "error")), "Server closed");

  auto unknown = server.Get("/other");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);

  server.process.Signal(SIGTERM);
  EXPECT_EQ(server.process.Wait(10), 0);
  // Each request left a line in the log on standard error.
  EXPECT_NE(server.process.Stderr().find("gateway GET /appz//api/v1/server/status/?cc=4&lang=en -> 200"),
            std::string::npos)
      << server.process.Stderr();
}

TEST(DevserverE2E, FailsTheFirstTwoAttemptsThenAnswers) {
  TempDir tmp;
  GatewayServer server(tmp.Write("c.json", std::string(R"({"gateway": {)") + kStatusDocs +
                                               R"(, "faults": [{"kind": "http_error", "status": 503, "times": 2}]}})"));
  EXPECT_EQ(server.Statuses(4), "503 503 200 200");
}

TEST(DevserverE2E, SeedMakesRunsRepeatableAndTheOptionOverridesTheFile) {
  TempDir tmp;
  const auto withSeed = [&](int seed) {
    return tmp.Write("seed" + std::to_string(seed) + ".json",
                     std::string(R"({"seed": )") + std::to_string(seed) + R"(, "gateway": {)" + kStatusDocs +
                         R"(, "faults": [{"kind": "http_error", "status": 500, "probability": 0.5}]}})");
  };
  std::string first, second, overridden;
  {
    GatewayServer server(withSeed(5));
    first = server.Statuses(16);
  }
  {
    GatewayServer server(withSeed(5));
    second = server.Statuses(16);
  }
  {
    GatewayServer server(withSeed(9), {"--seed", "5"});
    overridden = server.Statuses(16);
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, overridden);
  EXPECT_NE(first.find("500"), std::string::npos) << first;
  EXPECT_NE(first.find("200"), std::string::npos) << first;
}

// A delayed answer must not hold up shutdown.
TEST(DevserverE2E, StopsPromptlyDuringADelay) {
  TempDir tmp;
  GatewayServer server(tmp.Write("c.json", std::string(R"({"gateway": {)") + kStatusDocs +
                                               R"(, "faults": [{"kind": "delay", "seconds": 600}]}})"));
  auto pending = std::async(std::launch::async, [&] { return server.Get("/api/v1/server/status/?cc=4&lang=en"); });
  ASSERT_TRUE(server.process.WaitForStderr("holding the answer for 600 s", 10)) << server.process.Stderr();
  const auto start = std::chrono::steady_clock::now();
  server.process.Signal(SIGTERM);
  EXPECT_EQ(server.process.Wait(10), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  pending.wait();
}

TEST(DevserverE2E, ConfigErrorsExitWithTwoNamingFileAndMember) {
  TempDir tmp;
  const auto bad = tmp.Write("bad.json", R"({"gateway": {"faults": [{"kind": "http_error", "status": 200}]}})");
  const auto result = testing_support::runProcess({DEVSERVER_PATH, "--config", bad.string(), "--port", "0"}, 20);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.out.empty()) << result.out;  // no ready line
  EXPECT_NE(result.err.find(bad.string() + ": gateway.faults[0].status: must be a number from 400 to 599"),
            std::string::npos)
      << result.err;

  const auto empty = tmp.Write("empty.json", "{}");
  const auto second = testing_support::runProcess({DEVSERVER_PATH, "--config", empty.string()}, 20);
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_NE(second.err.find("(top level): nothing to serve; add a \"gateway\", a \"cdn\" or a \"game\" section"),
            std::string::npos)
      << second.err;

  const auto usage = testing_support::runProcess({DEVSERVER_PATH, "--port", "0"}, 20);
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE((usage.out + usage.err).find("--config"), std::string::npos);
}

TEST(DevserverE2E, PortInUseExitsWithOne) {
  TempDir tmp;
  const auto config = tmp.Write("c.json", std::string(R"({"gateway": {)") + kStatusDocs + "}}");
  GatewayServer first(config);
  const auto second = testing_support::runProcess(
      {DEVSERVER_PATH, "--config", config.string(), "--port", std::to_string(first.port)}, 20);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_TRUE(second.out.empty()) << second.out;
  EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.port)), std::string::npos)
      << second.err;
}

TEST(DevserverE2E, RunsAllThreeHalvesTogether) {
  TempDir tmp;
  tmp.Write("cdn/StreamingAssets/files.txt", "");
  GatewayServer server(
      tmp.Write("c.json", std::string(R"({"gateway": {)") + kStatusDocs +
                              R"(}, "cdn": {"hosts": [{"name": "a", "root": "cdn"}, {"name": "b", "root": "cdn"}]},
                                              "game": {"replies": {"*": {}}}})"),
      {"--log", (tmp.path() / "requests.log").string()});
  EXPECT_EQ(server.Statuses(1), "200");
  // The ready line: gateway first, then the CDN hosts in file order, then the game server.
  const std::string ready = server.process.Stdout();
  EXPECT_TRUE(std::regex_search(
      ready,
      std::regex(
          R"(^devserver ready gateway=127\.0\.0\.1:\d+ cdn=127\.0\.0\.1:\d+,127\.0\.0\.1:\d+ game=127\.0\.0\.1:\d+\n$)")))
      << ready;
  server.process.Stop();
  std::ifstream in(tmp.path() / "requests.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("cdn a: serving "), std::string::npos) << log;
  EXPECT_NE(log.find("game: serving on 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("gateway GET /api/v1/server/status/?cc=4&lang=en -> 200"), std::string::npos) << log;
}

}  // namespace
