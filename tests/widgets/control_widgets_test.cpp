// ZDropdown, MyToggle and CanvasGroupEffect as the screens use them: controls on a canvas,
// clicked through the event system, their events reaching Lua through the UI event bridge.
// Frames are 0.25 s of game time.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/sound_manager.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "platform/audio.h"
#include "platform/canvas.h"
#include "platform/object_desc.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_test_support.h"
#include "scripting/ui_event_manager.h"
#include "widgets/control_widgets.h"

namespace {

using platform::GameObject;
using platform::Vector2;

class ControlWidgetsTest : public lua_test::LuaTest {
 protected:
  ControlWidgetsTest() {
    Shell::Facade::ResetRegistry();
    Shell::AppConst::clickInterval = 0;
    Shell::RegisterScriptApi(lua->binder());
    canvas = scene().createObject("Canvas");
    canvas->addComponent<platform::Canvas>();
    Shell::AppFacade::Instance().AddManager<Shell::UIEventManager>(Shell::ManagerName::UIEvent);
    sounds = Shell::AppFacade::Instance().AddManager<Shell::SoundManager>(Shell::ManagerName::Sound);
    click =
        std::make_shared<platform::AudioClip>(Shell::MyToggle::kClickSound, 48000, 1, std::vector<float>(4800, 0.5f));
    sounds->Add(Shell::MyToggle::kClickSound, click);
    engine().audio().startCapture();
    frames(1);
    eval(
        "ui = Shell.LuaHelper.GetUIEventManager() calls = {} "
        "function rec(name) return function(_, v) calls[#calls + 1] = name .. '=' .. tostring(v) end end "
        "function trace() local t = table.concat(calls, ','); calls = {} return t end");
  }
  ~ControlWidgetsTest() override { Shell::Facade::ResetRegistry(); }

  // A control on a 100 x 100 image at canvas position (x, 0).
  template <class C>
  C* control(const std::string& name, float x, GameObject* parent = nullptr) {
    GameObject* o = scene().createObject(name, parent ? parent : canvas);
    o->addComponent<platform::Image>();
    o->rectTransform()->setAnchoredPosition({x, 0});
    o->rectTransform()->setSizeDelta({100, 100});
    return o->addComponent<C>();
  }
  void tap(float x) { engine().eventSystem().click({667 + x, 375}); }
  std::string trace() { return evalString("return trace()"); }
  // Click sounds started since the last call (each plays on a source of its own).
  int clickSounds() {
    int n = 0;
    for (auto* source : scene().findObjectsOfType<platform::AudioSource>())
      n += source->clip() == click && source->isPlaying() && !counted.contains(source);
    for (auto* source : scene().findObjectsOfType<platform::AudioSource>()) counted.insert(source);
    return n;
  }

  GameObject* canvas = nullptr;
  Shell::SoundManager* sounds = nullptr;
  std::shared_ptr<platform::AudioClip> click;
  std::set<platform::AudioSource*> counted;
};

TEST_F(ControlWidgetsTest, ZDropdownAppendsAScriptArrayAndReportsValueChanges) {
  auto* dropdown = control<Shell::ZDropdown>("dd", 0);
  platform::Text* caption = scene().createObject("Label", dropdown->gameObject())->addComponent<platform::Text>();
  dropdown->setCaptionText(caption);
  dropdown->options = {"first"};
  eval(
      "local dd = GameObject.Find('dd'):GetComponent('ZDropdown') "
      "dd:AddOptions({ 'b', 'c', 'd' }) "
      "ui:AddEventListener(dd, rec('dd'))");
  EXPECT_EQ(dropdown->options, (std::vector<std::string>{"first", "b", "c", "d"}));
  EXPECT_EQ(caption->text(), "first");

  tap(0);
  tap(0);
  EXPECT_EQ(trace(), "dd=1,dd=2");
  EXPECT_EQ(caption->text(), "c");
  // Out of range is clamped to the last option; the same value again is no change.
  eval("local dd = GameObject.Find('dd'):GetComponent('ZDropdown') dd.value = 99 dd.value = 3");
  EXPECT_EQ(trace(), "dd=3");
  tap(0);  // past the last option back to the first
  EXPECT_EQ(trace(), "dd=0");
  dropdown->interactable = false;
  tap(0);
  EXPECT_EQ(trace(), "");

  // A copy keeps its options and value and is a ZDropdown still.
  GameObject* copy = scene().instantiate(*dropdown->gameObject(), canvas);
  auto* copied = copy->getComponent<Shell::ZDropdown>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->options, dropdown->options);
  EXPECT_EQ(copied->value(), 0);
}

