// The runner's status check against the local gateway: devserver on a free loopback port,
// gameshell, fast-forwarded, pointed at it by the build meta "address".
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/background_process.h"
#include "support/devserver_ready.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using testing_support::BackgroundProcess;
using testing_support::ProcessResult;
using testing_support::ReadyAddress;
using testing_support::runProcess;

namespace {

// Counts matches that do not overlap, since each search resumes just past the last hit: "aa"
// occurs once in "aaa". The part must not be empty, or the search would stay at one position and
// never end.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Each test starts a gateway, runs the shell against it to its end, then compares the shell's two
// output streams and the gateway's own log. The gateway has to come first, because its address is
// known only once it is up and goes into the shell's meta file.
class StatusCheckE2E : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "content"); }
  void TearDown() override { gateway_.reset(); }

  // Replaces any earlier file of that name. The temporary stream closes at the end of its
  // statement, so the text is complete on disk before the path is passed to another process.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name) << text;
    return (root_ / name).string();
  }

  // Starts the gateway with this "gateway" section; returns its base URL.
  std::string startGateway(const std::string& gatewaySection) {
    const std::string config = write("devserver.json", "{\"seed\": 7, \"gateway\": " + gatewaySection + "}");
    // Port 0 lets the system pick a free port, so the real address has to be read from the ready
    // line below.
    gateway_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{DEVSERVER_PATH, "--config", config, "--host", "127.0.0.1", "--port", "0"});
    // The URL ends without a slash; the tests append paths that begin with one.
    return "http://" + ReadyAddress(gateway_->WaitForLine("devserver ready", 20), "gateway");
  }

  // An Android build pointed at `gateway`, fast-forwarded twenty times: the watchdog's
  // 7 seconds take 0.35 real seconds, which a loopback reply meets even on a loaded machine
  // (on a manual clock a busy machine could let the watchdog outrun the reply).
  ProcessResult runShell(const std::string& gateway) {
    std::vector<std::string> args = shellArgs(gateway);
    // shellArgs leaves the program path out because the key press test quotes it into a shell
    // command instead.
    args.insert(args.begin(), GAMESHELL_PATH);
    return runProcess(args, 60);
  }
  // Rewrites meta.json on each call. The app version 1.0.0 fixed here is the one the expected
  // texts repeat, as in "1.0.3__1.0.0" and "_1.0.0_1.1.0".
  std::vector<std::string> shellArgs(const std::string& gateway) {
    const std::string meta = write("meta.json", "{\"address\": \"" + gateway + "\"}");
    return {"--content",     (root_ / "content").string(),
            "--data",        (root_ / "data").string(),
            "--platform",    "android",
            "--app-version", "1.0.0",
            "--meta",        meta,
            "--speed",       "20",
            "--frame-rate",  "30",
            "--seconds",     "30"};
  }

  // The gateway's request log so far.
  std::string requestLog() const { return gateway_->Stderr(); }

  // Must stay declared before root_, which is initialised from it. Members are destroyed in
  // reverse order, so the folder object also outlives the gateway that uses it.
  testing_support::TempFolder folder_{"status-e2e"};
  const fs::path root_ = folder_.path();
  std::unique_ptr<BackgroundProcess> gateway_;
};

