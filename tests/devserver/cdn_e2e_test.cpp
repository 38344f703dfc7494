// Starts the real devserver binary with CDN hosts and fetches files with libcurl, the client
// library the shell's own downloads use.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <random>
#include <thread>

#include <curl/curl.h>

#include "devserver/devserver_test_util.h"
#include "devserver/running_devserver.h"
#include "support/devserver_ready.h"
#include "support/process.h"

namespace {

using devserver_test::TempDir;
using testing_support::PortOf;
using testing_support::ReadyAddress;
using testing_support::ReadyAddresses;

// The outcome of one transfer. `code` and `status` answer different questions: a refused
// connection has a failing code and status 0, while an HTTP 503 has CURLE_OK, because curl counts
// an error page as a completed transfer.
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  curl_off_t contentLength = -1;  // from the headers; -1 when none arrived
  // Connections curl had to open for this transfer; 0 means a kept-alive one was reused.
  long newConnections = 0;
  double seconds = 0;
};

// One curl handle, so consecutive requests may reuse a kept-alive connection.
class Client {
 public:
  Client() : curl_(curl_easy_init()) {}
  ~Client() { curl_easy_cleanup(curl_); }
  // The handle is owned and freed by the destructor, so a copy would clean it up twice.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // `raw` sends the path exactly as given (no "/../" squashing by curl).
  Fetched Get(const std::string& url, double timeoutSeconds = 20, bool raw = false) {
    // Curl writes straight into this local's body. The pointer is good for this call only, so each
    // call sets CURLOPT_WRITEDATA again before performing.
    Fetched out;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PATH_AS_IS, raw ? 1L : 0L);
    // Limits the whole transfer, connecting included: 0.5 becomes 500 ms. Curl reads the option as
    // a long, hence the cast, and would take 0 as no limit at all.
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    // Keeps curl from using signals for its timeouts, which matters because some tests run
    // transfers on several threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // The unary plus turns the lambda into a plain function pointer; curl_easy_setopt is variadic
    // and could not convert a closure object itself. Curl passes 1 as the first size, so `n` is
    // the byte count, and returning anything else would abort the transfer.
    curl_easy_setopt(
        curl_, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* body) {
          static_cast<std::string*>(body)->append(data, n);
          return n;
        });
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &out.body);
    const auto start = std::chrono::steady_clock::now();
    out.code = curl_easy_perform(curl_);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read even when the transfer failed: headers that arrived before a timeout or a cut still
    // give a status and a length, and the fault tests check both.
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &out.status);
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &out.contentLength);
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &out.newConnections);
    return out;
  }

 private:
  CURL* curl_;
};

// Uses a fresh handle, so every call opens its own connection and closes it on return. Nothing is
// shared between calls, which lets tests run it from several threads at once.
Fetched Get(const std::string& url, double timeoutSeconds = 20, bool raw = false) {
  Client client;
  return client.Get(url, timeoutSeconds, raw);
}

// Bytes that show a misplaced offset: not a repeating short pattern.
std::string Noise(std::size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
  std::mt19937 random(seed);
  std::string out(size, '\0');
  // Fills whole 4-byte words only. A size of 10 would leave the last two bytes zero; the sizes
  // used here are multiples of 4.
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t v = random();
    std::memcpy(out.data() + i, &v, 4);
  }
  return out;
}

// The running server and the ports of its ready line.
struct CdnServer : devserver_test::RunningDevserver {
  // The base constructor runs first, so `ready` can be taken apart in this body.
  explicit CdnServer(const std::filesystem::path& config, std::vector<std::string> extra = {})
      : RunningDevserver(config, std::move(extra)) {
    // A config without a gateway has no such entry in the ready line, and the port stays 0.
    if (ready.find(" gateway=") != std::string::npos) gatewayPort = PortOf(ReadyAddress(ready, "gateway"));
    // Ports keep the order of the ready line, and the tests index them by a host's place in the
    // config. A host marked down is listed as well.
    for (const std::string& address : ReadyAddresses(ready, "cdn")) cdnPorts.push_back(PortOf(address));
  }

  // at() throws for a host without a port instead of reading past the end.
  std::string Url(std::size_t host, const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(cdnPorts.at(host)) + path;
  }

  int gatewayPort = 0;
  std::vector<int> cdnPorts;
};

