#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/config_fixture.h"
#include "boot/environments.h"
#include "json/my_json.h"

namespace {

using platform::LogLevel;
using platform::RuntimePlatform;
using Shell::AppConst;
using Shell::Environments;

// Settings with distinctive values, so each address can be traced to its key.
Environments distinctSettings() {
  Environments env;
  env.lanServer = "http://lan.test:81";
  env.testGateway = "https://gw-test.test";
  env.testCdn = "https://cdn-test.test";
  env.socketAddress = "10.9.9.9";
  return env;
}

// Every setting as the program started, before any test changed one (this file includes
// app_const.h above, so the settings are initialised before this copy is made).
struct Settings {
#define SHELL_TEST_COPY(type, name, value) decltype(AppConst::name) name = AppConst::name;
  SHELL_APP_CONST_SETTINGS(SHELL_TEST_COPY)
#undef SHELL_TEST_COPY
};
const Settings initialSettings;

// A value other than v, for each kind of setting.
bool changed(bool v) { return !v; }
std::int32_t changed(std::int32_t v) { return v + 7; }
float changed(float v) { return v + 0.5f; }
std::string changed(const std::string& v) { return v + "~"; }
template <class T>
std::optional<T> changed(const std::optional<T>& v) {
  return v ? std::nullopt : std::optional<T>(T{});
}
Shell::JsonNodePtr changed(const Shell::JsonNodePtr& v) { return v ? nullptr : Shell::MyJson::Parse("{}"); }

class DesktopAppConst : public shell_test::ConfigTest {};

class AndroidAppConst : public shell_test::ConfigTest {
 protected:
  AndroidAppConst() : ConfigTest(RuntimePlatform::Android) {}
  void setBuildType(const std::string& type) { host().setResult("com.example.game.BuildConfig.BUILD_TYPE", type); }
};

class EditorAppConst : public shell_test::ConfigTest {
 protected:
  EditorAppConst() : ConfigTest(RuntimePlatform::LinuxEditor) {}
};

class IosAppConst : public shell_test::ConfigTest {
 protected:
  IosAppConst() : ConfigTest(RuntimePlatform::IPhonePlayer) {}
};

TEST_F(DesktopAppConst, InitSetsTheAddressesOfEachEnvironmentFromTheSettings) {
  Environments::SetCurrent(distinctSettings());
  AppConst::ResetToDefaults();
  ASSERT_EQ(AppConst::HttpAddress, "http://lan.test:81/appz/");
  ASSERT_EQ(AppConst::SocketAddress, "10.9.9.9");

  struct Case {
    int socketType;
    std::string http;
    std::string web;
    bool newServerVersion;
  };
  const std::vector<Case> cases = {
      {1, "http://lan.test:81/csp", "http://lan.test:81/csp/cdn/assets/Norvax/", false},
      {2, "https://gw-test.test", "https://cdn-test.test/csp/assets/GPTest/", true},
      // The others keep the defaults until the status check (or meta) sets them.
      {3, "http://lan.test:81/appz/", "", false},
      {4, "http://lan.test:81/appz/", "", false},
      {1000, "http://lan.test:81/appz/", "", false},
      {1011, "http://lan.test:81/appz/", "", false},
      {1100, "http://lan.test:81/appz/", "", false},
      {2005, "http://lan.test:81/appz/", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.socketType);
    AppConst::ResetToDefaults();
    Shell::MainState::serverVersion = "10000";
    AppConst::socketType = c.socketType;
    AppConst::Init();
    EXPECT_EQ(AppConst::socketType, c.socketType);
    EXPECT_EQ(AppConst::HttpAddress, c.http);
    EXPECT_EQ(AppConst::WebUrl, c.web);
    if (c.newServerVersion) {
      const double stamp = std::stod(Shell::MainState::serverVersion);
      EXPECT_GE(stamp, 0.0);
      EXPECT_LE(stamp, 1.0);
      EXPECT_NE(Shell::MainState::serverVersion, "10000");
    } else {
      EXPECT_EQ(Shell::MainState::serverVersion, "10000");
    }
  }
}

TEST_F(DesktopAppConst, MetaIsSilentlyEmptyOffTheMobilePlatforms) {
  meta().setInt("apptype", 4);
  meta().setString("address", "https://override.test");
  clearLog();
  EXPECT_EQ(AppConst::GetMetaValueInt("apptype"), 0);
  EXPECT_EQ(AppConst::GetMetaValueString("address"), "");
  EXPECT_EQ(AppConst::GetBuildConfig("BUILD_TYPE"), "");
  EXPECT_TRUE(allLines().empty());
  EXPECT_TRUE(host().calls().empty());
}

TEST_F(AndroidAppConst, BuildTypeCorrectsProductionCode) {
  struct Case {
    std::string buildType;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{"googleTest", 2}, {"pt147", 1}, {"release", 4}, {"", 4}}) {
    SCOPED_TRACE(c.buildType);
    AppConst::ResetToDefaults();
    clearLog();
    setBuildType(c.buildType);
    AppConst::socketType = 4;
    AppConst::Init();
    EXPECT_EQ(AppConst::socketType, c.expected);
    EXPECT_TRUE(logged(LogLevel::Log, "0 build_type=" + c.buildType));
  }
  // googleTest ends with the test addresses.
  AppConst::ResetToDefaults();
  setBuildType("googleTest");
  AppConst::socketType = 4;
  AppConst::Init();
  EXPECT_EQ(AppConst::HttpAddress, Environments::Current().testGateway);
  EXPECT_EQ(AppConst::WebUrl, Environments::Current().TestCdnUrl());
}