TEST_F(StatusCheckE2E, ASuccessfulCheckHandsOverToTheStartUpCommand) {
  // The keys "2" and "en" match the cc=2 and lang=en of the request checked below.
  const std::string gateway = startGateway(R"({
    "status": {"2": {"en": {"r_ver": "10007", "ver": "1.0.3", "res_ver": 31, "abkey": 90,
                            "cdn_domain": ["http://127.0.0.1:1"], "cdn_dir": "Norvax"}}},
    "reply": {"code": 0}})");
  const ProcessResult run = runShell(gateway);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("[loading] Detecting Server... 0%"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("[popup]"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Detecting Server Fail"), std::string::npos) << run.out;

  EXPECT_NE(run.err.find("ForceLog:" + gateway + "/api/v1/server/status/?cc=2&lang=en"), std::string::npos) << run.err;
  EXPECT_EQ(count(run.err, "ForceLog:LoadServerVer:"), 1u) << run.err;
  // The match stops after res_ver, so the fields that follow it in the reply are left unchecked.
  EXPECT_NE(run.err.find("ForceLog:LoadServerVer:{\"r_ver\":\"10007\",\"ver\":\"1.0.3\",\"res_ver\":31"),
            std::string::npos)
      << run.err;
  // The line joins the reply's ver 1.0.3, the app version 1.0.0 and the reply's res_ver 31.
  EXPECT_NE(run.err.find("ForceLog:LogOnScreen:检测版本设置：1.0.3__1.0.0_True_True_31"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("ForceLog:StartUpCommand"), std::string::npos) << run.err;
  EXPECT_NE(requestLog().find("gateway GET /api/v1/server/status/?cc=2&lang=en -> 200"), std::string::npos)
      << requestLog();
}

// One blocking reply and the traces it must leave. The popup text is expected twice: in the popup
// line and after the result prefix.
struct PopupCase {
  const char* name;
  const char* document;
  const char* popup;
  int exitCode;        // the runner's code for this kind of stop
  const char* result;  // its last line
};

class StatusPopupE2E : public StatusCheckE2E, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(StatusPopupE2E, ABlockingReplyShowsItsPopupAndStops) {
  // The document becomes the value under both wildcards, and the three closing braces end the
  // inner "*", the outer "*" and "status".
  const std::string gateway = startGateway(std::string(R"({"status": {"*": {"*": )") + GetParam().document + "}}}");
  const ProcessResult run = runShell(gateway);
  ASSERT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  // The newline pins the end of the result: with no key pressed, nothing such as "(button 1
  // pressed, the game quit)" may follow the popup text.
  EXPECT_NE(run.out.find(std::string(GetParam().result) + GetParam().popup + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(std::string("[popup] ") + GetParam().popup + "  [1: Sure] [2: Cancel]"), std::string::npos)
      << run.out;
  EXPECT_EQ(count(run.out, "[popup]"), 1u) << run.out;
  EXPECT_EQ(run.err.find("ForceLog:StartUpCommand"), std::string::npos) << run.err;
  EXPECT_EQ(count(requestLog(), "gateway GET"), 1u) << "a blocking reply is not asked again\n" << requestLog();
}

// The popup's buttons answer keys on standard input: "1" on the maintenance notice quits.
TEST_F(StatusCheckE2E, APopupButtonIsPressedByAKeyOnStandardInput) {
  const std::string gateway = startGateway(
      R"({"status": {"*": {"*": {"cdn_status": 1, "loading": {"Server_Maintain": "Maintenance until 10:00"}}}}})");
  // A shell pipe supplies the key. Single quotes keep each argument whole, so no argument may
  // contain one itself. The pipeline's exit status is that of its last command, the game shell, so
  // the code checked below is the runner's.
  std::string command = "printf 1 | '" + std::string(GAMESHELL_PATH) + "'";
  for (const std::string& arg : shellArgs(gateway)) command += " '" + arg + "'";
  const ProcessResult run = testing_support::runProcess({"/bin/sh", "-c", command}, 60);
  EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
  EXPECT_NE(run.out.find("maintenance: Maintenance until 10:00 (button 1 pressed, the game quit)\n"), std::string::npos)
      << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StatusPopupE2E,
    ::testing::Values(PopupCase{"maintenance",
                                R"({"cdn_status": 1, "loading": {"Server_Maintain": "Maintenance until 10:00"}})",
                                "Maintenance until 10:00", 5, "maintenance: "},
                      PopupCase{"error", R"({"error": "Server closed", "cdn_domain": ["http://127.0.0.1:1"]})",
                                "Server closed", 6, "blocking message: "},
                      PopupCase{"packageUpdate", R"({"ver": "1.1.0"})",
                                "The installation package has been updated, please update it_1.0.0_1.1.0", 5,
                                "package update required: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusCheckE2E, AGatewayThatFailsTheFirstTwoAttemptsIsAskedAgain) {
  // The fault is used up after two requests, so the third attempt gets the real status.
  const std::string gateway = startGateway(R"({
    "status": {"*": {"*": {"r_ver": "10008", "ver": "1.0.0", "res_ver": 32}}},
    "faults": [{"kind": "http_error", "status": 503, "times": 2}]})");
  const ProcessResult run = runShell(gateway);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("[loading] Detecting Server... 2 0%"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[loading] Detecting Server... 3 0%"), std::string::npos) << run.out;
  // The whole line is matched, URL and HTTP status included, so a failure of another kind would
  // not count towards the two.
  EXPECT_EQ(count(run.err, "LoadServerVersion_url=" + gateway +
                               "/api/v1/server/status/?cc=2&lang=en,HTTP/1.1 503 Service Unavailable,网络："),
            2u)
      << run.err;
  EXPECT_EQ(count(run.err, "ForceLog:LoadServerVer:"), 1u) << run.err;
  EXPECT_NE(run.err.find("ForceLog:StartUpCommand"), std::string::npos) << run.err;

  const std::string log = requestLog();
  const std::size_t first503 = log.find("-> 503");
  // If no 503 was logged, first503 is npos and adding 1 wraps to 0; this search then finds nothing
  // either, so the one assertion on second503 covers both.
  const std::size_t second503 = log.find("-> 503", first503 + 1);
  const std::size_t ok = log.find("-> 200");
  ASSERT_NE(second503, std::string::npos) << log;
  ASSERT_NE(ok, std::string::npos) << log;
  // ok is the first 200 in the log, so this proves that no request succeeded before the second
  // failure.
  EXPECT_LT(second503, ok) << log;
}

}  // namespace