// gtest builds a new fixture for each test, so no test sees another's files.
class CdnE2E : public ::testing::Test {
 protected:
  // Uses one fixed file name, so tests that need several configs side by side write them under
  // names of their own. Relative roots in the JSON resolve against this folder.
  std::filesystem::path Config(const std::string& json) { return tmp.Write("c.json", json); }

  TempDir tmp;
};

TEST_F(CdnE2E, ServesEveryHostsFilesWithOrWithoutStampAndPrefix) {
  tmp.Write("a/StreamingAssets/files.txt", "lua/game_lua.abpk|0cc1|7\n");
  // The CR LF ending shows that files travel as binary: all 7 bytes must arrive, with no newline
  // translation.
  tmp.Write("a/StreamingAssets/lua/game_lua.abpk", "lua-A\r\n");
  tmp.Write("a/StreamingAssets/StreamingAssets", "manifest");
  tmp.Write("b/StreamingAssets/files.txt", "host b's list");
  CdnServer server(Config(R"({"cdn": {"hosts": [{"name": "a", "root": "a"}, {"name": "b", "root": "b"},
                                                {"name": "dead", "root": "a", "down": true}]}})"));
  // The down host counts too, so three ports are expected. The test stops here if one is missing,
  // since the indexes below rely on them.
  ASSERT_EQ(server.cdnPorts.size(), 3u) << server.ready;
  EXPECT_EQ(server.ready.find("gateway="), std::string::npos) << server.ready;  // a CDN-only config

  // One client for the requests to host 0, so that the later ones can show the connection being
  // reused.
  Client client;
  const Fetched first = client.Get(server.Url(0, "/StreamingAssets/lua/game_lua.abpk"));
  EXPECT_EQ(first.code, CURLE_OK);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "lua-A\r\n");
  EXPECT_EQ(first.contentLength, 7);
  for (const char* path : {"/StreamingAssets/lua/game_lua.abpk?v=0cc175b9c0f1b6a831c399e269772661",
                           "/assets/Norvax/StreamingAssets/lua/game_lua.abpk?v=0cc1-10005"}) {
    const Fetched again = client.Get(server.Url(0, path));
    EXPECT_EQ(again.status, 200) << path;
    EXPECT_EQ(again.body, "lua-A\r\n") << path;
    EXPECT_EQ(again.newConnections, 0) << path << ": the connection was not kept alive";
  }
  EXPECT_EQ(client.Get(server.Url(0, "/StreamingAssets/StreamingAssets")).body, "manifest");
  EXPECT_EQ(Get(server.Url(1, "/StreamingAssets/files.txt")).body, "host b's list");

  // Host a has this file and host b does not, so a 404 shows that hosts do not fall back on each
  // other's roots.
  const Fetched missing = Get(server.Url(1, "/StreamingAssets/lua/game_lua.abpk"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.body.find("no file StreamingAssets/lua/game_lua.abpk"), std::string::npos) << missing.body;

  // A down host has an address but nothing accepts there; the client gets a connection error, not
  // an HTTP status.
  EXPECT_EQ(Get(server.Url(2, "/StreamingAssets/files.txt"), 5).code, CURLE_COULDNT_CONNECT);

  server.process.Stop();
  EXPECT_NE(server.process.Stderr().find(
                "cdn a GET /assets/Norvax/StreamingAssets/lua/game_lua.abpk?v=0cc1-10005 -> 200, 7 bytes"),
            std::string::npos)
      << server.process.Stderr();
}