TEST_F(AndroidAppConst, BuildTypeIsOnlyReadForCodeFour) {
  setBuildType("googleTest");
  AppConst::socketType = 1011;
  AppConst::Init();
  EXPECT_EQ(AppConst::socketType, 1011);
  for (const auto& call : host().calls()) EXPECT_NE(call.kind, platform::HostCall::Kind::CallStatic);
}

TEST_F(EditorAppConst, EditorNeverConsultsTheBuildType) {
  AppConst::socketType = 4;
  AppConst::Init();
  EXPECT_EQ(AppConst::socketType, 4);
  EXPECT_TRUE(host().calls().empty());
}

TEST_F(AndroidAppConst, MetaAddressWebAndPackageUrlOverrideEveryEnvironment) {
  meta().setString("address", "https://gw.override.test");
  meta().setString("web", "https://cdn.override.test/assets/x/");
  meta().setString("PackageUrl", "https://store.test/game");
  for (int type : {1, 2, 4, 1000}) {
    SCOPED_TRACE(type);
    AppConst::ResetToDefaults();
    AppConst::socketType = type;
    AppConst::Init();
    EXPECT_EQ(AppConst::HttpAddress, "https://gw.override.test");
    EXPECT_EQ(AppConst::WebUrl, "https://cdn.override.test/assets/x/");
    EXPECT_EQ(AppConst::PackageUrl, "https://store.test/game");
  }
}

TEST_F(AndroidAppConst, EmptyMetaOverridesChangeNothing) {
  meta().setString("address", "");
  AppConst::socketType = 1;
  AppConst::Init();
  EXPECT_EQ(AppConst::HttpAddress, Environments::Current().LanGateway());
  EXPECT_EQ(AppConst::PackageUrl, "");
}

TEST_F(AndroidAppConst, MetaReadsGoThroughTheCachedBundleAndLogTheValue) {
  meta().setInt("apptype", 1011);
  meta().setString("platform", "gp");
  EXPECT_EQ(AppConst::GetMetaValueInt("apptype"), 1011);
  EXPECT_EQ(AppConst::GetMetaValueString("platform"), "gp");
  EXPECT_EQ(AppConst::GetMetaValueInt("absent"), 0);
  EXPECT_EQ(AppConst::GetMetaValueString("absent"), "");
  EXPECT_TRUE(logged("0 GetMetaValue:apptype__1011"));
  EXPECT_TRUE(logged("0 GetMetaValue:platform__gp"));
  EXPECT_TRUE(AppConst::metaData);
  // The bundle is fetched once, with the own identifier and the meta-data flag.
  const auto calls = host().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "getApplicationInfo");
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"com.example.game", "GET_META_DATA"}));
}

