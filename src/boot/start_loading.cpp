#include "boot/start_loading.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "boot/app_const.h"
#include "boot/client_settings.h"
#include "boot/util_device.h"
#include "boot/util_lang.h"
#include "boot/util_log.h"
#include "platform/canvas.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/transform.h"
#include "platform/ui/application.h"

namespace Shell {

using platform::GameObject;
using platform::Vector2;
using platform::Vector3;

namespace {

bool onIOS() { return platform::device().platform == platform::RuntimePlatform::IPhonePlayer; }

GameObject* required(GameObject& root, const char* path) {
  GameObject* node = root.findChild(path);
  if (!node)
    throw std::runtime_error(std::string("StartLoading: the template '") + root.name() + "' has no '" + path +
                             "' (the first scene's template is incomplete)");
  return node;
}

template <class T>
T* requiredComponent(GameObject& root, const char* path, const char* type) {
  T* component = required(root, path)->getComponent<T>();
  if (!component)
    throw std::runtime_error(std::string("StartLoading: '") + root.name() + "/" + path + "' has no " + type +
                             " (the first scene's template is incomplete)");
  return component;
}

void setActive(GameObject* object, bool active) {
  if (object) object->setActive(active);
}

void stretch(GameObject* object) {
  if (!object) return;
  object->transform().setLocalScale({1, 1, 1});
  object->addRectTransform().stretchToParent();
}

// Cover scaling: the picture keeps its aspect and fills the canvas, overflowing one side.
void coverCanvas(GameObject* object) {
  if (!object || !object->rectTransform()) return;
  platform::RectTransform& rt = *object->rectTransform();
  const Vector2 size = rt.rect().size();
  if (!(size.x > 0) || !(size.y > 0)) return;
  const platform::Engine& engine = platform::engine();
  const float aspect = size.x / size.y;
  const float screenAspect = static_cast<float>(engine.screenWidth()) / static_cast<float>(engine.screenHeight());
  const Vector2 target = aspect > screenAspect
                             ? Vector2{aspect * StartLoading::CanvasHeight, StartLoading::CanvasHeight}
                             : Vector2{StartLoading::CanvasWidth, StartLoading::CanvasWidth / aspect};
  // The size delta is what is left after the anchors' share of the parent.
  rt.setSizeDelta(rt.sizeDelta() + (target - size));
}

// "x_y" as two numbers; the fallback for an empty or malformed value.
Vector2 metaPair(const std::string& key, Vector2 fallback) {
  const std::string text = AppConst::GetMetaValueString(key);
  if (text.empty()) return fallback;
  const auto sep = text.find('_');
  float parts[2] = {0, 0};
  bool ok = sep != std::string::npos;
  for (int i = 0; ok && i < 2; ++i) {
    const char* begin = text.data() + (i == 0 ? 0 : sep + 1);
    const char* end = text.data() + (i == 0 ? sep : text.size());
    auto [ptr, ec] = std::from_chars(begin, end, parts[i]);
    ok = begin != end && ec == std::errc() && ptr == end && std::isfinite(parts[i]);
  }
  if (!ok) {
    Util::LogWarning(fmt::format("build meta {} '{}' is not two numbers joined by '_' (such as 1_0); using {}_{}", key,
                                 text, fallback.x, fallback.y));
    return fallback;
  }
  return {parts[0], parts[1]};
}

// The integer part of value * 100 / max, with "%". A range of 0 gives no number to show;
// it reads as 0% rather than as whatever an undefined conversion would make of it.
std::string percentText(float value, float maxValue) {
  const float percent = value * 100 / maxValue;
  long long whole = 0;
  if (std::isfinite(percent) && std::fabs(percent) < 9e18f) whole = static_cast<long long>(percent);
  return std::to_string(whole) + "%";
}

void quit() { platform::engine().requestQuit(0); }

struct FixedText {
  const char* key;
  std::string* text;
  std::string english;
};

// The fixed texts and their message keys. The English defaults are copied from the
// statics' initial values, which are set before this table is.
const FixedText kFixedTexts[] = {
    {"Release_Tips", &StartLoading::Release_Tips, StartLoading::Release_Tips},
    {"Loading_Tips", &StartLoading::Loading_Tips, StartLoading::Loading_Tips},
    {"UpdateRes_Tips", &StartLoading::UpdateRes_Tips, StartLoading::UpdateRes_Tips},
    {"Check_Loading", &StartLoading::Check_Loading, StartLoading::Check_Loading},
    {"NET_STATE1", &StartLoading::NET_STATE1, StartLoading::NET_STATE1},
    {"NET_STATE2", &StartLoading::NET_STATE2, StartLoading::NET_STATE2},
    {"APK_UPDATE", &StartLoading::APK_UPDATE, StartLoading::APK_UPDATE},
    {"GAME_UPDATEING", &StartLoading::GAME_UPDATEING, StartLoading::GAME_UPDATEING},
    {"QUIT_GAME", &StartLoading::QUIT_GAME, StartLoading::QUIT_GAME},
    {"WAIT_FOR_LOADING", &StartLoading::WAIT_FOR_LOADING, StartLoading::WAIT_FOR_LOADING},
    {"SURE", &StartLoading::SURE, StartLoading::SURE},
    {"CANCEL", &StartLoading::CANCEL, StartLoading::CANCEL},
};

}  // namespace

std::shared_ptr<StartLoading> StartLoading::Create(GameObject* load, GameObject* tips) {
  auto controller = std::make_shared<StartLoading>(load, tips, Key{});
  Instance = controller;
  controller->Init();
  return controller;
}

StartLoading::StartLoading(GameObject* load, GameObject* tips, Key) : LoadGo(load), systemTips(tips) {}

void StartLoading::Init() {
  GameObject* load = LoadGo.get();
  GameObject* tips = systemTips.get();
  if (!load || !tips)
    throw std::runtime_error(std::string("StartLoading: the \"") + (load ? "SystemTips" : "Load") +
                             "\" template is missing (expected under \"ForwardRoot\")");

  load->setActive(true);
  sliderBg = load->findChild("Panel");
  loadBg = load->findChild("LoadBg");
  imageBg = loadBg ? loadBg->getComponent<platform::Image>() : nullptr;
  GameObject* logo = load->findChild("LogoT");
  imageLogo = logo ? logo->getComponent<platform::Image>() : nullptr;
  load->setLayer(platform::layerFromName("Forward"));
  load->transform().setLocalScale({1, 1, 1});
  load->transform().setLocalPosition({0, 0, 1});

  sliderGo = required(*load, "Slider");
  slider = requiredComponent<platform::Slider>(*load, "Slider", "Slider");
  GameObject* tipsNode = load->findChild("Slider/LoadTips");
  LoadTips = tipsNode ? tipsNode->getComponent<platform::Text>() : nullptr;
  popupText = requiredComponent<platform::Text>(*tips, "Content/TxtContent/Text", "Text");
  popupBtn1 = requiredComponent<platform::Button>(*tips, "Content/Actions/Btn1", "Button");
  popupBtn2 = requiredComponent<platform::Button>(*tips, "Content/Actions/Btn2", "Button");
  requiredComponent<platform::Text>(*tips, "Content/Actions/Btn1/Text", "Text")->setText(SURE);
  requiredComponent<platform::Text>(*tips, "Content/Actions/Btn2/Text", "Text")->setText(CANCEL);

  FitScreen();

  LoadLight = required(*load, "Slider/light");
  PercentTxt = requiredComponent<platform::Text>(*load, "Slider/PercentTxt", "Text");
  LoadLight->setActive(false);
  PercentTxt->gameObject()->setActive(false);
  slider->setInteractable(false);
  proWidth = sliderGo->addRectTransform().rect().width - 58;
  slider->setValue(0);

  if (LoadTips) {
    LoadTips->setText(WAIT_FOR_LOADING);
    LoadTips->setText("......");
  }

  if (AppConst::isVm() && onIOS()) {
    setActive(sliderGo->findChild("back"), false);
    setActive(sliderGo->findChild("Fill Area"), false);
  }
}

void StartLoading::FitScreen() {
  stretch(LoadGo.get());
  stretch(systemTips.get());
  coverCanvas(loadBg.get());
  if (GameObject* load = LoadGo.get()) coverCanvas(load->findChild("LoadBgAnim"));
}

void StartLoading::InitCanvas() {
  platform::Engine& engine = platform::engine();
  GameObject* root = engine.scene().findWithTag("ForwardRoot");
  if (!root)
    throw std::runtime_error(
        "StartLoading::InitCanvas: no active object tagged \"ForwardRoot\" (the boot creates it before the loading "
        "screen)");
  auto* canvas = root->getComponentInParent<platform::Canvas>();
  auto* scaler = root->getComponentInParent<platform::CanvasScaler>();
  if (!canvas || !scaler)
    throw std::runtime_error("StartLoading::InitCanvas: no Canvas with a CanvasScaler above \"" + root->path() +
                             "\" (\"ForwardCanvas\" needs both)");
  canvas->overrideSorting = true;
  canvas->sortingOrder = 1;
  if (Util::GetResolutionRatio() > 1) scaler->matchWidthOrHeight = 0;

  const float width = static_cast<float>(engine.screenWidth());
  const float height = static_cast<float>(engine.screenHeight());
  const Vector2 reference = scaler->referenceResolution;
  if (scaler->matchWidthOrHeight != 0) {
    CanvasWidth = reference.y * width / height;
    CanvasHeight = reference.y;
  } else {
    CanvasWidth = reference.x;
    CanvasHeight = reference.x * height / width;
  }
}

void StartLoading::InitLang() {
  lang = platform::prefs().getString("Language");
  for (const FixedText& fixed : kFixedTexts) {
    *fixed.text = ClientSettings::getMessageByLang(fixed.key, *fixed.text);
    if (lang == "ar") *fixed.text = Util::GetRichArabicText(*fixed.text);
  }
}

void StartLoading::SetLoadTips(const std::string& tips, float value, float maxValue) {
  platform::Text* status = LoadTips.get();
  if (!status) return;
  if (GameObject* load = LoadGo.get(); load && !load->activeSelf()) load->setActive(true);
  status->setText(tips);
  if (platform::Slider* bar = slider.get()) {
    bar->setMaxValue(maxValue);
    bar->setValue(value);
  }
  if (platform::Text* percent = PercentTxt.get()) percent->setText(percentText(value, maxValue));

  GameObject* light = LoadLight.get();
  if (!light) return;
  if (!(AppConst::IsBeta() && onIOS())) {
    float x = proWidth * value / maxValue - 0.5f * proWidth - 5.5f;
    // An empty range (maxValue 0) has no position on the bar.
    if (!std::isfinite(x)) x = 0;
    const Vector3 p = light->transform().localPosition();
    light->transform().setLocalPosition({x, p.y, p.z});
  }
  light->setActive(value != 0);
}

void StartLoading::ShowSlider() {
  GameObject* bar = sliderGo.get();
  if (!bar) return;
  setActive(bar->findChild("back"), true);
  setActive(bar->findChild("Fill Area"), true);
}

void StartLoading::HidLoadTips() {
  setActive(sliderGo.get(), false);
  setActive(sliderBg.get(), false);
  sliderGo.reset();
  sliderBg.reset();
}

void StartLoading::UpdateScreen() {
  InitCanvas();
  FitScreen();
}

void StartLoading::SetImageBgSprite(std::shared_ptr<platform::Sprite> sprite) {
  platform::Image* image = imageBg.get();
  if (!image) return;
  image->setSprite(std::move(sprite));
  image->setColor(platform::Color::white());
}

void StartLoading::SetLogoSprite(std::shared_ptr<platform::Sprite> sprite) {
  platform::Image* logo = imageLogo.get();
  if (!logo || !sprite) return;
  logo->gameObject()->setActive(true);
  logo->setEnabled(true);
  const float w = sprite->rect().width;
  const float h = sprite->rect().height;
  logo->setSprite(std::move(sprite));
  logo->setNativeSize();

  const Vector2 align = metaPair("logo_align", {0, 1});
  const Vector2 offset = metaPair("logo_offset", {0, 0});
  // With the pivot at the centre, half the size towards the inside puts the logo's corner
  // on the anchor; the offset then moves it.
  platform::RectTransform& rt = logo->gameObject()->addRectTransform();
  rt.setAnchorMin(align);
  rt.setAnchorMax(align);
  rt.setAnchoredPosition({offset.x + (0.5f - align.x) * w, offset.y + (0.5f - align.y) * h});
}

void StartLoading::ShowPopup(const std::string& text, std::function<void()> onBtn1, std::function<void()> onBtn2) {
  setActive(systemTips.get(), true);
  platform::Button* btn1 = popupBtn1.get();
  platform::Button* btn2 = popupBtn2.get();
  if (btn1) btn1->onClick.removeAllListeners();
  if (btn2) btn2->onClick.removeAllListeners();
  if (btn1) btn1->onClick.addListener(std::move(onBtn1));
  if (btn2) btn2->onClick.addListener(std::move(onBtn2));
  if (platform::Text* label = popupText.get()) label->setText(text);
}

void StartLoading::ShowNetworkTips() {
  if (AppConst::isVm()) NET_STATE1 = "检测不到网络";
  ShowPopup(NET_STATE1, quit, quit);
}

void StartLoading::ClientDisable(const std::string& error) {
  // The buttons outlive this controller, so they hold the popup, not the controller.
  auto hideAndQuit = [tips = systemTips] {
    setActive(tips.get(), false);
    quit();
  };
  ShowPopup(error, hideAndQuit, hideAndQuit);
}

void StartLoading::ShowDownLoadPopup() {
  const std::string text =
      APK_UPDATE + "_" + platform::device().appVersion + "_" + AppConst::appVer.value_or(std::string());
  auto openPackagePage = [] {
    if (AppConst::PackageUrl.empty())
      quit();
    else
      platform::openUrl(AppConst::PackageUrl);
  };
  ShowPopup(text, openPackagePage, quit);
}

void StartLoading::Dispose() {
  auto keep = shared_from_this();
  loadDisposed = true;
  setActive(LoadGo.get(), false);
  setActive(systemTips.get(), false);
  LoadGo.reset();
  systemTips.reset();
  if (Instance.get() == this) Instance.reset();
}

void StartLoading::ResetToDefaults() {
  Instance.reset();
  CanvasWidth = 1334;
  CanvasHeight = 750;
  loadDisposed = false;
  for (const FixedText& fixed : kFixedTexts) *fixed.text = fixed.english;
}

}  // namespace Shell