TEST_F(CdnE2E, StreamsA64MegabyteFileWithItsLength) {
  // 64 << 20 is 67108864 bytes.
  const std::string big = Noise(64u << 20, 7);
  tmp.Write("cdn/StreamingAssets/3dmodel/r101.abpk", big);
  CdnServer server(Config(R"({"cdn": {"hosts": [{"name": "a", "root": "cdn"}]}})"));
  const Fetched got = Get(server.Url(0, "/StreamingAssets/3dmodel/r101.abpk?v=1"), 60);
  ASSERT_EQ(got.code, CURLE_OK);
  EXPECT_EQ(got.contentLength, static_cast<curl_off_t>(big.size()));
  ASSERT_EQ(got.body.size(), big.size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 64 MB strings on a mismatch.
  EXPECT_TRUE(got.body == big);
}

TEST_F(CdnE2E, RefusesPathsThatLeaveTheRoot) {
  tmp.Write("cdn/StreamingAssets/files.txt", "list");
  // Two decoys, one for each depth of escape: "../secret.txt" from StreamingAssets would reach
  // this one, "../../secret.txt" the one beside the root.
  tmp.Write("cdn/secret.txt", "SECRET-IN-ROOT");
  tmp.Write("secret.txt", "SECRET-OUTSIDE");
  CdnServer server(Config(R"({"cdn": {"hosts": [{"name": "a", "root": "cdn"}]}})"));
  for (const char* path :
       {"/StreamingAssets/../secret.txt", "/StreamingAssets/../../secret.txt", "/StreamingAssets/%2e%2e/secret.txt",
        "/StreamingAssets/%2E%2E%2F%2E%2E%2Fsecret.txt", "/StreamingAssets/..%5csecret.txt",
        "/StreamingAssets/%2f"
        "etc/passwd",
        "/StreamingAssets//etc/passwd", "/StreamingAssets/files.txt%00", "/StreamingAssets/%zz", "/a/../secret.txt"}) {
    // Sent raw, because curl would otherwise shorten "/StreamingAssets/../secret.txt" to
    // "/secret.txt" and the server would never see the dots. A refusal must still be a complete
    // HTTP answer, hence CURLE_OK.
    const Fetched got = Get(server.Url(0, path), 10, true);
    EXPECT_EQ(got.code, CURLE_OK) << path;
    // A broken escape such as %zz is a bad request, 400; a name that is merely refused looks like
    // a missing file, 404.
    EXPECT_TRUE(got.status == 404 || got.status == 400) << path << " -> " << got.status;
    EXPECT_EQ(got.body.find("SECRET"), std::string::npos) << path;
    // "root:" is how a Unix /etc/passwd normally begins, the file that the absolute paths above
    // aim at.
    EXPECT_EQ(got.body.find("root:"), std::string::npos) << path;
  }
  EXPECT_EQ(Get(server.Url(0, "/StreamingAssets/files.txt")).body, "list");  // still serving
}

// One file per fault kind, each kind filtered to its own folder.
constexpr const char* kFaultConfig = R"({"cdn": {"hosts": [{"name": "a", "root": "cdn"}], "faults": [
    {"kind": "http_error", "status": 503, "path": "err/*"},
    {"kind": "drop", "path": "drop/*"},
    {"kind": "stall", "seconds": 600, "path": "stall/*"},
    {"kind": "truncate", "bytes": 100, "path": "cut/*"},
    {"kind": "wrong_size", "bytes": 50, "path": "short/*"},
    {"kind": "wrong_size", "bytes": 3000, "path": "long/*"},
    {"kind": "slow", "bytes_per_second": 2000, "path": "slow/*"}]}})";

class CdnFaultE2E : public CdnE2E {
 protected:
  void SetUp() override {
    // 1000 bytes lie between the configured sizes: 100 and 50 cut the file short, 3000 runs past
    // its end.
    file = Noise(1000, 3);
    // "fine" matches no fault pattern and serves as the control.
    for (const char* dir : {"err", "drop", "stall", "cut", "short", "long", "slow", "fine"}) {
      tmp.Write(std::string("cdn/StreamingAssets/") + dir + "/f.abpk", file);
    }
    // Started only after the files are written, since a config whose root folder does not exist is
    // rejected.
    server = std::make_unique<CdnServer>(Config(kFaultConfig));
  }

  Fetched Fetch(const std::string& dir, double timeoutSeconds = 20) {
    return Get(server->Url(0, "/StreamingAssets/" + dir + "/f.abpk?v=1"), timeoutSeconds);
  }

  std::string file;
  // Destroyed before the base class's `tmp`, so the server is gone before its folder is. A
  // pointer, because the start has to wait for SetUp.
  std::unique_ptr<CdnServer> server;
};