TEST_F(AndroidAppConst, FailedBundleFetchLogsAndIsRetriedOnTheNextRead) {
  host().failOn("getApplicationInfo", "package manager gone");
  meta().setInt("apptype", 4);
  EXPECT_EQ(AppConst::GetMetaValueInt("apptype"), 0);
  EXPECT_EQ(AppConst::GetMetaValueString("platform"), "");
  EXPECT_FALSE(AppConst::metaData);
  EXPECT_TRUE(logged(LogLevel::Log, "0 InitMeta:package manager gone"));
  EXPECT_TRUE(logged(LogLevel::Error, "metaData not found. get metaName=apptype failed."));
  EXPECT_TRUE(logged(LogLevel::Error, "metaData is null. get metaName=platform failed."));
  EXPECT_EQ(host().calls().size(), 2u);
}

TEST_F(AndroidAppConst, FailedValueReadLogsTheKeyAndYieldsEmpty) {
  // The bundle is cached, then the table behind it goes away.
  ASSERT_EQ(AppConst::GetMetaValueInt("x"), 0);
  platform::Services services = platform::services();
  services.meta = nullptr;
  platform::install(services);
  clearLog();
  EXPECT_EQ(AppConst::GetMetaValueInt("apptype"), 0);
  EXPECT_EQ(AppConst::GetMetaValueString("platform"), "");
  const auto log = lines(LogLevel::Log);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "0 GetMetaValueInt error:platform service not installed: build meta data,apptype");
  EXPECT_EQ(log[1], "0 GetMetaValueString error:platform service not installed: build meta data,platform");
  services.meta = &meta();
  platform::install(services);
}

TEST_F(AndroidAppConst, BuildConfigReadsTheStaticFieldOfTheGeneratedClass) {
  setBuildType("googleTest");
  EXPECT_EQ(AppConst::GetBuildConfig("BUILD_TYPE"), "googleTest");
  EXPECT_TRUE(logged("0 name:googleTest"));
  const auto calls = host().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].className, "com.example.game.BuildConfig");
  EXPECT_EQ(calls[0].method, "BUILD_TYPE");

  host().failOn("com.example.game.BuildConfig.BUILD_TYPE", "no such field");
  EXPECT_EQ(AppConst::GetBuildConfig("BUILD_TYPE"), "");
}

TEST_F(IosAppConst, MetaComesFromTheConfigDocument) {
  EXPECT_EQ(AppConst::GetMetaValueInt("apptype"), 0);
  EXPECT_TRUE(logged(LogLevel::Error, "gameConfig not found. get metaName=apptype failed."));
  EXPECT_EQ(AppConst::GetMetaValueString("platform"), "");

  AppConst::gameConfig = Shell::MyJson::Parse(R"({"apptype": 1011, "platform": "ios", "isTest": "1"})");
  clearLog();
  EXPECT_EQ(AppConst::GetMetaValueInt("apptype"), 1011);
  EXPECT_TRUE(logged(LogLevel::Log, "0 GetMetaValue:apptype__1011"));
  EXPECT_EQ(AppConst::GetMetaValueInt("isTest"), 1);
  EXPECT_EQ(AppConst::GetMetaValueString("platform"), "ios");
  EXPECT_EQ(AppConst::GetMetaValueString("apptype"), "1011");
  EXPECT_EQ(AppConst::GetMetaValueString("absent"), "");
  EXPECT_EQ(AppConst::GetMetaValueInt("absent"), 0);
  EXPECT_TRUE(logged(LogLevel::Warning, "metaData not contians key. get metaName=absent will return 0."));
  EXPECT_TRUE(host().calls().empty());
}

