// The boot's server status check on the manual clock, with the gateway played by a scripted
// web client: attempt timing and tips, gateway rotation, the request URL, applying a reply,
// the blocking replies, the version rule and the hand-over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/client_settings.h"
#include "boot/environments.h"
#include "boot/error_log.h"
#include "boot/fps_counter.h"
#include "boot/main.h"
#include "boot/start_loading.h"
#include "platform/platform.h"
#include "platform/service_test_support.h"
#include "platform/web_request.h"
#include "shell_fixture.h"
#include "status_doc.h"

namespace registry_test {
namespace {

using platform::LogLevel;
using platform::RuntimePlatform;
using Shell::AppConst;
using Shell::Main;
using Shell::StartLoading;
using status_test::reply;

// Starts with a slash and is appended to a gateway as plain text. It also lets
// ScriptedWebClient::get tell status requests from all others.
constexpr const char* kStatusPath = "/api/v1/server/status/";

// A request that the test answers when it likes.
class ScriptedRequest final : public platform::WebRequest {
 public:
  explicit ScriptedRequest(std::string url) : url_(std::move(url)) {}
  const std::string& url() const override { return url_; }
  bool isDone() const override { return done_; }
  std::string error() const override { return error_; }
  long responseCode() const override { return code_; }
  float progress() const override { return done_ ? 1.0f : 0.0f; }
  std::uint64_t bytesReceived() const override { return data_.size(); }
  // While the request is pending the length is -1, meaning unknown. Once it is done, the length is
  // the size of the stored body, which is 0 after a failure.
  std::int64_t contentLength() const override { return done_ ? static_cast<std::int64_t>(data_.size()) : -1; }
  const std::vector<std::uint8_t>& data() const override { return data_; }
  // Aborting counts as a failure only while the request is pending. A request that was already
  // answered keeps its result.
  void abort() override {
    if (!done_) fail("Request aborted");
  }

  // Finishes the request with code 200 and the raw bytes of the body. The body may contain zero
  // bytes, since MessagePack replies are binary.
  void succeed(const std::string& body) {
    data_.assign(body.begin(), body.end());
    code_ = 200;
    done_ = true;
  }
  // The default code 0 stands for a failure without any HTTP response, such as a refused
  // connection. Pass a code for an HTTP error such as 503. The body stays empty either way.
  void fail(std::string error, long code = 0) {
    error_ = std::move(error);
    code_ = code;
    done_ = true;
  }

 private:
  std::string url_;
  bool done_ = false;
  std::string error_;
  long code_ = 0;
  std::vector<std::uint8_t> data_;
};

// The web client of these tests: every request is recorded; `respond` may answer it at once
// (it gets the request and the number of status requests before it), else it stays pending.
// Anything that is not a status request (the loading-screen pictures) fails at once.
class ScriptedWebClient final : public platform::WebClient {
 public:
  // The attempt index starts at 0, so the fourth attempt arrives here as 3. Left empty, it keeps
  // status requests pending, and a test can still answer them later through `status`.
  std::function<void(ScriptedRequest&, std::size_t attempt)> respond;
  std::vector<std::shared_ptr<ScriptedRequest>> status;  // status requests, in order
  // Holds both the LAN probe and the picture requests, so neither shifts the attempt numbers in
  // `status`.
  std::vector<std::shared_ptr<ScriptedRequest>> others;

  // Sorts a request by its URL and records it before any callback runs. The caller and the list
  // share the same object, which is how a test can answer a request long after the boot asked for
  // it.
  std::shared_ptr<platform::WebRequest> get(const std::string& url, const platform::WebRequestOptions&) override {
    auto request = std::make_shared<ScriptedRequest>(url);
    // The probe URL is excluded by exact comparison, because it may contain the status path as
    // well and would then be counted as an attempt.
    const bool isStatus = url.find(kStatusPath) != std::string::npos && url != probeUrl;
    if (!isStatus) {
      others.push_back(request);
      // A probe without a `probe` callback stays pending, unlike a picture request, which fails at
      // once.
      if (url == probeUrl && probe) {
        probe(*request);
      } else if (url != probeUrl) {
        request->fail("Cannot open file");
      }
      return request;
    }
    status.push_back(request);
    // The request is already in the list here, so size() - 1 is the number of status requests
    // before it: 0 for the first, 1 for the second.
    if (respond) respond(*request, status.size() - 1);
    return request;
  }
  // The form fields are not recorded, so a test can check only the URL of a post.
  std::shared_ptr<platform::WebRequest> postForm(const std::string& url, const platform::FormFields&,
                                                 const platform::WebRequestOptions& options) override {
    return get(url, options);
  }

  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& r : status) out.push_back(r->url());
    return out;
  }