TEST_F(ControlWidgetsTest, MyToggleSwitchesItsGroupAndMarksAndClicksAudibly) {
  GameObject* row = scene().createObject("Row", canvas);
  auto* group = row->addComponent<platform::ToggleGroup>();
  Shell::MyToggle* toggles[2] = {control<Shell::MyToggle>("a", -200, row), control<Shell::MyToggle>("b", 200, row)};
  platform::Image* marks[2];
  for (int i = 0; i < 2; ++i) {
    marks[i] = scene().createObject("Checkmark", toggles[i]->gameObject())->addComponent<platform::Image>();
    toggles[i]->setGraphic(marks[i]);
    toggles[i]->setGroup(group);
  }
  toggles[0]->setIsOnWithoutNotify(true);
  EXPECT_TRUE(marks[0]->enabled());
  EXPECT_FALSE(marks[1]->enabled());
  eval(
      "ui:AddEventListener(GameObject.Find('a'):GetComponent('MyToggle'), rec('a')) "
      "ui:AddEventListener(GameObject.Find('b'):GetComponent('MyToggle'), rec('b'))");

  tap(200);
  EXPECT_EQ(trace(), "a=false,b=true");
  EXPECT_FALSE(marks[0]->enabled());
  EXPECT_TRUE(marks[1]->enabled());
  EXPECT_EQ(clickSounds(), 1);
  // The last one on stays on, but the click is still heard.
  tap(200);
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_EQ(trace(), "");
  EXPECT_EQ(clickSounds(), 1);
  frames(1);  // both clicks of this moment are heard, on top of each other
  EXPECT_FLOAT_EQ(platform::peakLevel(engine().audio().captured(), 2, 48000, 0, 0, 100), 1.0f);

  toggles[0]->interactable = false;
  tap(-200);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_EQ(trace(), "");

  // A copy is a MyToggle whose mark is its own copy of the checkmark.
  GameObject* copy = scene().instantiate(*toggles[1]->gameObject(), canvas);
  auto* copied = copy->getComponent<Shell::MyToggle>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->graphic(), copy->findChild("Checkmark")->getComponent<platform::Image>());
  copied->setIsOnWithoutNotify(false);
  EXPECT_TRUE(marks[1]->enabled());
}

TEST_F(ControlWidgetsTest, CanvasGroupEffectFadesOnGameTimeThenStopsOrRemovesItsNode) {
  GameObject* panel = scene().createObject("Panel", canvas);
  panel->addRectTransform();
  control<platform::Button>("btn", 0, panel);
  auto* effect = panel->addComponent<Shell::CanvasGroupEffect>();
  platform::CanvasGroup* group = panel->getComponent<platform::CanvasGroup>();
  ASSERT_NE(group, nullptr) << "added when missing";
  EXPECT_EQ(effect->canvasGroup.get(), group);
  eval(
      "fx = GameObject.Find('Panel'):GetComponent('CanvasGroupEffect') btn = 0 "
      "ui:AddClick(GameObject.Find('btn'), function() btn = btn + 1 end)");

  // UP with no time: one second.
  eval("fx:OpenAlphaEffect(AlphaEffType.UP, 0, false)");
  EXPECT_FLOAT_EQ(group->alpha, 0);
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    frames(1);
    seen.push_back(group->alpha);
  }
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_FALSE(effect->alphaSwitch);
  EXPECT_EQ(effect->alphalifetime, 1);

  // None stops a fade where it is.
  eval("fx:OpenAlphaEffect(AlphaEffType.DOWN, 2, false)");
  frames(1);
  eval("fx:OpenAlphaEffect(AlphaEffType.None, 0, false)");
  frames(2);
  EXPECT_FLOAT_EQ(group->alpha, 0.875f);

  // DOWN with doKill: the controls take clicks while fading, and the node goes at the end.
  eval("fx:OpenAlphaEffect(AlphaEffType.DOWN, 0.5, true)");
  frames(1);
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  tap(0);
  EXPECT_EQ(evalString("return tostring(btn)"), "1");
  frames(2);
  EXPECT_EQ(scene().find("Panel"), nullptr);
  tap(0);
  EXPECT_EQ(evalString("return tostring(btn)"), "1");
}

TEST(ControlWidgets, SceneDescriptionsMakeEachWithItsSettings) {
  platform::ComponentFactory factory;
  Shell::RegisterControlWidgetComponents(factory);
  for (const char* type : {"ZDropdown", "MyToggle", "CanvasGroupEffect", "AVPlayOnUI"})
    EXPECT_TRUE(factory.contains(type)) << type;
  platform::Engine engine(std::make_unique<platform::ManualClock>(0.25));
  GameObject* o = engine.scene().createObject("o");
  auto* dd = static_cast<Shell::ZDropdown*>(
      factory.create(*o, platform::ComponentDesc{"ZDropdown", {{"options", "x|y|z"}, {"value", "2"}}}));
  EXPECT_EQ(dd->options, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(dd->value(), 2);
}

}  // namespace