TEST_F(AndroidAppConst, PublisherTrialAndBanshuFlags) {
  EXPECT_FALSE(AppConst::isVm());
  meta().setInt("isVellmora", 1);
  EXPECT_TRUE(AppConst::isVm());

  struct Case {
    std::optional<std::string> betaVer;
    int socketType;
    bool beta;
    bool banshu;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 1000, false, false},
      {"1.2.5", 1000, true, true},
      {"1.2.5", 4, true, false},
      {"1.2.6", 1000, false, false},
  };
  for (const Case& c : cases) {
    AppConst::betaVer = c.betaVer;
    AppConst::socketType = c.socketType;
    EXPECT_EQ(AppConst::IsBeta(), c.beta);
    EXPECT_EQ(AppConst::isBanshu(), c.banshu);
  }
  EXPECT_FALSE(AppConst::IsvellMoraIOSBeta());
}

TEST_F(DesktopAppConst, CdnHostsRotateThreeTimesThenGiveUp) {
  AppConst::cdns = std::vector<std::string>{"https://h0.test", "https://h1.test"};
  ASSERT_TRUE(AppConst::SetCdn());
  EXPECT_EQ(AppConst::cdnHost, "https://h0.test");
  EXPECT_EQ(AppConst::cdnIdx, 0);
  EXPECT_EQ(AppConst::cdnHostErrorCount, 0);
  EXPECT_EQ(AppConst::WebUrl, "");
  AppConst::SetWebUrl(" dir1 ");
  EXPECT_EQ(AppConst::WebUrl, "https://h0.test/assets/dir1/");

  // The download code's pattern after each failed file.
  const std::vector<std::string> hosts = {"https://h1.test", "https://h0.test", "https://h1.test"};
  for (const std::string& expected : hosts) {
    ASSERT_TRUE(AppConst::ReGetCdnHost());
    AppConst::RefreshCdnUrl();
    EXPECT_EQ(AppConst::cdnHost, expected);
    EXPECT_EQ(AppConst::WebUrl, expected + "/assets/dir1/");
  }
  EXPECT_FALSE(AppConst::ReGetCdnHost());
  EXPECT_EQ(AppConst::cdnHost, "https://h1.test");

  // A success resets the count and the rotation goes on.
  AppConst::cdnHostErrorCount = 0;
  EXPECT_TRUE(AppConst::ReGetCdnHost());
  EXPECT_EQ(AppConst::cdnHost, "https://h0.test");
}

TEST_F(DesktopAppConst, CdnHostSwitchNeedsNetwork) {
  AppConst::cdns = std::vector<std::string>{"https://h0.test", "https://h1.test"};
  ASSERT_TRUE(AppConst::SetCdn());
  device().reachability = platform::NetworkReachability::NotReachable;
  clearLog();
  EXPECT_TRUE(AppConst::ReGetCdnHost());
  EXPECT_EQ(AppConst::cdnHost, "https://h0.test");
  EXPECT_EQ(AppConst::cdnHostErrorCount, 1);
  EXPECT_TRUE(logged(LogLevel::Error, "no network when change host"));
}

TEST_F(DesktopAppConst, SetCdnRefusesWithoutHosts) {
  AppConst::WebUrl = "https://old.test/assets/a/";
  EXPECT_FALSE(AppConst::SetCdn());
  AppConst::cdns = std::vector<std::string>{};
  EXPECT_FALSE(AppConst::SetCdn());
  EXPECT_FALSE(AppConst::ReGetCdnHost());
  EXPECT_EQ(AppConst::WebUrl, "https://old.test/assets/a/");
  EXPECT_EQ(AppConst::cdnHostErrorCount, 0);
}

TEST_F(AndroidAppConst, MetaWebKeepsTheCdnOfTheBuild) {
  meta().setString("web", "https://fixed.test/assets/f/");
  AppConst::Init();
  AppConst::cdns = std::vector<std::string>{"https://h0.test"};
  EXPECT_FALSE(AppConst::SetCdn());
  EXPECT_EQ(AppConst::WebUrl, "https://fixed.test/assets/f/");
  EXPECT_EQ(AppConst::cdnHost, "");
}

