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
// Begin starts the server status check. The status check itself (InitHttpAddress,
// CheckNetworkIsLAN, StartLoadServerVer and what follows them) is built by the next piece of
// work; here those three are the hand-over point: they log that the check starts and do
// nothing else yet, so no status request is sent.
//
// For the rest of the process Main turns device events into script calls: the back key
// ("Game.QuitGame" once the scripts run; a quit in the trial build before that), and, on
// Android and iOS only, pause/resume ("Game.OnApplicationPause" with "True"/"False") and quit.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/task.h"

namespace platform {
class ComponentFactory;
class Overlay;
class Sprite;
}  // namespace platform

namespace Shell {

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

  // ---- status check hand-over (built by the status-check work) ----
  void InitHttpAddress();
  // Editor only: the LAN probe. Here it only hands over to StartLoadServerVer.
  platform::Task CheckNetworkIsLAN();
  // Logs "StartLoadServerVer"; sends nothing yet.
  void StartLoadServerVer();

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
};

}  // namespace Shell
