// The loading screen: layout on narrow and wide screens, progress and the travelling light,
// texts from the message table, the logo's corner, the blocking popups and disposal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "boot/util_lang.h"
#include "json/my_json.h"
#include "loading_fixture.h"
#include "platform/canvas.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/transform.h"
#include "platform/ui/texture2d.h"
#include "scene_file.h"

namespace loading_test {
namespace {

using platform::Button;
using platform::GameObject;
using platform::Image;
using platform::Slider;
using platform::Text;
using platform::Vector2;
using Shell::AppConst;
using Shell::StartLoading;

// These paths start at ForwardRoot because clickButton gets the scene itself, while object() and
// control() are given the same nodes without that prefix, as in "SystemTips/Content/Actions/Btn1".
const char* kBtn1 = "ForwardRoot/SystemTips/Content/Actions/Btn1";
const char* kBtn2 = "ForwardRoot/SystemTips/Content/Actions/Btn2";

// Builds just the head of a PNG, with no pixel data behind it: enough for a texture whose size is
// read from the header. The logo test relies on this when it passes 200 by 100 and expects a logo
// rectangle of exactly that size.
std::shared_ptr<platform::Sprite> pictureSprite(std::uint32_t w, std::uint32_t h) {
  // The eight signature bytes, then the length of the first chunk (13, high byte first) and its
  // type, IHDR.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores numbers with the high byte first, so the shift runs from 24 down to 0: a width of
  // 200 becomes 0, 0, 0, 200. Width has to come before height.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
  // Width and height fill 8 of the 13 IHDR bytes. The 9 zeros are the remaining 5 and the 4 bytes
  // of the checksum, which is therefore not a computed one.
  png.resize(png.size() + 9, 0);
  return platform::Sprite::fromTexture(platform::Texture2D::fromEncoded(png));
}

// ---- layout ----

TEST_F(LoadingTest, InitShowsTheScreenWithAnEmptyBarAndLabelledButtons) {
  boot();
  StartLoading& loading = create();
  EXPECT_EQ(StartLoading::Instance.get(), &loading);

  GameObject& load = object("Load");
  EXPECT_TRUE(load.activeInHierarchy());
  EXPECT_EQ(load.layer(), platform::layerFromName("Forward"));
  EXPECT_EQ(load.transform().localPosition().z, 1);
  EXPECT_EQ(load.rectTransform()->rect().size(), (Vector2{1334, 750}));
  EXPECT_FALSE(object("SystemTips").activeSelf());

  EXPECT_FALSE(object("Load/Slider/light").activeSelf());
  EXPECT_FALSE(object("Load/Slider/PercentTxt").activeSelf());
  EXPECT_FALSE(control<Slider>("Load/Slider").interactable());
  EXPECT_EQ(control<Slider>("Load/Slider").value(), 0);
  // The distance the light can travel: the bar's width of 1000 less 58, so 942. The light
  // positions expected in the progress tests are derived from this number.
  EXPECT_EQ(loading.proWidth, 1000 - 58);
  EXPECT_EQ(control<Text>("Load/Slider/LoadTips").text(), "......");
  EXPECT_EQ(control<Text>("SystemTips/Content/Actions/Btn1/Text").text(), "Sure");
  EXPECT_EQ(control<Text>("SystemTips/Content/Actions/Btn2/Text").text(), "Cancel");
  EXPECT_TRUE(object("Load/Slider/back").activeSelf());

  auto* canvas = scene().find("ForwardCanvas")->getComponent<platform::Canvas>();
  // Without its own sorting the nested order would be ignored, so the flag and the order are
  // checked together.
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingOrder, 1);
}

TEST_F(LoadingTest, TheCanvasSizeAndTheBackgroundFollowTheScreensShape) {
  struct Case {
    const char* what;
    ScreenSetup screen;
    float canvasWidth, canvasHeight, match;
  };
  // The side that is matched keeps its design length and the other follows the screen's shape. For
  // 1024x768 the width stays 1334 and the height is 768 * 1334 / 1024 = 1000.5. For 2340x1080 the
  // height stays 750 and the width is 2340 * 750 / 1080 = 1625. The last row has exactly the
  // design shape and pins the tie: it counts as matching the height.
  const Case cases[] = {
      // Narrower than 1334:750: match the width, the canvas grows taller.
      {"4:3", {1024, 768}, 1334, 1000.5f, 0},
      // Wider: keep matching the height, the canvas grows wider.
      {"19.5:9", {2340, 1080}, 1625, 750, 1},
      {"design", {1334, 750}, 1334, 750, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // CanvasWidth and CanvasHeight are static, so a size left by the previous row could hide a fit
    // that never ran. The reset comes before boot, which then builds a fresh platform for this
    // row's screen.
    resetStatics();
    boot(c.screen);
    create();
    EXPECT_FLOAT_EQ(StartLoading::CanvasWidth, c.canvasWidth);
    EXPECT_FLOAT_EQ(StartLoading::CanvasHeight, c.canvasHeight);
    EXPECT_EQ(scene().find("ForwardCanvas")->getComponent<platform::CanvasScaler>()->matchWidthOrHeight, c.match);
    // The computed size is the size the canvas really has.
    const Vector2 root = scene().findWithTag("ForwardRoot")->rectTransform()->rect().size();
    EXPECT_NEAR(root.x, c.canvasWidth, 0.01);
    EXPECT_NEAR(root.y, c.canvasHeight, 0.01);

    // The background keeps its 1334:750 shape and covers the canvas, touching two sides.
    const Vector2 bg = object("Load/LoadBg").rectTransform()->rect().size();
    // Covering means scaling by the side that needs more. On the 4:3 canvas the height of 1000.5
    // decides and the picture becomes about 1779.6 wide; on the 1625x750 canvas the width decides
    // and it becomes about 913.6 high.
    EXPECT_NEAR(bg.x / bg.y, 1334.0 / 750.0, 1e-4);
    EXPECT_GE(bg.x, c.canvasWidth - 0.01f);
    EXPECT_GE(bg.y, c.canvasHeight - 0.01f);
    // Rules out a background that covers the canvas by being larger than needed: at least one axis
    // has to match exactly.
    EXPECT_TRUE(std::fabs(bg.x - c.canvasWidth) < 0.01f || std::fabs(bg.y - c.canvasHeight) < 0.01f);
  }
}

TEST_F(LoadingTest, UpdateScreenFitsAgainAfterAResize) {
  boot({2340, 1080});
  StartLoading& loading = create();
  // Goes from a wide screen to a narrow one, so the matched side changes as well as the size. The
  // background was about 913.6 high for the first screen, and a height of 1000.5 proves that it
  // was fitted again along with the canvas.
  desktop->engine().setScreenSize(1024, 768);
  loading.UpdateScreen();
  EXPECT_FLOAT_EQ(StartLoading::CanvasWidth, 1334);
  EXPECT_FLOAT_EQ(StartLoading::CanvasHeight, 1000.5f);
  EXPECT_NEAR(object("Load/LoadBg").rectTransform()->rect().height, 1000.5, 0.01);
}

// ---- progress ----

TEST_F(LoadingTest, SetLoadTipsShowsTheValueAndMovesTheLight) {
  // The expected x is value / maxValue * 942 - 476.5, where 476.5 is half the travel (471) plus
  // 5.5. For 1 of 3 that gives 314 - 476.5 = -162.5. Whether the light shows depends on the value
  // alone: 5 of 0 shows it although the percentage reads 0%.
  struct Case {
    float value, maxValue;
    const char* percent;
    float lightX;
    bool lightShown;
  };
  // The bar is 1000 wide, so the light travels 942: from -476.5 to 465.5.
  const Case cases[] = {
      {50, 100, "50%", -5.5f, true},  // the middle, minus 5.5
      {0, 100, "0%", -476.5f, false}, {1, 3, "33%", 942.0f / 3 - 476.5f, true}, {100, 100, "100%", 465.5f, true},
      {0, 0, "0%", 0, false},  // no range: the position is not a number and goes to 0
      {5, 0, "0%", 0, true},   // nor is an infinite one kept
  };
  boot();
  StartLoading& loading = create();
  GameObject& light = object("Load/Slider/light");
  // Hidden by hand so that the first call has to bring the screen back. The later rows find it
  // already active.
  object("Load").setActive(false);
  // The rows share one controller on purpose. The light is on after the first row and off after
  // the second, which shows that a value of 0 hides it again and does not merely leave it in its
  // initial state.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.maxValue));
    loading.SetLoadTips("Loading resources......", c.value, c.maxValue);
    EXPECT_TRUE(object("Load").activeSelf());
    EXPECT_EQ(control<Text>("Load/Slider/LoadTips").text(), "Loading resources......");
    EXPECT_EQ(control<Text>("Load/Slider/PercentTxt").text(), c.percent);
    // The slider takes the maximum as given, even 0; the percentage and the light's position are
    // what guard against the division.
    EXPECT_EQ(control<Slider>("Load/Slider").maxValue(), c.maxValue);
    EXPECT_FLOAT_EQ(light.transform().localPosition().x, c.lightX);
    EXPECT_FLOAT_EQ(light.transform().localPosition().y, 3);  // the other coordinates stay
    EXPECT_EQ(light.activeSelf(), c.lightShown);
  }
}

TEST_F(LoadingTest, TheTrialBuildOnIosLeavesTheLightInPlace) {
  boot({1334, 750, platform::RuntimePlatform::IPhonePlayer});
  // With this set, the same 50 of 100 that puts the light at -5.5 elsewhere leaves it at 0. The
  // rest of the update still happens: the light is switched on and the percentage is written.
  AppConst::betaVer = "1.0.3";  // the installed version: the build under review
  StartLoading& loading = create();
  loading.SetLoadTips("x", 50, 100);
  EXPECT_FLOAT_EQ(object("Load/Slider/light").transform().localPosition().x, 0);
  EXPECT_TRUE(object("Load/Slider/light").activeSelf());
  EXPECT_EQ(control<Text>("Load/Slider/PercentTxt").text(), "50%");
}

TEST_F(LoadingTest, APublisherBuildOnIosHidesTheTrackUntilShowSlider) {
  boot({1334, 750, platform::RuntimePlatform::IPhonePlayer});
  // The flag must be in place before create(), because the track and the fill are already hidden
  // when it returns. On iOS it comes from the game config; the Android test further down sets it
  // in the build meta instead.
  AppConst::gameConfig = Shell::MyJson::Parse(R"({"isVellmora": 1})");
  StartLoading& loading = create();
  EXPECT_FALSE(object("Load/Slider/back").activeSelf());
  EXPECT_FALSE(object("Load/Slider/Fill Area").activeSelf());
  loading.ShowSlider();
  EXPECT_TRUE(object("Load/Slider/back").activeSelf());
  EXPECT_TRUE(object("Load/Slider/Fill Area").activeSelf());
}

TEST_F(LoadingTest, HidLoadTipsHidesTheBarForGood) {
  boot();
  StartLoading& loading = create();
  loading.HidLoadTips();
  EXPECT_FALSE(object("Load/Slider").activeSelf());
  EXPECT_FALSE(object("Load/Panel").activeSelf());
  // Hiding also drops the controller's references to the bar and its track. That makes it final:
  // ShowSlider has nothing left to switch on.
  EXPECT_FALSE(loading.sliderGo);
  EXPECT_FALSE(loading.sliderBg);
  // Switched off by hand, since the track's own flag would otherwise still be on and a ShowSlider
  // that wrongly acted could not be told from one that did nothing.
  object("Load/Slider/back").setActive(false);
  loading.ShowSlider();  // forgotten: nothing to show
  EXPECT_FALSE(object("Load/Slider/back").activeSelf());
  loading.SetLoadTips("later", 10, 100);  // the status line is still bound, the bar stays hidden
  EXPECT_EQ(control<Text>("Load/Slider/LoadTips").text(), "later");
  EXPECT_FALSE(object("Load/Slider").activeSelf());
}

// ---- texts ----

struct FixedText {
  // Pairs a message key with the address of the static text it fills. Holding the address rather
  // than a copy lets a test read the value as it stands after InitLang has run.
  const char* key;
  std::string* text;
};
std::vector<FixedText> fixedTexts() {
  return {{"Release_Tips", &StartLoading::Release_Tips},
          {"Loading_Tips", &StartLoading::Loading_Tips},
          {"UpdateRes_Tips", &StartLoading::UpdateRes_Tips},
          {"Check_Loading", &StartLoading::Check_Loading},
          {"NET_STATE1", &StartLoading::NET_STATE1},
          {"NET_STATE2", &StartLoading::NET_STATE2},
          {"APK_UPDATE", &StartLoading::APK_UPDATE},
          {"GAME_UPDATEING", &StartLoading::GAME_UPDATEING},
          {"QUIT_GAME", &StartLoading::QUIT_GAME},
          {"WAIT_FOR_LOADING", &StartLoading::WAIT_FOR_LOADING},
          {"SURE", &StartLoading::SURE},
          {"CANCEL", &StartLoading::CANCEL}};
}

TEST_F(LoadingTest, InitLangShapesAllTwelveTextsInArabic) {
  boot();
  StartLoading& loading = create();
  // Assembles a JSON object by hand. A comma goes in front of an entry once the table holds more
  // than its opening brace, so the first entry gets none.
  std::string table = "{";
  std::vector<std::string> sources;
  for (const auto& fixed : fixedTexts()) {
    // "Loading" in Arabic, made distinct per key.
    sources.push_back("\xD8\xAA\xD8\xAD\xD9\x85\xD9\x8A\xD9\x84 " + std::string(fixed.key));
    table += std::string(table.size() > 1 ? "," : "") + "\"" + fixed.key + "\": \"" + sources.back() + "\"";
  }
  // The table and the language have to be stored before InitLang, which reads both. The screen was
  // created earlier with the defaults, so the explicit call is what brings in the new texts.
  Shell::ClientSettings::WriteLangSetttings2(table + "}");
  platform::prefs().setString("Language", "ar");

  loading.InitLang();
  EXPECT_EQ(loading.lang, "ar");
  const auto texts = fixedTexts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].key);
    EXPECT_EQ(*texts[i].text, Shell::Util::GetRichArabicText(sources[i]));
    // Guards the check above: if the shaping returned its input unchanged, the two would agree
    // even when InitLang had skipped it.
    EXPECT_NE(*texts[i].text, sources[i]);
  }
}