  // The editor's LAN probe.
  std::string probeUrl;
  std::function<void(ScriptedRequest&)> probe;
};

// Fixture that swaps in the scripted web client and builds the boot scene on demand. A test first
// sets the build meta, the replies and any files, then calls boot(), because the first frame
// already starts the check.
class StatusCheckTest : public ShellTest {
 protected:
  explicit StatusCheckTest(RuntimePlatform runtime = RuntimePlatform::Android) : ShellTest(runtime) {
    if (runtime == RuntimePlatform::Android)
      device().streamingAssetsPath = "jar:file:///data/app/com.example.game/base.apk!/assets";
    meta().setInt("enableLog", 1);
    // This static outlives a test, so it is cleared here and again in the destructor. Otherwise a
    // key applied by one test, such as 173, would still be set in the next.
    Main::bundleKey = 0;
    // Works on a copy of the installed services and replaces only the web client, so the other
    // services stay as ShellTest set them up.
    platform::Services services = platform::services();
    services.web = &web;
    platform::install(services);
    // Read once at construction. A test that installs other environments afterwards must set
    // probeUrl itself if its probe address changes.
    web.probeUrl = Shell::Environments::Current().LanStatusUrl();
  }
  ~StatusCheckTest() override {
    // The desktop belongs to the base class and would by default be destroyed after `web`.
    // Resetting it here tears it down while the installed web client still exists.
    desktop.reset();
    Main::bundleKey = 0;
  }

  // Builds the scene objects before Main is added, then runs exactly one frame. The tip and the
  // first request can be checked as soon as this returns, but a test needs further frames before
  // it checks an applied reply.
  Main& boot() {
    for (const auto& desc : bootScene()) scene().instantiate(desc);
    bootObject = scene().createObject("Boot");
    main = bootObject->addComponent<Main>();
    frames(1);
    // Taken after the first frame, so sinceBoot() is 0 when boot() returns and the expected tip
    // times count from there.
    bootTime = now();
    return *main;
  }
  // Every status request is answered at once with this body.
  void answerAll(const std::string& body) {
    web.respond = [body](ScriptedRequest& r, std::size_t) { r.succeed(body); };
  }

  double now() { return engine().time().time; }
  // Game seconds since the boot frame.
  double sinceBoot() { return now() - bootTime; }
  // Runs whole frames until the time has passed. The small tolerance keeps rounding in the summed
  // frame times from adding one frame too many.
  void runFor(double seconds) {
    const double end = now() + seconds;
    while (now() < end - 1e-9) engine().runFrame();
  }
  // This and the popup helpers read StartLoading::Instance, so they may be called only after
  // boot().
  std::string tips() const { return StartLoading::Instance->LoadTips->text(); }
  bool popupShown() const { return StartLoading::Instance->systemTips->activeSelf(); }
  std::string popupText() const { return StartLoading::Instance->popupText->text(); }
  // The flag alone proves little, since a test can set isStarted itself to play a restart. The log
  // line shows that the start-up command really ran.
  bool handedOver() const { return Shell::AppFacade::isStarted && logged("ForceLog:StartUpCommand"); }

  ScriptedWebClient web;
  platform::GameObject* bootObject = nullptr;
  Main* main = nullptr;
  double bootTime = 0;
};

// ---- attempts and tips ----

TEST_F(StatusCheckTest, NoReplyGivesFourAttemptsThenTheFailureTip) {
  boot();
  // Seeded with the tip shown right after boot, so the loop records only changes and back() is
  // valid from the first pass.
  std::vector<std::pair<double, std::string>> changes{{0.0, tips()}};
  // Runs well past the last expected change at 51 seconds, so an extra tip or a fifth attempt
  // would show up.
  while (sinceBoot() < 80) {
    engine().runFrame();
    if (tips() != changes.back().second) changes.emplace_back(sinceBoot(), tips());
  }
  // Attempts start 7 seconds apart, at 0, 7, 14 and 21. The failure tip follows 30 seconds after
  // the fourth attempt, at 21 + 30 = 51.
  const std::vector<std::pair<double, std::string>> expected = {
      {0, "Detecting Server..."},    {7, "Detecting Server... 2"},  {14, "Detecting Server... 3"},
      {21, "Detecting Server... 4"}, {51, "Detecting Server Fail"},
  };
  ASSERT_EQ(changes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(changes[i].second, expected[i].second);
    // A tip can change only on a frame, so its time may be slightly off the exact second.
    EXPECT_NEAR(changes[i].first, expected[i].first, 0.15) << changes[i].second;
  }
  EXPECT_EQ(web.status.size(), 4u) << "no fifth attempt";
  EXPECT_EQ(main->getServerVerCount, 4);
  EXPECT_FALSE(main->getServerStateSuccess);
  EXPECT_EQ(StartLoading::Instance->slider->maxValue(), 100);
  EXPECT_EQ(StartLoading::Instance->slider->value(), 0);
  // The test environment shows one frame-rate overlay, however many attempts there were.
  EXPECT_EQ(bootObject->getComponents<Shell::FpsCounter>().size(), 1u);
}

