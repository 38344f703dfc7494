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

class AppConst {
 public:
  static inline bool IsEncryptAb = true;
  static inline bool DebugMode = false;
  static constexpr bool ExampleMode = true;
  static inline const std::string APPID = "k3n9q2v7x1m5p8d4";
  static inline std::string PLATFORM = "local";
  static inline std::int32_t big_v = 1;
  static inline std::string version = "1.1.1";
  static inline bool UpdateMode = false;
  static constexpr bool LuaByteMode = false;
  static inline bool LuaBundleMode = false;
  static inline bool LuaOK = false;
  static constexpr std::int32_t TimerInterval = 1;
  static constexpr std::int32_t GameFrameRate = 30;
  static inline std::int32_t GameSpeed = 1;
  static inline const std::string CommonPrefabs = "common.abpk";
  static inline const std::string SharedAssets = "shared_asset.abpk";
  static inline const std::string AlertPrefabs = "alert.abpk";
  static inline const std::string AppName = "NorVax";
  static inline const std::string LuaTempDir = "Lua/";
  static inline const std::string AppPrefix = "NorVax_";
  static inline std::string ExtName = ".abpk";
  static inline std::string extNew = "";
  static inline const std::string AssetDir = "StreamingAssets";
  static inline std::int32_t systemLanguage = 0;
  static constexpr std::int32_t GAME_WIDTH = 1334;
  static constexpr std::int32_t GAME_HEIGHT = 750;
  static inline float BATTLE_CAMERA = 2.7f;
  static inline std::string UserId = "";
  static inline std::string clientConfig = "";
  static inline std::optional<std::vector<std::string>> settings;
  static inline std::int32_t socketType = 1;
  static inline std::int32_t SocketPort = 10081;
  // The two address defaults come from the environment settings (see environments.h);
  // ResetToDefaults() fills them.
  static inline std::string SocketAddress;
  static inline std::string HttpAddress;
  static inline std::string WebUrl = "";
  static inline std::string cdnHost = "";
  static inline std::int32_t cdnIdx = 0;
  static inline std::int32_t cdnHostErrorCount = 0;
  static inline std::optional<std::string> TestAddress;
  static inline std::string PackageUrl = "";
  static inline std::int32_t dist_id = 1;
  static inline std::string uid = "";
  static inline std::string login_token = "";
  static inline std::string appsFlyerId = "";
  static inline std::string auth_token = "";
  static inline std::string notices = "";
  static inline std::int32_t device_type = 0;
  static inline bool loggedIn = false;
  static inline std::string lang = "en_US";
  static inline float clickInterval = 0.25f;
  static inline float GC_TIME = 5.0f;
  static inline float GC_INTERVAL = 0.2f;
  static inline std::int32_t GC_COUNT_ONCE = 2;
  static inline bool gc_type = true;
  static inline std::int32_t serverState = 1;
  static inline bool boolBuglyInited = false;
  static inline bool loadBaseDataInLua = false;
  static inline std::optional<std::string> betaVer;
  static inline std::optional<std::string> appVer;
  static inline std::optional<std::string> resVer;
  static inline std::optional<std::vector<std::string>> cdns;
  static inline std::int32_t open_gameload = 0;
  static inline std::int32_t GoogleSubscription = 1;
  static inline std::int32_t ClientVersion = 1004;
  static inline std::int32_t lantency = 0;
  // Android: whether the manifest meta-data were fetched (the bundle itself lives in the host).
  static inline bool metaData = false;
  static inline JsonNodePtr gameConfig;
  static inline bool enableReporter = false;
  static inline std::int32_t iOSTestType = 0;
  static inline bool isTest = false;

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
