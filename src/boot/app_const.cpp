/*
 * Works out the addresses and flags the shell runs with, from the environment, the package's
 * meta-data and the CDN list. Init settles the environment first, then its addresses, and lets
 * meta-data override them last. Meta-data reads go to the host's table on Android and to
 * gameConfig on iOS; other platforms get 0 or an empty string. For the CDN, SetCdn restarts the
 * rotation, ReGetCdnHost picks a host and RefreshCdnUrl moves WebUrl onto it. The results live in
 * static fields, so the order of calls matters.
 */
#include "boot/app_const.h"

#include <fmt/format.h>

#include <exception>

#include "boot/environments.h"
#include "boot/util_device.h"
#include "boot/util_log.h"
#include "json/json_node_object.h"
#include "json/json_node_value_number.h"
#include "platform/android_host.h"
#include "platform/build_meta.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace Shell {

namespace {

// Answers LinuxPlayer when no device service is installed, so the meta-data reads then fall
// through to their empty results instead of touching the host.
platform::RuntimePlatform runtimePlatform() {
  if (platform::installed() && platform::services().device) return platform::device().platform;
  return platform::RuntimePlatform::LinuxPlayer;
}

bool inEditor() { return platform::isEditor(runtimePlatform()); }

std::string appVersion() {
  if (platform::installed() && platform::services().device) return platform::device().appVersion;
  return "";
}

std::string appIdentifier() { return platform::device().appIdentifier; }

// The member of the iOS configuration document, or null.
const IJsonNode* configMember(const std::string& key) {
  // The type check must come first, since the static_cast below is valid only for an object node.
  // A key stored with a null node counts as absent.
  if (!AppConst::gameConfig || AppConst::gameConfig->type() != jsontype::Object) return nullptr;
  const JsonNodePtr* member = static_cast<const JsonNode_Object&>(*AppConst::gameConfig).find(key);
  return member && *member ? member->get() : nullptr;
}

// A member as an integer: numbers truncate, bools are 0/1, whole-number text parses;
// anything else reads as 0.
std::int32_t memberAsInt(const IJsonNode& node) {
  if (node.type() == jsontype::Value_Number) {
    const auto& number = static_cast<const JsonNode_ValueNumber&>(node);
    if (number.isNull) return 0;
    return static_cast<std::int32_t>(number);
  }
  if (node.type() == jsontype::Value_String) {
    // Text that makes Util::Int throw reads as 0, so a malformed entry cannot stop the boot.
    try {
      return Util::Int(ScriptValue(node.AsString()));
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

void AppConst::Init() {
  const Environments& env = Environments::Current();
  // Only a google_play build outside the editor is redirected by its BUILD_TYPE; an unknown or
  // empty type leaves it on google_play.
  if (Environment() == PlatformConfig::google_play && !inEditor()) {
    const std::string buildType = GetBuildConfig("BUILD_TYPE");
    Util::Log("build_type=" + buildType);
    if (buildType == "googleTest") {
      SetEnvironment(PlatformConfig::google_test);
    } else if (buildType == "pt147") {
      SetEnvironment(PlatformConfig::pt147);
    }
  }
  // The environment is read again here because the block above may have changed it: a google_play
  // build of type "pt147" gets the LAN addresses in this same call. Other environments keep the
  // HttpAddress and WebUrl they had.
  if (Environment() == PlatformConfig::pt147) {
    HttpAddress = env.LanGateway();
    WebUrl = env.LanCdn();
  } else if (Environment() == PlatformConfig::google_test) {
    HttpAddress = env.testGateway;
    WebUrl = env.TestCdnUrl();
    // A random stamp replaces the fixed default, so the resource list URL varies from run to run.
    MainState::serverVersion = fmt::format("{}", Util::Random(0.0f, 1.0f));
  }
  // These come last so that meta-data wins over the environment's addresses. An empty value means
  // not set and changes nothing.
  if (std::string url = GetMetaValueString("PackageUrl"); !url.empty()) PackageUrl = url;
  if (std::string address = GetMetaValueString("address"); !address.empty()) HttpAddress = address;
  if (std::string web = GetMetaValueString("web"); !web.empty()) WebUrl = web;
}

void AppConst::InitMeta() {
  if (metaData) return;
  try {
    // The host answers with the package's application info; on the desktop the meta-data
    // bundle behind it is the build meta table.
    platform::android().call("getApplicationInfo", {appIdentifier(), "GET_META_DATA"});
    (void)platform::meta();
    // Set only after both host calls succeed. If either throws, the flag stays false and the next
    // read tries again.
    metaData = true;
  } catch (const std::exception& e) {
    Util::Log(std::string("InitMeta:") + e.what());
  }
}

// Returns 0 on every failure, so a caller cannot tell a missing entry from a stored 0. isVm avoids
// this by testing for 1.
std::int32_t AppConst::GetMetaValueInt(const std::string& metaName) {
  const platform::RuntimePlatform p = runtimePlatform();
  if (p == platform::RuntimePlatform::Android) {
    InitMeta();
    if (!metaData) {
      Util::LogError(fmt::format("metaData not found. get metaName={} failed.", metaName));
      return 0;
    }
    try {
      const std::int32_t value = platform::meta().getInt(metaName);
      Util::Log(fmt::format("GetMetaValue:{}__{}", metaName, value));
      return value;
    } catch (const std::exception& e) {
      Util::Log(fmt::format("GetMetaValueInt error:{},{}", e.what(), metaName));
      return 0;
    }
  }
  if (p == platform::RuntimePlatform::IPhonePlayer) {
    if (!gameConfig) {
      Util::LogError(fmt::format("gameConfig not found. get metaName={} failed.", metaName));
      return 0;
    }
    const IJsonNode* member = configMember(metaName);
    if (!member) {
      Util::LogWarning(fmt::format("metaData not contians key. get metaName={} will return 0.", metaName));
      return 0;
    }
    const std::int32_t value = memberAsInt(*member);
    Util::Log(fmt::format("GetMetaValue:{}__{}", metaName, value));
    return value;
  }
  return 0;
}

std::string AppConst::GetMetaValueString(const std::string& metaName) {
  const platform::RuntimePlatform p = runtimePlatform();
  if (p == platform::RuntimePlatform::Android) {
    InitMeta();
    if (!metaData) {
      Util::LogError(fmt::format("metaData is null. get metaName={} failed.", metaName));
      return "";
    }
    try {
      std::string value = platform::meta().getString(metaName);
      Util::Log(fmt::format("GetMetaValue:{}__{}", metaName, value));
      return value;
    } catch (const std::exception& e) {
      Util::Log(fmt::format("GetMetaValueString error:{},{}", e.what(), metaName));
      return "";
    }
  }
  if (p == platform::RuntimePlatform::IPhonePlayer) {
    const IJsonNode* member = configMember(metaName);
    // A missing document and a missing member both give an empty string without a log entry,
    // unlike the integer read.
    return member ? member->ToString() : "";
  }
  return "";
}

// Off Android, or when the host throws, the result is empty, which Init treats as no redirect.
std::string AppConst::GetBuildConfig(const std::string& name) {
  if (runtimePlatform() != platform::RuntimePlatform::Android) return "";
  try {
    // A static field of the generated class, read through the host's static access.
    std::string value = platform::android().callStatic(appIdentifier() + ".BuildConfig", name, {});
    Util::Log("name:" + value);
    return value;
  } catch (const std::exception&) {
    return "";
  }
}

bool AppConst::isVm() { return GetMetaValueInt("isVellmora") == 1; }

bool AppConst::IsBeta() { return betaVer.has_value() && *betaVer == appVersion(); }

bool AppConst::isBanshu() { return Environment() == PlatformConfig::banhao && IsBeta(); }

bool AppConst::SetCdn() {
  // An address given in the meta-data takes precedence, so the CDN list is not applied over it.
  if (!GetMetaValueString("web").empty()) return false;
  if (!cdns || cdns->empty()) return false;
  // WebUrl is still empty when this returns true; SetWebUrl builds it from cdnHost.
  WebUrl = "";
  // Starting at −1 makes the increment in ReGetCdnHost land on index 0, the first host.
  cdnIdx = -1;
  ReGetCdnHost();
  RefreshCdnUrl();
  // ReGetCdnHost counted the initial pick as an error; clearing the count leaves all the retries
  // for real failures.
  cdnHostErrorCount = 0;
  return true;
}

// Counts one failure and says whether another try is allowed. From a count of 0, calls one to
// three return true and, with a network, move to the next host; the fourth keeps the host and
// returns false. Calls made offline use up tries too.
bool AppConst::ReGetCdnHost() {
  if (!cdns || cdns->empty()) return false;
  ++cdnHostErrorCount;
  if (Util::NetAvailable()) {
    if (cdnHostErrorCount <= 3) {
      ++cdnIdx;
      // Wraps to the first host, so two hosts are visited as 0, 1, 0. It also catches an index
      // left over from a longer list.
      if (cdnIdx < 0 || cdnIdx >= static_cast<std::int32_t>(cdns->size())) cdnIdx = 0;
      cdnHost = (*cdns)[static_cast<std::size_t>(cdnIdx)];
    }
  } else {
    Util::LogError("no network when change host");
  }
  return cdnHostErrorCount < 4;
}

// Replaces the host part of WebUrl with cdnHost and keeps the rest. With WebUrl "old/assets/7/"
// and cdnHost "new", "assets" is found at 4, the old host is the first 3 characters, and the
// result is "new/assets/7/".
void AppConst::RefreshCdnUrl() {
  if (cdnHost.empty()) return;
  const std::size_t at = WebUrl.find("assets");
  if (at == std::string::npos) return;
  // Scheme and host of the old CDN: everything before the "/" in front of "assets".
  if (at == 0) return;
  const std::string oldHost = WebUrl.substr(0, at - 1);
  // An empty search text would match without advancing, and the loop below would never end.
  if (oldHost.empty()) return;
  std::string refreshed;
  std::size_t from = 0;
  // The search continues in the unchanged WebUrl after each hit, so a new host that contains the
  // old one is not replaced again.
  for (std::size_t hit; (hit = WebUrl.find(oldHost, from)) != std::string::npos; from = hit + oldHost.size()) {
    refreshed.append(WebUrl, from, hit - from);
    refreshed += cdnHost;
  }
  refreshed.append(WebUrl, from, std::string::npos);
  WebUrl = std::move(refreshed);
  Util::Log("RefreshCdnUrl:" + WebUrl);
}

void AppConst::SetWebUrl(const std::string& fileName) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t begin = 0;
  std::size_t end = fileName.size();
  while (begin < end && isSpace(fileName[begin])) ++begin;
  while (end > begin && isSpace(fileName[end - 1])) --end;
  // With cdnHost "h", the name " 12 " gives "h/assets/12/". RefreshCdnUrl depends on this layout,
  // with a "/" right before "assets".
  WebUrl = cdnHost + "/assets/" + fileName.substr(begin, end - begin) + "/";
}

void AppConst::InitCdn(const std::string& fileName) {
  // In test mode WebUrl keeps the value it already has.
  if (isTest) return;
  SetWebUrl(fileName);
  Util::Log("cdn url " + WebUrl);
}

std::string AppConst::FrameworkRoot() { return platform::device().dataPath + "/" + AppName; }

void AppConst::ResetToDefaults() {
// Expands the settings list into one assignment per field. MainState::serverVersion is not in that
// list, so a stamp set by Init survives a reset.
#define SHELL_APP_CONST_RESET(type, name, value) name = value;
  SHELL_APP_CONST_SETTINGS(SHELL_APP_CONST_RESET)
#undef SHELL_APP_CONST_RESET
}

}  // namespace Shell
