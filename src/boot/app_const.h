// AppConst: the process-wide record of settings and run-time state.
//
// Defaults are the values before boot touches them. Boot sets socketType and PLATFORM and
// runs Init(); the status check fills the versions, notices, CDN hosts and flags; the
// download code moves between CDN hosts. The scripts read and write nearly every field.
// Main thread only; no locking.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot/environments.h"
#include "json/ijson_node.h"

namespace Shell {

// The named values of AppConst::socketType (the scripts see the same names).
enum class PlatformConfig : std::int32_t {
  pt147 = 1,
  google_test = 2,
  taptap = 3,
  google_play = 4,
  banhao = 1000,
  tutu = 1010,
  onestore = 1011,
  gameroom = 1100,
  // A production environment too; it has no name among the scripts' values.
  production_2005 = 2005,
};

// Every setting that ResetToDefaults() puts back, with its default, listed once as
// X(type, name, default): the list declares the members of AppConst and writes
// ResetToDefaults(), so the two cannot drift apart. The two address defaults are read from
// the environment settings (environments.h) at start and again by every reset. metaData
// tells, on Android, whether the manifest meta-data were fetched (the bundle itself lives in
// the host).
#define SHELL_APP_CONST_SETTINGS(X)                                     \
  X(bool, IsEncryptAb, true)                                            \
  X(bool, DebugMode, false)                                             \
  X(std::string, PLATFORM, "local")                                     \
  X(std::int32_t, big_v, 1)                                             \
  X(std::string, version, "1.1.1")                                      \
  X(bool, UpdateMode, false)                                            \
  X(bool, LuaBundleMode, false)                                         \
  X(bool, LuaOK, false)                                                 \
  X(std::int32_t, GameSpeed, 1)                                         \
  X(std::string, ExtName, ".abpk")                                      \
  X(std::string, extNew, "")                                            \
  X(std::int32_t, systemLanguage, 0)                                    \
  X(float, BATTLE_CAMERA, 2.7f)                                         \
  X(std::string, UserId, "")                                            \
  X(std::string, clientConfig, "")                                      \
  X(std::optional<std::vector<std::string>>, settings, std::nullopt)    \
  X(std::int32_t, socketType, 1)                                        \
  X(std::int32_t, SocketPort, 10081)                                    \
  X(std::string, SocketAddress, Environments::Current().socketAddress)  \
  X(std::string, HttpAddress, Environments::Current().LanHttpAddress()) \
  X(std::string, WebUrl, "")                                            \
  X(std::string, cdnHost, "")                                           \
  X(std::int32_t, cdnIdx, 0)                                            \
  X(std::int32_t, cdnHostErrorCount, 0)                                 \
  X(std::optional<std::string>, TestAddress, std::nullopt)              \
  X(std::string, PackageUrl, "")                                        \
  X(std::int32_t, dist_id, 1)                                           \
  X(std::string, uid, "")                                               \
  X(std::string, login_token, "")                                       \
  X(std::string, appsFlyerId, "")                                       \
  X(std::string, auth_token, "")                                        \
  X(std::string, notices, "")                                           \
  X(std::int32_t, device_type, 0)                                       \
  X(bool, loggedIn, false)                                              \
  X(std::string, lang, "en_US")                                         \
  X(float, clickInterval, 0.25f)                                        \
  X(float, GC_TIME, 5.0f)                                               \
  X(float, GC_INTERVAL, 0.2f)                                           \
  X(std::int32_t, GC_COUNT_ONCE, 2)                                     \
  X(bool, gc_type, true)                                                \
  X(std::int32_t, serverState, 1)                                       \
  X(bool, boolBuglyInited, false)                                       \
  X(bool, loadBaseDataInLua, false)                                     \
  X(std::optional<std::string>, betaVer, std::nullopt)                  \
  X(std::optional<std::string>, appVer, std::nullopt)                   \
  X(std::optional<std::string>, resVer, std::nullopt)                   \
  X(std::optional<std::vector<std::string>>, cdns, std::nullopt)        \
  X(std::int32_t, open_gameload, 0)                                     \
  X(std::int32_t, GoogleSubscription, 1)                                \
  X(std::int32_t, ClientVersion, 1004)                                  \
  X(std::int32_t, lantency, 0)                                          \
  X(bool, metaData, false)                                              \
  X(JsonNodePtr, gameConfig, nullptr)                                   \
  X(bool, enableReporter, false)                                        \
  X(std::int32_t, iOSTestType, 0)                                       \
  X(bool, isTest, false)

class AppConst {
 public:
#define SHELL_APP_CONST_DECLARE(type, name, value) static inline type name = value;
  SHELL_APP_CONST_SETTINGS(SHELL_APP_CONST_DECLARE)
#undef SHELL_APP_CONST_DECLARE