TEST_F(CdnFaultE2E, TransferErrorsAsTheClientSeesThem) {
  const Fetched error = Fetch("err");
  EXPECT_EQ(error.code, CURLE_OK);
  EXPECT_EQ(error.status, 503);

  // The connection closes before a single response byte, which curl reports differently from a
  // body that breaks off.
  EXPECT_EQ(Fetch("drop").code, CURLE_GOT_NOTHING);

  const Fetched cut = Fetch("cut");
  // The headers promise 1000 bytes and the connection ends after 100, so curl can tell that the
  // file is incomplete.
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.contentLength, 1000);
  EXPECT_EQ(cut.body, file.substr(0, 100));

  // Headers, then nothing until the client gives up; the server notices and lets go.
  const Fetched stall = Fetch("stall", 1);
  EXPECT_EQ(stall.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(stall.status, 200);
  EXPECT_EQ(stall.contentLength, 1000);
  EXPECT_TRUE(stall.body.empty());
  // The server notices the lost client some time after curl has given up, so the log line is
  // waited for, not read at once.
  EXPECT_TRUE(server->process.WaitForStderr(
      "cdn a GET /StreamingAssets/stall/f.abpk?v=1 -> 200, 0 of 1000 bytes sent, client gone", 5))
      << server->process.Stderr();

  // The faults before this one must not have harmed the server.
  const Fetched fine = Fetch("fine");
  EXPECT_EQ(fine.code, CURLE_OK);
  EXPECT_TRUE(fine.body == file);
}

TEST_F(CdnFaultE2E, WrongSizeAndSlowAreCompleteAnswers) {
  // The announced length equals the bytes sent, so curl sees no error; only a check of the file's
  // size or content can find the damage.
  const Fetched shorter = Fetch("short");
  EXPECT_EQ(shorter.code, CURLE_OK);
  EXPECT_EQ(shorter.contentLength, 50);
  EXPECT_EQ(shorter.body, file.substr(0, 50));

  const Fetched longer = Fetch("long");
  EXPECT_EQ(longer.code, CURLE_OK);
  EXPECT_EQ(longer.contentLength, 3000);
  // The 1000 real bytes are followed by 2000 zeros to fill the announced 3000.
  EXPECT_EQ(longer.body, file + std::string(2000, '\0'));

  const Fetched slow = Fetch("slow");  // 1000 bytes at 2000 bytes/s
  EXPECT_EQ(slow.code, CURLE_OK);
  EXPECT_TRUE(slow.body == file);
  // 1000 / 2000 is 0.5 s; the lower bound leaves a little room for pacing and timer error, the
  // upper one plenty for a busy machine.
  EXPECT_GE(slow.seconds, 0.45);
  EXPECT_LT(slow.seconds, 5.0);
}

// SIGTERM ends a stalled and a slow transfer and idle kept-alive connections at once.
TEST_F(CdnE2E, StopsPromptlyDuringStalledAndSlowTransfers) {
  tmp.Write("cdn/StreamingAssets/stall.abpk", Noise(1000, 1));
  // At 100 bytes/s this would take 1000 s, so it can finish neither before the signal nor within
  // the client's 60 s limit.
  tmp.Write("cdn/StreamingAssets/slow.abpk", Noise(100000, 2));
  tmp.Write("cdn/StreamingAssets/files.txt", "list");
  CdnServer server(Config(R"({"cdn": {"hosts": [{"name": "a", "root": "cdn"}], "faults": [
      {"kind": "stall", "seconds": 600, "path": "stall.abpk"},
      {"kind": "slow", "bytes_per_second": 100, "path": "slow.abpk"}]}})"));
  Client idle;
  ASSERT_EQ(idle.Get(server.Url(0, "/StreamingAssets/files.txt")).body, "list");  // stays connected
  // launch::async forces a thread of its own; a deferred task would send its request only at
  // get(), after the server had stopped.
  auto stalled = std::async(std::launch::async, [&] { return Get(server.Url(0, "/StreamingAssets/stall.abpk"), 60); });
  auto slow = std::async(std::launch::async, [&] { return Get(server.Url(0, "/StreamingAssets/slow.abpk"), 60); });
  // Both transfers must have reached the server before the signal, or the test would only show
  // that an idle server stops quickly.
  ASSERT_TRUE(server.process.WaitForStderr("holding the body for 600 s", 10)) << server.process.Stderr();
  ASSERT_TRUE(server.process.WaitForStderr("pacing the body at 100 bytes/s", 10)) << server.process.Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the slow body start

  const auto start = std::chrono::steady_clock::now();
  server.process.Signal(SIGTERM);
  // The wait allows more than the 2 s checked next, so a slow stop fails on its time instead of
  // being cut off here.
  EXPECT_EQ(server.process.Wait(10), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  const Fetched s = stalled.get();
  const Fetched p = slow.get();
  EXPECT_NE(s.code, CURLE_OK);
  EXPECT_NE(p.code, CURLE_OK);
  // Strictly between nothing and everything: the body had begun and was broken off.
  EXPECT_GT(p.body.size(), 0u);
  EXPECT_LT(p.body.size(), 100000u);
  EXPECT_NE(server.process.Stderr().find("server stopping"), std::string::npos) << server.process.Stderr();
}