TEST_F(StatusCheckTest, PublisherBuildsShowTheChineseTips) {
  meta().setInt("isVellmora", 1);
  boot();
  EXPECT_EQ(tips(), "服务器检测中...");
  // 8 seconds is just past the second attempt at 7. The 50 added below reach 58, past the failure
  // tip at 51.
  runFor(8);
  EXPECT_EQ(tips(), "服务器检测中... 2");
  runFor(50);
  EXPECT_EQ(tips(), "服务器检测失败");
}

TEST_F(StatusCheckTest, TransportErrorsAreLoggedAndRetriedByTheWatchdog) {
  meta().setInt("apptype", 4);
  web.respond = [](ScriptedRequest& r, std::size_t) { r.fail("HTTP/1.1 503 Service Unavailable", 503); };
  boot();
  // Two frames are far less than the 7-second watchdog, so a retry made directly on failure would
  // be seen here.
  frames(2);
  EXPECT_EQ(web.status.size(), 1u) << "a failed attempt waits for its watchdog";
  EXPECT_TRUE(
      logged("LoadServerVersion_url=https://gateway-a.example.com/api/v1/server/status/?cc=4&lang=en,"
             "HTTP/1.1 503 Service Unavailable,网络：ViaLocalAreaNetwork",
             LogLevel::Error));
  runFor(7);
  EXPECT_EQ(web.status.size(), 2u);
}

// One environment with its expected requests. `gateways` lists the base address for each of the
// four attempts in order, and `cc` is the environment code expected in the query. An apptype of 0
// or an empty address leaves that build meta unset.
struct RotationCase {
  const char* name;
  int apptype;
  const char* address;  // build meta "address"
  std::vector<std::string> gateways;
  std::string cc;
};

class GatewayRotationTest : public StatusCheckTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(GatewayRotationTest, EachAttemptUsesItsGateway) {
  const RotationCase& c = GetParam();
  if (c.apptype) meta().setInt("apptype", c.apptype);
  if (*c.address) meta().setString("address", c.address);
  web.respond = [](ScriptedRequest& r, std::size_t) { r.fail("Cannot connect to destination host"); };
  boot();
  // 60 seconds cover the four attempts and the failure tip, so comparing the whole list also
  // proves that no fifth request is sent.
  runFor(60);
  std::vector<std::string> expected;
  // The parts are joined without tidying. kLanDefault ends in a slash, so its URLs are expected
  // with a double slash before "api".
  for (const auto& g : c.gateways) expected.push_back(g + kStatusPath + "?cc=" + c.cc + "&lang=en");
  EXPECT_EQ(web.urls(), expected);
  for (const auto& url : expected) EXPECT_TRUE(logged("ForceLog:" + url)) << url;
}

const std::string kA = "https://gateway-a.example.com";
const std::string kB = "https://gateway-b.example.com";
const std::string kC = "https://gateway-c.example.com";
const std::string kFixed = "http://gateway.fixed.test:8080";
const std::string kLanDefault = "http://192.168.1.100:8080/appz/";
const std::string kTestGateway = "https://gateway-test.example.com";

