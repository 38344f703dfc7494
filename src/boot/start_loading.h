// StartLoading: the loading screen from the first frame until the scripts take over.
//
// It drives two templates that sit under the forward root: "Load" (background, logo, a
// progress bar with a travelling light and one status line) and "SystemTips" (a popup with
// a text and two buttons that blocks start-up on fatal conditions). It is a plain object,
// not a component. Create() builds one, publishes it as Instance and lays the screen out;
// Dispose() hides both templates and clears Instance. The fixed texts are statics with
// English defaults, replaced from the server's message table by InitLang().
//
// Nodes and controls are held through handles, so a template destroyed under the
// controller reads as missing instead of dangling; every operation skips what is missing.
// Init() throws std::runtime_error naming the node when a required part of a template is
// absent ("Slider" and its "light" and "PercentTxt", the popup's text and buttons).
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/handle.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace Shell {

class StartLoading : public std::enable_shared_from_this<StartLoading> {
  struct Key {};

 public:
  // The constructor as the boot and the game manager call it: stores the two templates,
  // publishes the new controller as Instance, then runs Init().
  static std::shared_ptr<StartLoading> Create(platform::GameObject* load, platform::GameObject* tips);
  // Use Create(); the key keeps controllers from being made without publishing them.
  StartLoading(platform::GameObject* load, platform::GameObject* tips, Key);

  // ---- statics ----
  static inline std::shared_ptr<StartLoading> Instance;
  // The forward canvas in canvas units, from InitCanvas().
  static inline float CanvasWidth = 1334;
  static inline float CanvasHeight = 750;
  static inline bool loadDisposed = false;

  // Fixed texts; each name is also its message-table key.
  static inline std::string Release_Tips = "Releasing resources......";
  static inline std::string Loading_Tips = "Loading resources......";
  static inline std::string UpdateRes_Tips = "Update resources......";
  static inline std::string Check_Loading = "check loading......";
  static inline std::string NET_STATE1 = "No networks detected, unable to access the game";
  static inline std::string NET_STATE2 =
      "No WIFI detected, [X]M resources need to be loaded, whether to continue downloading?";
  static inline std::string APK_UPDATE = "The installation package has been updated, please update it";
  static inline std::string GAME_UPDATEING = "The game is under maintenance";
  static inline std::string QUIT_GAME = "Are you sure to quit game?";
  static inline std::string WAIT_FOR_LOADING = "Wait For Loading......";
  static inline std::string SURE = "Sure";
  static inline std::string CANCEL = "Cancel";

  // ---- nodes ----
  platform::Handle<platform::GameObject> LoadGo;      // "Load"
  platform::Handle<platform::GameObject> systemTips;  // "SystemTips"
  platform::Handle<platform::GameObject> loadBg;      // "LoadBg"
  platform::Handle<platform::Image> imageBg;          // image of "LoadBg"
  platform::Handle<platform::Image> imageLogo;        // image of "LogoT"
  platform::Handle<platform::GameObject> sliderBg;    // "Panel", the bar's backdrop
  platform::Handle<platform::GameObject> sliderGo;    // "Slider"
  platform::Handle<platform::Slider> slider;
  platform::Handle<platform::GameObject> LoadLight;  // "Slider/light"
  platform::Handle<platform::Text> LoadTips;         // "Slider/LoadTips", the status line
  platform::Handle<platform::Text> PercentTxt;       // "Slider/PercentTxt"
  platform::Handle<platform::Text> popupText;        // "Content/TxtContent/Text" of the popup
  platform::Handle<platform::Button> popupBtn1;      // "Content/Actions/Btn1"
  platform::Handle<platform::Button> popupBtn2;      // "Content/Actions/Btn2"
  // Bar width minus 58: the distance the light travels.
  float proWidth = 0;
  // The persisted "Language" as InitLang() read it.
  std::string lang;

  // ---- operations ----
  // Binds the nodes and lays the screen out; shows "Load" with the bar at 0.
  void Init();
  // Sort order 1 for the canvas above "ForwardRoot", match width on screens narrower than
  // the design aspect, then CanvasWidth and CanvasHeight. Throws std::runtime_error when
  // there is no "ForwardRoot" or no canvas with a scaler above it.
  static void InitCanvas();
  // Replaces the twelve fixed texts from the message table (shaped for "ar").
  void InitLang();
  // One status line and a progress value; nothing once the status text is gone.
  void SetLoadTips(const std::string& tips, float value, float maxValue);
  // Shows the bar's track and fill.
  void ShowSlider();
  // Hides the bar and its backdrop and forgets them.
  void HidLoadTips();
  // After a window resize: InitCanvas() and the screen and background fitted again.
  void UpdateScreen();
  void SetImageBgSprite(std::shared_ptr<platform::Sprite> sprite);
  // Shows the logo at its native size in the corner the build meta "logo_align" names,
  // moved by "logo_offset" (both "x_y"; defaults 0_1, the top left, and 0_0).
  void SetLogoSprite(std::shared_ptr<platform::Sprite> sprite);

  // Blocking popups. Every button quits, except that the package popup's first button
  // opens AppConst::PackageUrl (quitting when it is empty) and leaves the popup up.
  void ShowNetworkTips();
  void ClientDisable(const std::string& error);
  void ShowDownLoadPopup();

  // Sets loadDisposed, hides both templates, drops them and clears Instance (when it is
  // this controller).
  void Dispose();

  // Statics back to their defaults (tests, and a fresh boot in one process).
  static void ResetToDefaults();

 private:
  void FitScreen();
  void ShowPopup(const std::string& text, std::function<void()> onBtn1, std::function<void()> onBtn2);
};

}  // namespace Shell