TEST_F(DesktopAppConst, RefreshCdnUrlSwapsTheHostPart) {
  struct Case {
    std::string webUrl;
    std::string cdnHost;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"https://old.test/assets/dir/", "https://new.test", "https://new.test/assets/dir/"},
      // Everything before the "/" in front of "assets" is the host part.
      {"http://lan.test:81/csp/cdn/assets/Norvax/", "https://new.test", "https://new.test/assets/Norvax/"},
      // Every occurrence of the old host is replaced, once.
      {"https://o.test/assets/https://o.test/", "https://o.test.x", "https://o.test.x/assets/https://o.test.x/"},
      {"https://old.test/files/dir/", "https://new.test", "https://old.test/files/dir/"},
      {"https://old.test/assets/dir/", "", "https://old.test/assets/dir/"},
      {"assets/dir/", "https://new.test", "assets/dir/"},
      {"", "https://new.test", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.webUrl);
    AppConst::WebUrl = c.webUrl;
    AppConst::cdnHost = c.cdnHost;
    AppConst::RefreshCdnUrl();
    EXPECT_EQ(AppConst::WebUrl, c.expected);
  }
  clearLog();
  AppConst::WebUrl = "https://old.test/assets/dir/";
  AppConst::cdnHost = "https://new.test";
  AppConst::RefreshCdnUrl();
  EXPECT_TRUE(logged("0 RefreshCdnUrl:https://new.test/assets/dir/"));
}

TEST_F(DesktopAppConst, InitCdnLogsAndStaysQuietInTestMode) {
  AppConst::cdnHost = "https://h.test";
  AppConst::InitCdn("\tfolder\n");
  EXPECT_EQ(AppConst::WebUrl, "https://h.test/assets/folder/");
  EXPECT_TRUE(logged("0 cdn url https://h.test/assets/folder/"));
  AppConst::isTest = true;
  AppConst::InitCdn("other");
  EXPECT_EQ(AppConst::WebUrl, "https://h.test/assets/folder/");
}

TEST_F(DesktopAppConst, FrameworkRootAndReset) {
  EXPECT_EQ(AppConst::FrameworkRoot(), folder.path() + "/install/NorVax");
  AppConst::socketType = 4;
  AppConst::WebUrl = "x";
  AppConst::cdns = std::vector<std::string>{"a"};
  AppConst::clickInterval = 1;
  AppConst::HttpAddress = "y";
  AppConst::ResetToDefaults();
  EXPECT_EQ(AppConst::socketType, 1);
  EXPECT_EQ(AppConst::WebUrl, "");
  EXPECT_FALSE(AppConst::cdns.has_value());
  EXPECT_FLOAT_EQ(AppConst::clickInterval, 0.25f);
  EXPECT_EQ(AppConst::HttpAddress, "http://192.168.1.100:8080/appz/");
  EXPECT_EQ(AppConst::SocketAddress, "192.168.1.100");
}

TEST_F(DesktopAppConst, AResetGivesBackExactlyTheValuesTheProgramStartedWith) {
  // The fixture already reset once; change every setting, then reset again.
#define SHELL_TEST_CHANGE(type, name, value) \
  AppConst::name = changed(AppConst::name);  \
  EXPECT_FALSE(AppConst::name == initialSettings.name) << #name " did not change";
  SHELL_APP_CONST_SETTINGS(SHELL_TEST_CHANGE)
#undef SHELL_TEST_CHANGE
  AppConst::ResetToDefaults();
#define SHELL_TEST_COMPARE(type, name, value) EXPECT_TRUE(AppConst::name == initialSettings.name) << #name;
  SHELL_APP_CONST_SETTINGS(SHELL_TEST_COMPARE)
#undef SHELL_TEST_COMPARE
}

}  // namespace