// With three gateways the fourth attempt wraps round to the first, hence A, B, C, A. Environments
// without a list, or with a fixed address, repeat one gateway four times.
INSTANTIATE_TEST_SUITE_P(
    Environments, GatewayRotationTest,
    ::testing::Values(
        RotationCase{"production", 4, "", {kA, kB, kC, kA}, "4"},
        RotationCase{"onestore", 1011, "", {kA, kB, kC, kA}, "1011"},
        RotationCase{"fixedByMeta", 4, "http://gateway.fixed.test:8080", {kFixed, kFixed, kFixed, kFixed}, "4"},
        // 1010 rotates only with a list, and only the four others get one.
        RotationCase{"tutuHasNoList", 1010, "", {kLanDefault, kLanDefault, kLanDefault, kLanDefault}, "1010"},
        // A test server's address asks with environment code 1.
        RotationCase{"testServer", 0, "", {kTestGateway, kTestGateway, kTestGateway, kTestGateway}, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusCheckTest, AShortGatewayListStartsOver) {
  Shell::Environments env;
  // Two entries for four attempts give one, two, one, two. This shows that the rotation wraps at
  // the length of the list and not at a fixed three.
  env.productionGateways = {"http://one.test", "http://two.test"};
  Shell::Environments::SetCurrent(env);
  meta().setInt("apptype", 4);
  boot();
  // The fourth attempt starts at 21 seconds, so 30 seconds see all four but end before the failure
  // tip.
  runFor(30);
  EXPECT_THAT(web.urls(), ::testing::ElementsAre(
                              ::testing::StartsWith("http://one.test/"), ::testing::StartsWith("http://two.test/"),
                              ::testing::StartsWith("http://one.test/"), ::testing::StartsWith("http://two.test/")));
}

TEST_F(StatusCheckTest, TheLanguageCannotAddQueryParameters) {
  // Unescaped, this value would add a second cc parameter and cut the URL at the '#'.
  // Percent-encoding turns '&', '=' and '#' into %26, %3D and %23, so it all stays inside lang.
  desktop->prefs().setString("Language", "en&cc=9#x");
  meta().setInt("apptype", 4);
  boot();
  ASSERT_EQ(web.urls().size(), 1u);
  EXPECT_EQ(web.urls()[0], kA + kStatusPath + "?cc=4&lang=en%26cc%3D9%23x");
}

// ---- applying a reply ----

TEST_F(StatusCheckTest, AReplyIsAppliedThenTheStartUpCommandRuns) {
  meta().setInt("apptype", 4);
  // A reply with every member the check applies. The values are picked to show conversions:
  // res_ver is a number but is kept as text, and cdn_dir has spaces that must be trimmed. The
  // version 1.2.9 differs from the installed 1.2.5 only in its third part, so no package popup may
  // appear.
  answerAll(reply(R"({
    "r_ver": "20240101", "content": "Welcome back", "loading": {"SURE": "OK!", "Server_Maintain": "unused"},
    "cdn_status": 0, "abkey": 173, "trial_ver": "1.4.0", "ver": "1.2.9", "res_ver": 812,
    "cdn_domain": ["https://cdn1.test", "https://cdn2.test"], "open_gameload": 1, "cdn_dir": " live "})"));
  boot();
  frames(2);
  ASSERT_TRUE(main->getServerStateSuccess);
  EXPECT_EQ(Main::serverVersion, "20240101");
  EXPECT_EQ(Shell::MainState::serverVersion, "20240101");
  EXPECT_EQ(AppConst::notices, "Welcome back");
  EXPECT_EQ(main->loadingLang, R"({"SURE":"OK!","Server_Maintain":"unused"})");
  EXPECT_EQ(Shell::ClientSettings::getMessageByLang("Server_Maintain", "-"), "unused");
  EXPECT_EQ(StartLoading::SURE, "OK!") << "the loading texts are read again";
  EXPECT_EQ(Main::bundleKey, 173);
  EXPECT_EQ(AppConst::betaVer, "1.4.0");
  EXPECT_EQ(AppConst::appVer, "1.2.9");
  EXPECT_EQ(AppConst::resVer, "812");
  EXPECT_EQ(AppConst::cdns, (std::vector<std::string>{"https://cdn1.test", "https://cdn2.test"}));
  EXPECT_EQ(AppConst::open_gameload, 1);
  // The first entry of cdn_domain becomes the host. WebUrl is then that host, "/assets/", the
  // trimmed cdn_dir and a closing slash.
  EXPECT_EQ(AppConst::cdnHost, "https://cdn1.test");
  EXPECT_EQ(AppConst::WebUrl, "https://cdn1.test/assets/live/");

  // The installed version 1.2.5 followed by the reply's res_ver 812, not the server's app version
  // 1.2.9.
  EXPECT_EQ(AppConst::version, "v1.2.5.812");
  EXPECT_TRUE(AppConst::UpdateMode);
  EXPECT_TRUE(AppConst::LuaBundleMode);
  EXPECT_TRUE(logged("ForceLog:betaVer:1.4.0___appVer:1.2.9___open_gameload:1"));
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:检测版本设置：1.2.9__1.2.5_True_True_812"));
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:检测app版本：1.2.9__1.2.5_False"));
  // The log line carries the whole reply text, so only its beginning is searched for.
  bool textLogged = false;
  for (const auto& line : lines())
    textLogged = textLogged || line.find("ForceLog:LoadServerVer:{\"r_ver\":\"20240101\"") != std::string::npos;
  EXPECT_TRUE(textLogged);
  EXPECT_THAT(sdk().calls("TapDB"),
              ::testing::Contains(::testing::Field(&platform::SdkCall::args, ::testing::Contains("game_main_start"))));
  EXPECT_NE(Shell::AppFacade::Instance().GetManager<Shell::AppsFlyerManager>("AppsFlyerManager"), nullptr);
  EXPECT_TRUE(handedOver());
  EXPECT_FALSE(popupShown());

  // 40 seconds pass the points at 7, 14 and 21 where an unanswered check would have sent its
  // retries.
  runFor(40);
  EXPECT_EQ(web.status.size(), 1u) << "no retry after a used reply";
}

TEST_F(StatusCheckTest, TheNoticeIsDroppedWhenTheBuildSaysSo) {
  meta().setInt("game.notice", 1);
  answerAll(reply(R"({"content": "Welcome back"})"));
  // Set beforehand so that the empty result proves the notice was cleared, not merely left
  // unwritten.
  AppConst::notices = "old";
  boot();
  frames(2);
  ASSERT_TRUE(main->getServerStateSuccess);
  EXPECT_EQ(AppConst::notices, "");
}

TEST_F(StatusCheckTest, AnErrorStopsBeforeEverythingElse) {
  meta().setInt("apptype", 4);
  // The reply also carries a version, a CDN list and a major version that would force an update.
  // The checks below show that none of them takes effect once "error" is present.
  answerAll(reply(R"({"error": "Closed for the night", "r_ver": "9", "cdn_domain": ["https://cdn1.test"],
                      "ver": "9.0.0"})"));
  boot();
  frames(2);
  // A blocking reply still counts as received. The flag says that the server answered, not that
  // the boot may go on.
  EXPECT_TRUE(main->getServerStateSuccess);
  EXPECT_TRUE(popupShown());
  EXPECT_EQ(popupText(), "Closed for the night");
  EXPECT_FALSE(AppConst::cdns);
  EXPECT_FALSE(AppConst::appVer);
  // "10000" is the value from before any reply, so r_ver "9" was not applied.
  EXPECT_EQ(Main::serverVersion, "10000");
  EXPECT_FALSE(Shell::AppFacade::isStarted);
  runFor(60);
  EXPECT_EQ(web.status.size(), 1u) << "a blocking reply is not retried";

  // Both buttons quit.
  StartLoading::Instance->popupBtn1->click();
  frames(1);
  EXPECT_TRUE(engine().quitRequested());
}

struct MaintenanceCase {
  const char* name;
  // JSON text of the "loading" object, pasted unquoted into the reply, so it must be valid JSON.
  const char* loading;
  const char* expectedText;
};

class MaintenanceTest : public StatusCheckTest, public ::testing::WithParamInterface<MaintenanceCase> {};

TEST_P(MaintenanceTest, MaintenanceShowsTheServersTextAndStops) {
  meta().setInt("apptype", 4);
  // The popup text comes from this reply's own loading texts, so those must be applied before
  // maintenance stops the check. The key, version and CDN list must stay untouched. Without a
  // Server_Maintain text the popup still appears, but empty.
  answerAll(reply(std::string(R"({"loading": )") + GetParam().loading +
                  R"(, "cdn_status": 1, "abkey": 5, "ver": "9.0.0", "cdn_domain": ["https://cdn1.test"]})"));
  boot();
  frames(2);
  EXPECT_TRUE(popupShown());
  EXPECT_EQ(popupText(), GetParam().expectedText);
  EXPECT_EQ(Main::bundleKey, 0);
  EXPECT_FALSE(AppConst::appVer);
  EXPECT_FALSE(AppConst::cdns);
  EXPECT_FALSE(Shell::AppFacade::isStarted);
}

INSTANTIATE_TEST_SUITE_P(Replies, MaintenanceTest,
                         ::testing::Values(MaintenanceCase{"withText", R"({"Server_Maintain": "Back at 10:00"})",
                                                           "Back at 10:00"},
                                           MaintenanceCase{"withoutText", R"({"SURE": "OK"})", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GameLoadCase {
  const char* name;
  int apptype;
  const char* trialVer;
  int expected;
};

class OpenGameLoadTest : public StatusCheckTest, public ::testing::WithParamInterface<GameLoadCase> {};

// The server sends open_gameload 1 in each case. It becomes 0 only when trial_ver equals the
// installed version and the apptype is 1011; changing either one leaves it at 1.
TEST_P(OpenGameLoadTest, OpenGameLoadIsGatedInTrialBuilds) {
  const GameLoadCase& c = GetParam();
  meta().setInt("apptype", c.apptype);
  answerAll(reply(std::string(R"({"trial_ver": ")") + c.trialVer + R"(", "open_gameload": 1})"));
  boot();
  frames(2);
  ASSERT_TRUE(main->getServerStateSuccess);
  EXPECT_EQ(AppConst::open_gameload, c.expected);
}

// The installed version is 1.2.5: a trial version of 1.2.5 makes this the trial build.
INSTANTIATE_TEST_SUITE_P(Builds, OpenGameLoadTest,
                         ::testing::Values(GameLoadCase{"trialOnestore", 1011, "1.2.5", 0},
                                           GameLoadCase{"trialProduction", 4, "1.2.5", 1},
                                           GameLoadCase{"releasedOnestore", 1011, "1.3.0", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StampCase {
  const char* name;
  int apptype;
  bool random;
};

class VersionStampTest : public StatusCheckTest, public ::testing::WithParamInterface<StampCase> {};

// With apptype 1 the server's r_ver is replaced by a random number from 0 to 1. Other environments
// such as 4 keep the "77" from the reply.
TEST_P(VersionStampTest, TheLanEnvironmentGetsARandomStamp) {
  meta().setInt("apptype", GetParam().apptype);
  answerAll(reply(R"({"r_ver": "77"})"));
  boot();
  frames(2);
  ASSERT_TRUE(main->getServerStateSuccess);
  if (GetParam().random) {
    EXPECT_NE(Main::serverVersion, "77");
    char* end = nullptr;
    // strtod leaves `end` at the first character it could not read, so the check for '\0' proves
    // that the whole stamp is a number.
    const double stamp = std::strtod(Main::serverVersion.c_str(), &end);
    EXPECT_EQ(*end, '\0') << Main::serverVersion;
    EXPECT_GE(stamp, 0.0);
    EXPECT_LE(stamp, 1.0);
  } else {
    EXPECT_EQ(Main::serverVersion, "77");
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, VersionStampTest,
                         ::testing::Values(StampCase{"lan", 1, true}, StampCase{"production", 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusCheckTest, ALateReplyAfterTheFailureTipStillCompletesTheCheck) {
  meta().setInt("apptype", 4);
  boot();
  // No replies are scripted, so all four requests are still pending when the failure tip appears
  // at 51 seconds.
  runFor(55);
  ASSERT_EQ(tips(), "Detecting Server Fail");
  ASSERT_EQ(web.status.size(), 4u);

  // Answers the second attempt, which two later ones have followed. An older request must
  // therefore still be watched after its watchdog has run out.
  web.status[1]->succeed(reply(R"({"ver": "1.2.5", "res_ver": 3})"));
  frames(2);
  EXPECT_TRUE(main->getServerStateSuccess);
  EXPECT_EQ(AppConst::resVer, "3");
  EXPECT_TRUE(handedOver());

  // Any later reply is ignored.
  web.status[3]->succeed(reply(R"({"ver": "1.2.5", "res_ver": 4})"));
  frames(2);
  // The two late replies differ only in res_ver, so a value of 3 shows which one was used.
  EXPECT_EQ(AppConst::resVer, "3");
  EXPECT_EQ(countLogged("ForceLog:LoadServerVer:{\"ver\":\"1.2.5\",\"res_ver\":3}"), 1u);
  EXPECT_FALSE(logged("ForceLog:LoadServerVer:{\"ver\":\"1.2.5\",\"res_ver\":4}"));
}

TEST_F(StatusCheckTest, UnusableRepliesAreRetriedAndNeverHalfApplied) {
  meta().setInt("apptype", 4);
  const std::string nilD = status_test::packJson(R"({"d": null, "msg": "busy"})");
  // One body per attempt, each failing at a later stage: not MessagePack at all, valid but with a
  // nil "d", then a member of the wrong type. The third puts r_ver and content before the bad
  // cdn_status, so it catches code that applies members while still checking them. The last one is
  // good.
  const std::vector<std::string> bodies = {
      "\xC1 not MessagePack",
      nilD,
      reply(R"({"r_ver": "5", "content": "early", "cdn_status": "1"})"),
      reply(R"({"r_ver": "6", "ver": "1.2.7"})"),
  };
  // The bodies are captured by reference and must outlive the frames run below. at() throws if a
  // fifth attempt is ever made.
  web.respond = [&](ScriptedRequest& r, std::size_t attempt) { r.succeed(bodies.at(attempt)); };
  boot();
  // 20 seconds cover the attempts at 0, 7 and 14 and stop just before the one at 21.
  runFor(20);
  // Three attempts used up; nothing of the malformed third reply was applied.
  EXPECT_EQ(web.status.size(), 3u);
  EXPECT_FALSE(main->getServerStateSuccess);
  EXPECT_EQ(Main::serverVersion, "10000");
  EXPECT_EQ(AppConst::notices, "");
  EXPECT_FALSE(Shell::AppFacade::isStarted);
  bool notMsgpack = false, nilLogged = false, memberNamed = false;
  // A body that cannot be decoded is logged as a warning, while the other two failures are logged
  // as errors, so each level is searched separately.
  for (const auto& line : lines(LogLevel::Warning))
    notMsgpack = notMsgpack || line.find("is not usable: the body is not one MessagePack value") != std::string::npos;
  for (const auto& line : lines(LogLevel::Error)) {
    nilLogged = nilLogged || line.ends_with("loadServer failed. info:" + nilD);
    memberNamed = memberNamed ||
                  line.find("the member \"cdn_status\" of \"d\" must be an integer, not a string") != std::string::npos;
  }
  EXPECT_TRUE(notMsgpack);
  EXPECT_TRUE(nilLogged);
  EXPECT_TRUE(memberNamed);

  runFor(2);  // the fourth attempt, at 21 seconds
  EXPECT_TRUE(main->getServerStateSuccess);
  EXPECT_EQ(Main::serverVersion, "6");
  EXPECT_TRUE(handedOver());
}

TEST_F(StatusCheckTest, TheTestersFileSetsTheGatewayAndSwitchesTheUpdateRuleOff) {
  // The file must exist before boot() because its address already goes into the first request. It
  // also changes the environment code in the query to 2.
  platform_test::writeFile(folder.path() + "/data/test.txt", "http://tester.local:9000");
  answerAll(reply(R"({"ver": "2.0.0"})"));
  boot();
  frames(2);
  ASSERT_EQ(web.urls().size(), 1u);
  EXPECT_EQ(web.urls()[0], "http://tester.local:9000/api/v1/server/status/?cc=2&lang=en");
  EXPECT_EQ(AppConst::TestAddress, "http://tester.local:9000");
  EXPECT_THAT(Shell::ErrorLog::mLines, ::testing::Contains("测试网关:http://tester.local:9000"));
  // Against the installed 1.2.5, version 2.0.0 would otherwise call for a package update.
  EXPECT_FALSE(popupShown()) << "no package update against a test gateway";
  EXPECT_TRUE(handedOver());
}

TEST_F(StatusCheckTest, ANewerMajorMinorShowsThePackagePopupInsteadOfStarting) {
  answerAll(reply(R"({"ver": "1.3.0"})"));
  boot();
  frames(2);
  EXPECT_TRUE(popupShown());
  // The popup text appends the installed version first and the server's version second.
  EXPECT_EQ(popupText(), StartLoading::APK_UPDATE + "_1.2.5_1.3.0");
  EXPECT_FALSE(Shell::AppFacade::isStarted);
}

// Stands in for the game manager and counts how often the boot enters the resource flow.
class RecordingGameManager : public platform::Component, public Shell::IResourceFlowEntry {
 public:
  int checks = 0;
  void CheckExtractResource() override { ++checks; }
};

TEST_F(StatusCheckTest, ARestartedBootGoesStraightToTheResourceFlow) {
  // Set before boot() to play a second boot in a running app. The manager must be registered by
  // then too, as the boot calls it instead of running the start-up command.
  Shell::AppFacade::isStarted = true;
  auto* game = scene().createObject("GameManager")->addComponent<RecordingGameManager>();
  Shell::AppFacade::Instance().AddManager("GameManager", game);
  answerAll(reply(R"({"ver": "1.2.5"})"));
  boot();
  frames(2);
  EXPECT_EQ(game->checks, 1);
  // handedOver() would not help here, as its flag is already true.
  EXPECT_FALSE(logged("ForceLog:StartUpCommand"));
}

// ---- the package-update rule ----

TEST_F(StatusCheckTest, PackageUpdateRule) {
  struct Case {
    const char* installed;
    const char* server;
    bool expected;
  };
  const Case cases[] = {
      {"1.2.5", "1.2.9", false},                              // a third part never forces an update
      {"1.2.5", "1.3.0", true},    {"1.3.0", "1.2.0", true},  // older on the server forces it too
      {"900.0.1", "1.0.0", false},                            // installed versions from 900 on never update
      {"899.0.1", "1.0.0", true},  {"123456789012345678901.0", "1.0", false},
      {"1.2.5", "", false},        {"1.2", "1.2", false},
      {"x.2.5", "y.2.5", true},  // a first part that is no number is compared as text
      {"1", "1.2.0", false},     // cannot be compared
      {"1.2.5", "2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " vs " + c.server);
    device().appVersion = c.installed;
    EXPECT_EQ(Main::NeedDownLoadApp(c.server), c.expected);
  }
  // The log names the server's version first, then the installed one, then the result.
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:检测app版本：1.3.0__1.2.5_True"));
  EXPECT_TRUE(
      logged("NeedDownLoadApp: cannot compare the server version '1.2.0' with the installed version '1' "
             "(a version needs at least two dot-separated parts); no package update is asked for",
             LogLevel::Warning));

  // 2.0.0 against 1.2.5 would normally give true, so each false below comes from the one condition
  // set just before it.
  device().appVersion = "1.2.5";
  AppConst::TestAddress = "http://tester.local";
  EXPECT_FALSE(Main::NeedDownLoadApp("2.0.0"));
  // Cleared so that the editor platform alone accounts for the next result.
  AppConst::TestAddress.reset();
  device().platform = RuntimePlatform::LinuxEditor;
  EXPECT_FALSE(Main::NeedDownLoadApp("2.0.0"));
}

// ---- the editor and iOS ----

class EditorStatusCheckTest : public StatusCheckTest {
 protected:
  EditorStatusCheckTest() : StatusCheckTest(RuntimePlatform::LinuxEditor) {}
};

class LanProbeTest : public EditorStatusCheckTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LanProbeTest, TheLanProbeSwitchesToTheLanServerWhenItAnswers) {
  const bool lanAnswers = GetParam();
  // An empty body is enough. The probe only asks whether the LAN server answers, not what it says.
  web.probe = [lanAnswers](ScriptedRequest& r) {
    if (lanAnswers) {
      r.succeed("");
    } else {
      r.fail("Cannot connect to destination host");
    }
  };
  boot();
  frames(2);
  EXPECT_TRUE(logged("ForceLog:CheckNetworkIsLAN"));
  // The probe is kept in `others`, so the single entry here is the first real status request.
  ASSERT_EQ(web.urls().size(), 1u) << "the status check starts after the probe";
  const Shell::Environments& env = Shell::Environments::Current();
  if (lanAnswers) {
    // Socket type 1 goes with the LAN gateway and its CDN, type 2 with the test gateway. The
    // environment code in the query is 1 both times, so only the address tells them apart.
    EXPECT_EQ(AppConst::socketType, 1);
    EXPECT_EQ(AppConst::WebUrl, env.LanCdn());
    EXPECT_EQ(web.urls()[0], env.LanGateway() + kStatusPath + "?cc=1&lang=en");
    EXPECT_TRUE(logged("ForceLog:Network Is Lan"));
  } else {
    EXPECT_EQ(AppConst::socketType, 2);
    EXPECT_EQ(web.urls()[0], env.testGateway + kStatusPath + "?cc=1&lang=en");
    EXPECT_FALSE(logged("ForceLog:Network Is Lan"));
  }
}

INSTANTIATE_TEST_SUITE_P(Probe, LanProbeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "lanAnswers" : "noLan"; });

TEST_F(EditorStatusCheckTest, TheEditorNeverUpdatesAndUsesNoBundles) {
  // The probe has to be answered, even with a failure. Left pending, it would hold back the status
  // check that follows it.
  web.probe = [](ScriptedRequest& r) { r.fail("Cannot connect to destination host"); };
  answerAll(reply(R"({"ver": "7.0.0"})"));
  boot();
  // One frame more than the Android tests use, since the probe comes before the status request.
  frames(3);
  ASSERT_TRUE(main->getServerStateSuccess);
  EXPECT_FALSE(popupShown());
  EXPECT_FALSE(AppConst::UpdateMode);
  EXPECT_FALSE(AppConst::LuaBundleMode);
  EXPECT_TRUE(handedOver());
}

class IosStatusCheckTest : public StatusCheckTest, public ::testing::WithParamInterface<bool> {
 protected:
  IosStatusCheckTest() : StatusCheckTest(RuntimePlatform::IPhonePlayer) {}
};

// A publisher build on iOS always loads in game once the member is there; its trial build
// also keeps the progress bar hidden.
TEST_P(IosStatusCheckTest, PublisherBuildsOnIos) {
  const bool trial = GetParam();
  // The publisher settings come from this file instead of the build meta, so it has to be written
  // before boot().
  platform_test::writeFile(folder.path() + "/content/game/config.txt", R"({"apptype": 1011, "isVellmora": 1})");
  // The reply says open_gameload 0, so the expected 1 proves that the build overrides the server.
  // This holds for the trial build too, where trial_ver equals the installed 1.2.5.
  answerAll(reply(std::string(R"({"trial_ver": ")") + (trial ? "1.2.5" : "1.0.0") + R"(", "open_gameload": 0})"));
  boot();
  frames(2);
  ASSERT_TRUE(main->getServerStateSuccess);
  EXPECT_EQ(AppConst::open_gameload, 1);
  platform::GameObject* back = StartLoading::Instance->sliderGo->findChild("back");
  EXPECT_EQ(back->activeSelf(), !trial);
}

INSTANTIATE_TEST_SUITE_P(Builds, IosStatusCheckTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "trial" : "released"; });

}  // namespace
}  // namespace registry_test
