// Main: the boot component. It sits on an object of the first scene and starts the shell.
//
// Its creation step (the first frame after it is placed, once every object of the first scene
// exists) runs the boot in order: landscape-only rotation, the two UI roots ("ForwardRoot"
// under "ForwardCanvas", "UIRoot" under "Canvas"), Main::Instance, never-sleep, the iOS
// configuration document, the logging switches, the log viewer, then InitGame: build type and
// environment, the loading screen and its pictures, the language code, the crash reporter,
// and Begin unless the build is a test build, which waits for the test panel's button.
// A broken first scene (a missing canvas, camera tag or loading template) stops the boot with
// an exception naming what is missing.
//
// Begin starts the server status check: up to four attempts, at 0, 7, 14 and 21 seconds of
// game time (a watchdog per attempt; the fourth waits 30 seconds, then the loading screen
// shows "Detecting Server Fail"), each a GET of the gateway's status URL; the rotating
// environments walk the production gateway list, one host per attempt. The first usable
// reply wins, even one that arrives after the failure tip. A reply is decoded and checked
// as a whole (ServerStatus) before anything is applied, so a malformed one counts as a
// failed attempt and never leaves the boot half-applied. The members are then applied in
// order; "error" and maintenance ("cdn_status" 1) stop at a blocking popup. LoadVerSuccess
// ends the check: the package-update popup when the major.minor version changed, else the
// start-up command (or, when the framework already runs, the game manager's resource flow).
//
// For the rest of the process Main turns device events into script calls: the back key
// ("Game.QuitGame" once the scripts run; a quit in the trial build before that), and, on
// Android and iOS only, pause/resume ("Game.OnApplicationPause" with "True"/"False") and quit.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "platform/component.h"
#include "platform/task.h"

namespace platform {
class ComponentFactory;
class Overlay;
class Sprite;
}  // namespace platform

namespace Shell {

class ServerStatus;

// What a boot component created again calls when the managers already exist: the game
// manager's entry into the resource flow (first-run extraction, then the update).
class IResourceFlowEntry {
 public:
  virtual ~IResourceFlowEntry() = default;
  virtual void CheckExtractResource() = 0;
};

class Main : public platform::Component {
 public:
  using SpriteCallback = std::function<void(std::shared_ptr<platform::Sprite>)>;

  // The live boot component, set by its creation step.
  static inline Main* Instance = nullptr;

  // Set once Begin has started the status check; never cleared.
  bool isBegin = false;
  // The build meta "isTest": non-zero defers Begin to the test panel, which 1 shows.
  std::int32_t isTest = 0;

  // ---- boot steps ----
  void SetSceneNodes();
  // iOS only: "game/config.txt" of the packaged content into AppConst::gameConfig.
  void ReadiOSConfig();
  void SetDebugInfo();
  void InitGame();
  void InitLoad();
  void InitLang();
  void InitBuglySDK();
  // Starts the status check once: needs the loading screen and a network connection (without
  // one it shows the no-network popup and stays ready for another Begin).
  void Begin();

  // Resumable task: the picture "game/" + imgName of the packaged content as a sprite with
  // its pivot at the centre. Through the web client on every platform but iOS (callback in a
  // later frame); on iOS read from the file at once. A failure is logged ("ReadImg fail:")
  // and calls nothing.
  static platform::Task ReadImg(std::string imgName, SpriteCallback callback);

  // ---- server status check ----
  // Attempts started so far.
  std::int32_t getServerVerCount = 0;
  // A usable status reply was received; later replies are ignored.
  bool getServerStateSuccess = false;
  // The gateway hosts to walk, one per attempt; none outside the rotating environments.
  std::optional<std::vector<std::string>> httpAddrs;
  // The resource list version stamp (shared with AppConst::Init through MainState).
  static inline std::string& serverVersion = MainState::serverVersion;
  // Text form of the reply's "loading" member.
  std::string loadingLang;
  // The asset-bundle key from the reply's "abkey" (0 until one arrives); the bundle loader
  // takes its unscrambling key from here.
  static inline std::int32_t bundleKey = 0;

  // Fills httpAddrs with the production gateways for socketType 4, 1011, 1100 and 2005,
  // unless the build meta "address" fixes the gateway.
  void InitHttpAddress();
  // Editor only: GETs the LAN development server's status URL; when it answers, switches to
  // the LAN environment (socketType 1 and its addresses). Then StartLoadServerVer.
  platform::Task CheckNetworkIsLAN();
  // One attempt: the loading tip, the gateway of this attempt, the watchdog and the request.
  // After the fourth attempt it only shows the failure tip.
  void StartLoadServerVer();
  // The watchdog of one attempt: 7 seconds of game time (30 for the fourth), then the next
  // attempt unless a reply was used.
  platform::Task CheckLoadServerVer();
  // Sends the status request, then decodes, checks and applies the reply.
  platform::Task LoadServerVer();
  // The tester's gateway override: the persistent data folder's "test.txt" becomes
  // AppConst::TestAddress and HttpAddress; the gateway in use goes to the on-screen list.
  void GetTestInfo();
  // Ends a successful check: version text, analytics, update modes, then the package-update
  // popup or the hand-over.
  void LoadVerSuccess();
  // The package-update rule: true when the server's major.minor differs from the installed
  // one. Never in the editor, with a test gateway, for an empty appVer, for installed
  // versions from 900 on, or when either text has fewer than two dot-separated parts (they
  // cannot be compared; logged).
  static bool NeedDownLoadApp(const std::string& appVer);
  // HttpAddress + "/api/v1/server/status/?cc=" + environment code + "&lang=" + language; the
  // code is 1 for a test server's address, the language the persisted "Language",
  // percent-encoded so that no stored value can add query parameters.
  static std::string ServerStatusUrl();

  // ---- analytics, started when the status check succeeds ----
  // An "AppsFlyerManager" object under the boot object carrying the AppsFlyerManager
  // (registered with the facade), and an "AppsFlyerTrackerCallbacks" object carrying the
  // attribution SDK's callback receiver.
  void InitAppsflyer();
  // Android and iOS only: starts TapDB with the build meta "tapdb" id (when set), the channel
  // AppConst::PLATFORM and the version "v<app version>.<resVer>".
  void InitTapDB();

  // Adds the boot's component types to the factory: "Main", "ThreadManager", "AppView",
  // "AppsFlyerManager" and "HostMessageReceiver" (for RegisterShellComponents).
  static void RegisterComponents(platform::ComponentFactory& factory);

  // The label of the test panel's button.
  static inline const std::string kBeginLabel = "开 始";

 protected:
  void start() override;
  void update() override;
  void onApplicationPause(bool paused) override;
  void onApplicationQuit() override;
  void onGUI(platform::Overlay& overlay) override;
  void onDestroy() override;

 private:
  // Applies the members in order; false when "error" or maintenance stopped the boot.
  bool ApplyServerStatus(const ServerStatus& status);
};

}  // namespace Shell