// The same seed gives the same faults for the same order of requests; gateway traffic does not
// move the CDN's choices, because each half draws from its own stream.
TEST_F(CdnE2E, SeedMakesTheFaultSequenceRepeatable) {
  tmp.Write("cdn/StreamingAssets/files.txt", "list");
  // The seed is part of the file name, so the configs for 5 and 9 do not overwrite each other.
  const auto config = [&](int seed) {
    return tmp.Write("seed" + std::to_string(seed) + ".json", R"({"seed": )" + std::to_string(seed) + R"(,
                        "gateway": {"status": {"*": {"*": {}}}, "faults": [{"kind": "http_error", "status": 502, "probability": 0.5}]},
                        "cdn": {"hosts": [{"name": "a", "root": "cdn"}, {"name": "b", "root": "cdn"}],
                                "faults": [{"kind": "http_error", "status": 500, "probability": 0.5}]}})");
  };
  // Statuses of 16 CDN requests alternating between the hosts, optionally with a gateway
  // request before each.
  const auto run = [&](const std::filesystem::path& file, std::vector<std::string> extra, bool withGateway) {
    // A new server for each run, so the random sequence starts again from the seed.
    CdnServer server(file, extra);
    std::string out;
    for (int i = 0; i < 16; ++i) {
      if (withGateway) {
        // The answer is ignored; the request is there to make the gateway roll its own 50% fault.
        Get("http://127.0.0.1:" + std::to_string(server.gatewayPort) + "/api/v1/server/status/?cc=4&lang=en");
      }
      // Requests go out one after another, since the sequence repeats only for the same order.
      out += std::to_string(Get(server.Url(i % 2, "/StreamingAssets/files.txt?v=" + std::to_string(i))).status) + " ";
    }
    return out;
  };
  const std::string first = run(config(5), {}, false);
  EXPECT_EQ(first, run(config(5), {}, false));
  EXPECT_EQ(first, run(config(5), {}, true));
  // The file says 9, so equal results show that --seed on the command line wins over the config.
  EXPECT_EQ(first, run(config(9), {"--seed", "5"}, false));
  // Without both statuses in the run, sixteen equal answers would match each other and prove
  // nothing about the seed.
  EXPECT_NE(first.find("500"), std::string::npos) << first;
  EXPECT_NE(first.find("200"), std::string::npos) << first;
}

TEST_F(CdnE2E, StartErrors) {
  tmp.Write("cdn/StreamingAssets/files.txt", "list");
  CdnServer first(Config(R"({"cdn": {"hosts": [{"name": "a", "root": "cdn"}]}})"));
  // `first` lives to the end of the test and keeps this port taken while the second server tries
  // it.
  const std::string busy = std::to_string(first.cdnPorts.at(0));
  const auto taken = tmp.Write(
      "taken.json",
      R"({"cdn": {"hosts": [{"name": "a", "root": "cdn"}, {"name": "z", "root": "cdn", "port": )" + busy + "}]}}");
  const auto second = testing_support::runProcess({DEVSERVER_PATH, "--config", taken.string()}, 20);
  // Exit code 1 is for a start that fails on a port, against 2 below for a config with nothing to
  // serve.
  EXPECT_EQ(second.exitCode, 1);
  // Host a could have listened, yet nothing is announced on stdout: one busy port fails the whole
  // start.
  EXPECT_TRUE(second.out.empty()) << second.out;
  EXPECT_NE(second.err.find("cdn host \"z\": cannot listen on 127.0.0.1:" + busy), std::string::npos) << second.err;

  const auto nothing = tmp.Write("nothing.json", R"({"seed": 4})");
  const auto third = testing_support::runProcess({DEVSERVER_PATH, "--config", nothing.string()}, 20);
  EXPECT_EQ(third.exitCode, 2);
  EXPECT_NE(third.err.find("nothing to serve"), std::string::npos) << third.err;
}

}  // namespace