  static constexpr bool ExampleMode = true;
  static inline const std::string APPID = "k3n9q2v7x1m5p8d4";
  static constexpr bool LuaByteMode = false;
  static constexpr std::int32_t TimerInterval = 1;
  static constexpr std::int32_t GameFrameRate = 30;
  static inline const std::string CommonPrefabs = "common.abpk";
  static inline const std::string SharedAssets = "shared_asset.abpk";
  static inline const std::string AlertPrefabs = "alert.abpk";
  static inline const std::string AppName = "NorVax";
  static inline const std::string LuaTempDir = "Lua/";
  static inline const std::string AppPrefix = "NorVax_";
  static inline const std::string AssetDir = "StreamingAssets";
  static constexpr std::int32_t GAME_WIDTH = 1334;
  static constexpr std::int32_t GAME_HEIGHT = 750;

  // socketType as its enumeration; a code without a name converts too, so ranges compare.
  static PlatformConfig Environment() { return static_cast<PlatformConfig>(socketType); }
  static void SetEnvironment(PlatformConfig config) { socketType = static_cast<std::int32_t>(config); }

  static void Init();
  static std::int32_t GetMetaValueInt(const std::string& metaName);
  static std::string GetMetaValueString(const std::string& metaName);
  static void InitMeta();
  static std::string GetBuildConfig(const std::string& name);
  static bool isVm();
  static bool isBanshu();
  static bool IsBeta();
  static void SetBeta() {}
  static bool IsvellMoraIOSBeta() { return false; }
  static bool SetCdn();
  static bool ReGetCdnHost();
  static void RefreshCdnUrl();
  static void SetWebUrl(const std::string& fileName);
  static void InitCdn(const std::string& fileName);
  static std::string FrameworkRoot();

  // Puts every field back to its default (tests, and a fresh boot in one process).
  static void ResetToDefaults();
};

// Status-check state that AppConst::Init sets before the boot component exists; the boot
// component's status check reads and writes the same record.
struct MainState {
  // Resource list version stamp, appended to the resource list URL as a cache breaker.
  static inline std::string serverVersion = "10000";
};

// Registration names of the managers.
struct ManagerName {
  static inline const std::string Lua = "LuaManager";
  static inline const std::string Game = "GameManager";
  static inline const std::string Timer = "TimeManager";
  static inline const std::string Sound = "SoundManager";
  static inline const std::string Panel = "PanelManager";
  static inline const std::string Network = "NetworkManager";
  static inline const std::string Resource = "ResourceManager";
  static inline const std::string Thread = "ThreadManager";
  static inline const std::string ObjectPool = "ObjectPoolManager";
  static inline const std::string Battle = "BattleManager";
  static inline const std::string Tween = "TweenManager";
  static inline const std::string Effect = "EffectManager";
  static inline const std::string Singleton = "SingletonObjectManager";
  static inline const std::string SDK = "SDKManager";
  static inline const std::string Translate = "TranslateManager";
  static inline const std::string AppsFlyer = "AppsFlyerManager";
  static inline const std::string UIEvent = "UIEventManager";
};

// Notification names of the registry.
struct NotiConst {
  static inline const std::string START_UP = "StartUp";
  static inline const std::string DISPATCH_MESSAGE = "DispatchMessage";
  static inline const std::string UPDATE_MESSAGE = "UpdateMessage";
  static inline const std::string UPDATE_EXTRACT = "UpdateExtract";
  static inline const std::string UPDATE_DOWNLOAD = "UpdateDownload";
  static inline const std::string UPDATE_PROGRESS = "UpdateProgress";
};

}  // namespace Shell