TEST_F(LoadingTest, InitLangKeepsTheEnglishDefaultForAMissingMessage) {
  boot();
  StartLoading& loading = create();
  // Covers three outcomes in one table: SURE has a string and is replaced, CANCEL holds a number
  // and keeps its default, and GAME_UPDATEING has no entry at all and keeps its default too.
  Shell::ClientSettings::WriteLangSetttings2(R"({"SURE": "Oui", "CANCEL": 7})");
  platform::prefs().setString("Language", "fr");
  loading.InitLang();
  EXPECT_EQ(StartLoading::SURE, "Oui");
  EXPECT_EQ(StartLoading::CANCEL, "Cancel");  // not a text
  EXPECT_EQ(StartLoading::GAME_UPDATEING, "The game is under maintenance");
}

// ---- pictures ----

TEST_F(LoadingTest, TheLogoCornerSitsOnTheAlignedScreenCornerMovedByTheOffset) {
  struct Case {
    const char* what;
    const char* align;
    const char* offset;
    Vector2 corner;         // which corner of the logo and of the screen, 0 or 1 per axis
    Vector2 expectedShift;  // logo corner minus screen corner
  };
  // The align text is x_y with 0 for left or bottom and 1 for right or top, so 1_0 is the bottom
  // right. The offset is x_y as well, with y pointing up: -10_10 moves the logo 10 left and 10 up.
  // The two are read independently, so a malformed align falls back to 0_1 while the offset still
  // applies.
  const Case cases[] = {
      {"bottom right, moved in", "1_0", "-10_10", {1, 0}, {-10, 10}},
      {"no meta: top left", nullptr, nullptr, {0, 1}, {0, 0}},
      {"malformed align: top left", "right", "-10_10", {0, 1}, {-10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetStatics();
    // The build meta is read from the host's manifest on Android.
    boot({2340, 1080, platform::RuntimePlatform::Android});
    if (c.align) desktop->meta().setString("logo_align", c.align);
    if (c.offset) desktop->meta().setString("logo_offset", c.offset);
    StartLoading& loading = create();
    object("Load/LogoT").setActive(false);  // the boot hides it until its picture arrives

    loading.SetLogoSprite(pictureSprite(200, 100));
    GameObject& logo = object("Load/LogoT");
    EXPECT_TRUE(logo.activeSelf());
    const platform::Rect logoRect = logo.rectTransform()->rect();
    EXPECT_EQ(logoRect.size(), (Vector2{200, 100}));
    // A rect is measured from the object's pivot, so adding the position yields the corner
    // wherever the pivot lies. The screen's corner is found the same way, and the two can be
    // subtracted directly.
    const Vector2 logoCorner =
        logo.transform().position().xy() +
        Vector2{c.corner.x ? logoRect.max().x : logoRect.min().x, c.corner.y ? logoRect.max().y : logoRect.min().y};
    GameObject* screen = scene().find("ForwardCanvas");
    const platform::Rect screenRect = screen->rectTransform()->rect();
    const Vector2 screenCorner =
        screen->transform().position().xy() + Vector2{c.corner.x ? screenRect.max().x : screenRect.min().x,
                                                      c.corner.y ? screenRect.max().y : screenRect.min().y};
    EXPECT_NEAR(logoCorner.x - screenCorner.x, c.expectedShift.x, 1e-3);
    EXPECT_NEAR(logoCorner.y - screenCorner.y, c.expectedShift.y, 1e-3);
  }
  EXPECT_NE(logText.str().find("logo_align 'right' is not two numbers joined by '_' (such as 1_0); using 0_1"),
            std::string::npos)
      << logText.str();
}

TEST_F(LoadingTest, PicturesGoToTheirImagesAndAMissingOneChangesNothing) {
  boot();
  StartLoading& loading = create();
  Image& bg = control<Image>("Load/LoadBg");
  // A colour other than white, so the test can see that setting the picture also clears the tint,
  // which would otherwise darken it.
  bg.setColor(platform::Color::black());
  auto sprite = pictureSprite(1334, 750);
  loading.SetImageBgSprite(sprite);
  EXPECT_EQ(bg.sprite(), sprite);
  EXPECT_EQ(bg.color(), platform::Color::white());

  object("Load/LogoT").setActive(false);
  loading.SetLogoSprite(nullptr);
  EXPECT_FALSE(object("Load/LogoT").activeSelf());
}

// ---- popups ----

TEST_F(LoadingTest, EveryPopupButtonQuitsOrOpensThePackagePage) {
  const std::string url = "https://example.com/game.apk";
  struct Case {
    const char* what;
    // Opens the popup under test. It runs after create(), so a row can set the static version and
    // page address just before the popup reads them.
    std::function<void(LoadingTest&, StartLoading&)> show;
    std::string text;
    const char* button;
    bool quits;
    bool popupStays;
    std::vector<std::string> urls;
  };
  auto network = [](LoadingTest&, StartLoading& l) { l.ShowNetworkTips(); };
  auto error = [](LoadingTest&, StartLoading& l) { l.ClientDisable("Server error 500"); };
  auto download = [url](LoadingTest&, StartLoading& l) {
    AppConst::appVer = "1.0.4";
    AppConst::PackageUrl = url;
    l.ShowDownLoadPopup();
  };
  auto downloadNoUrl = [](LoadingTest&, StartLoading& l) {
    AppConst::appVer = "1.0.4";
    l.ShowDownLoadPopup();
  };
  const std::string apk = "The installation package has been updated, please update it_1.0.3_1.0.4";
  const std::string offline = "No networks detected, unable to access the game";
  // Button 1 opens the page only in the package popup, and only when there is an address; in the
  // other rows both buttons quit. The error popup is the one that closes on a press. The others
  // stay up, so a player who returns from the package page still finds the game blocked.
  const Case cases[] = {
      {"no network, button 1", network, offline, kBtn1, true, true, {}},
      {"no network, button 2", network, offline, kBtn2, true, true, {}},
      {"error, button 1", error, "Server error 500", kBtn1, true, false, {}},
      {"error, button 2", error, "Server error 500", kBtn2, true, false, {}},
      {"package, button 1", download, apk, kBtn1, false, true, {url}},
      {"package, button 2", download, apk, kBtn2, true, true, {}},
      {"package without a page, button 1", downloadNoUrl, apk, kBtn1, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows depend on a clean start: the last one needs the page address set by the two before it
    // to be gone, and the quit request and opened pages must not carry over either.
    resetStatics();
    boot();
    StartLoading& loading = create();
    c.show(*this, loading);
    EXPECT_TRUE(object("SystemTips").activeSelf());
    EXPECT_EQ(control<Text>("SystemTips/Content/TxtContent/Text").text(), c.text);

    platform::ui::clickButton(scene(), c.button);
    EXPECT_EQ(desktop->engine().quitRequested(), c.quits);
    EXPECT_EQ(object("SystemTips").activeSelf(), c.popupStays);
    EXPECT_EQ(platform::openedUrls(), c.urls);
  }
}

TEST_F(LoadingTest, APopupReplacesTheButtonsOfTheOneBefore) {
  boot();
  StartLoading& loading = create();
  AppConst::PackageUrl = "https://example.com/game.apk";
  // The error popup comes first because its button 1 quits. Had its listener been kept next to the
  // new one, the count would be 2 and the press below would quit as well as open the page.
  loading.ClientDisable("first");
  loading.ShowDownLoadPopup();
  EXPECT_EQ(control<Button>("SystemTips/Content/Actions/Btn1").onClick.listenerCount(), 1u);
  EXPECT_EQ(control<Button>("SystemTips/Content/Actions/Btn2").onClick.listenerCount(), 1u);
  platform::ui::clickButton(scene(), kBtn1);
  EXPECT_FALSE(desktop->engine().quitRequested());  // the error popup's quit is gone
  EXPECT_EQ(platform::openedUrls().size(), 1u);
}

TEST_F(LoadingTest, APublisherBuildSaysNoNetworkInChinese) {
  boot({1334, 750, platform::RuntimePlatform::Android});
  // The meta belongs to the platform, so it can be set only after boot, and it is set before
  // create() so the new screen sees it. The static text itself changes, not just the label in the
  // popup.
  desktop->meta().setInt("isVellmora", 1);
  create().ShowNetworkTips();
  EXPECT_EQ(control<Text>("SystemTips/Content/TxtContent/Text").text(), "检测不到网络");
  EXPECT_EQ(StartLoading::NET_STATE1, "检测不到网络");
}

// ---- lifetime ----

TEST_F(LoadingTest, DisposeHidesTheScreenAndTheButtonsStillWorkAfterwards) {
  boot();
  create().ClientDisable("fatal");
  // A weak reference, so the test does not keep the controller alive. That it has expired after
  // Dispose shows that the button listeners hold no owning reference to it.
  std::weak_ptr<StartLoading> old = StartLoading::Instance;
  StartLoading::Instance->Dispose();

  EXPECT_TRUE(StartLoading::loadDisposed);
  EXPECT_EQ(StartLoading::Instance, nullptr);
  EXPECT_TRUE(old.expired());  // nothing else kept it
  EXPECT_FALSE(object("Load").activeSelf());
  EXPECT_FALSE(object("SystemTips").activeSelf());

  // The popup's buttons belong to the scene and outlive the controller.
  object("SystemTips").setActive(true);
  // The popup was shown again so that the press has something to close. The listeners must do
  // their work, quitting and hiding the popup, without reaching for the controller that is gone.
  platform::ui::clickButton(scene(), kBtn1);
  EXPECT_TRUE(desktop->engine().quitRequested());
  EXPECT_FALSE(object("SystemTips").activeSelf());

  // The game manager builds a new screen on the same templates.
  StartLoading& again = create();
  EXPECT_EQ(StartLoading::Instance.get(), &again);
  EXPECT_TRUE(object("Load").activeSelf());
}

TEST_F(LoadingTest, DisposingAnOlderControllerLeavesTheCurrentOne) {
  boot();
  create();
  // Keeps the first controller alive after create() puts a second one in Instance. A late Dispose
  // on the first may clear Instance only if it still points to itself; otherwise the current
  // screen would be lost.
  std::shared_ptr<StartLoading> first = StartLoading::Instance;
  create();
  first->Dispose();
  EXPECT_NE(StartLoading::Instance, nullptr);
  EXPECT_NE(StartLoading::Instance, first);
}

TEST_F(LoadingTest, ATemplateDestroyedUnderTheControllerReadsAsMissing) {
  boot();
  StartLoading& loading = create();
  scene().destroyImmediate(&object("Load"));
  // The controller's references follow the life of the scene objects and test as false once these
  // are destroyed. Each call below has to check before use. The popup lies outside Load, so it
  // still opens.
  EXPECT_FALSE(loading.LoadTips);
  loading.SetLoadTips("x", 1, 2);
  loading.ShowSlider();
  loading.HidLoadTips();
  loading.SetLogoSprite(pictureSprite(10, 10));
  loading.UpdateScreen();
  loading.ShowNetworkTips();
  EXPECT_TRUE(object("SystemTips").activeSelf());
  loading.Dispose();
  EXPECT_TRUE(StartLoading::loadDisposed);
}

TEST_F(LoadingTest, AnIncompleteTemplateIsNamedAndOptionalNodesMayBeMissing) {
  // Works on its own copy of the scene and returns it with one node removed. The search goes depth
  // first and stops at the first child with that name under a parent with the given name.
  auto without = [](std::vector<ObjectDesc> sceneDesc, const std::string& parent, const std::string& name) {
    std::function<bool(ObjectDesc&)> drop = [&](ObjectDesc& d) {
      if (d.name == parent) {
        auto& ch = d.children;
        for (auto it = ch.begin(); it != ch.end(); ++it)
          if (it->name == name) {
            ch.erase(it);
            return true;
          }
      }
      for (auto& child : d.children)
        if (drop(child)) return true;
      return false;
    };
    for (auto& d : sceneDesc)
      if (drop(d)) return sceneDesc;
    // Thrown while boot's arguments are evaluated, outside the try block, so a misspelt row fails
    // the test instead of running against an intact scene.
    throw std::logic_error("no " + parent + "/" + name + " to drop");
  };
  struct Case {
    const char* parent;
    const char* name;
    const char* named;  // in the error; null: optional
  };
  // The first three nodes are required, and the error has to name the one that is missing. The
  // quotes in 'Slider' make the match stand for that node itself rather than for a longer path
  // such as Slider/light.
  const Case cases[] = {
      {"Slider", "light", "Slider/light"}, {"Load", "Slider", "'Slider'"}, {"Actions", "Btn2", "Content/Actions/Btn2"},
      {"Load", "LoadBg", nullptr},         {"Load", "LogoT", nullptr},     {"Slider", "LoadTips", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + "/" + c.name);
    resetStatics();
    boot({}, without(firstScene(), c.parent, c.name));
    if (c.named) {
      try {
        create();
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      }
      continue;
    }
    StartLoading& loading = create();
    loading.SetImageBgSprite(pictureSprite(4, 4));
    loading.SetLogoSprite(pictureSprite(4, 4));
    loading.SetLoadTips("x", 1, 2);
    // SetLoadTips leaves the bar alone when its status line is missing, so the value stays at the
    // initial 0; in the other rows it becomes 1. The name is a char pointer, hence the std::string
    // to compare contents rather than addresses.
    EXPECT_EQ(control<Slider>("Load/Slider").value(), c.name == std::string("LoadTips") ? 0 : 1);
  }
}

TEST_F(LoadingTest, InitCanvasNamesTheMissingRoot) {
  boot();
  // Removed after boot, so the failure comes from InitCanvas itself. The method is static and is
  // called here without any controller.
  scene().destroyImmediate(scene().findWithTag("ForwardRoot"));
  try {
    StartLoading::InitCanvas();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ForwardRoot"), std::string::npos) << e.what();
  }
}

// ---- the shipped first scene ----

TEST_F(LoadingTest, TheShippedFirstSceneCarriesTheLoadingScreen) {
  auto shipped = gameshell::loadSceneDescription(SHELL_SOURCE_DIR "/apps/gameshell/first_scene.json");
  // The boot component and the on-screen log are tested on their own; here only the objects count.
  for (auto& desc : shipped)
    if (desc.name == "Main" || desc.name == "ErrorLog") desc.components.clear();
  boot({2340, 1080}, shipped);
  for (const char* name : {"ForwardCanvas", "Canvas", "ErrorLog", "Main"})
    EXPECT_NE(scene().find(name), nullptr) << name;
  // An ASSERT rather than an EXPECT, because the next line dereferences the result.
  ASSERT_NE(scene().findWithTag("GuiCamera"), nullptr);
  EXPECT_NE(scene().findWithTag("GuiCamera")->getComponent<platform::Camera>(), nullptr);

  StartLoading& loading = create();
  EXPECT_FLOAT_EQ(StartLoading::CanvasWidth, 1625);
  // The shipped bar must be 1000 wide like the one in the test templates: 1000 - 58 = 942. The
  // light then stands at 471 - 476.5 = -5.5 for 50 of 100, so the other tests' numbers hold for
  // the shipped scene too.
  EXPECT_EQ(loading.proWidth, 942);
  loading.SetLoadTips("check loading......", 50, 100);
  EXPECT_EQ(control<Text>("Load/Slider/PercentTxt").text(), "50%");
  EXPECT_FLOAT_EQ(object("Load/Slider/light").transform().localPosition().x, -5.5f);
  loading.ShowDownLoadPopup();
  platform::ui::clickButton(scene(), kBtn2);
  EXPECT_TRUE(desktop->engine().quitRequested());
}

}  // namespace
}  // namespace loading_test
