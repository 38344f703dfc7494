// The script component of panels, the framework timer and the layout helpers, through the
// scripts where the scripts use them.
#include <gtest/gtest.h>

#include <optional>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/lang_manager.h"
#include "shell_components.h"
#include "platform/object_desc.h"
#include "lua_test_support.h"
#include "platform/transform.h"
#include "platform/ui/controls.h"
#include "platform/ui/layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_function_ref.h"
#include "scripting/lua_behaviour.h"
#include "scripting/script_calls.h"
#include "scripting/timer_manager.h"
#include "scripting/ui_helper.h"

namespace {

// Named calls straight into the test's Lua state.
class TestHost : public Shell::ScriptHost {
 public:
  explicit TestHost(lua_State* L) : L_(L) {}
  // Splits the path at its first dot and calls that field of that global table:
  // "MainPanel.OnClick" calls OnClick in MainPanel. A missing table or function gives nullopt,
  // which tells the caller that nothing was called.
  std::optional<std::vector<Shell::ScriptValue>> callFunction(const std::string& path,
                                                              const std::vector<Shell::ScriptValue>& args) override {
    const auto dot = path.find('.');
    lua_getglobal(L_, path.substr(0, dot).c_str());
    if (!lua_istable(L_, -1)) {
      lua_pop(L_, 1);
      return std::nullopt;
    }
    lua_getfield(L_, -1, path.substr(dot + 1).c_str());
    if (!lua_isfunction(L_, -1)) {
      // Two values are on the stack here, the table and the field, against one in the branch
      // above. Each exit pops just what was pushed, so repeated calls do not grow the Lua stack.
      lua_pop(L_, 2);
      return std::nullopt;
    }
    // The reference is taken while the function is still on the stack. Popping before the call is
    // then harmless, since the reference keeps the function alive and the call starts from a
    // balanced stack.
    auto fn = Shell::Lua::LuaFunctionRef::fromStack(L_, -1);
    lua_pop(L_, 2);
    return fn->call(args);
  }

 private:
  lua_State* L_;
};

class ScriptComponentsTest : public lua_test::LuaTest {
 protected:
  ScriptComponentsTest() : host(L()) {
    Shell::Facade::ResetRegistry();
    Shell::RegisterScriptApi(lua->binder());
    // The host is registered by address and is a member of the fixture, so the destructor must
    // unregister it before the member goes away.
    Shell::setScriptHost(&host);
    // trace() joins the recorded calls with commas and empties the list, so each check sees only
    // what happened since the one before.
    eval("calls = {} function trace() local t = table.concat(calls, ',') calls = {} return t end");
  }
  ~ScriptComponentsTest() override {
    Shell::setScriptHost(nullptr);
    // Fonts and translations are static and would otherwise carry over into the next test.
    Shell::LuaBehaviour::fonts.clear();
    Shell::LangManager::langDict.clear();
    Shell::Facade::ResetRegistry();
  }
  std::string trace() { return evalString("return trace()"); }
  TestHost host;
};

TEST_F(ScriptComponentsTest, APanelsComponentCallsItsTableByTheObjectsName) {
  // The global table has the same name as the object created below, and that name is the only link
  // between the component and its script.
  eval(
      "MainPanel = { OnClick = function(go) calls[#calls + 1] = 'click ' .. (go and go.name or 'none') end, "
      "  Destroy = function() calls[#calls + 1] = 'Destroy' end, "
      "  OnDestroy = function() calls[#calls + 1] = 'OnDestroy' end }");
  platform::GameObject* panel = scene().createObject("MainPanel");
  auto* behaviour = panel->addComponent<Shell::LuaBehaviour>();
  // No object is passed here, so go is nil in the script and the entry reads "click none".
  behaviour->OnClick();
  behaviour->OnClickEvent(scene().createObject("Play"));
  behaviour->Destroy();  // asks the table; the object stays
  EXPECT_EQ(trace(), "click none,click Play,Destroy");
  EXPECT_FALSE(panel->destroyed());
  // Unlike the Destroy() call above, this really destroys the object. The trace is read after a
  // frame and holds OnDestroy alone.
  scene().destroy(panel);
  frames(1);
  EXPECT_EQ(trace(), "OnDestroy");  // abName empty: no bundle to give back
  // A table without the function, or no table at all, is no error.
  scene().createObject("Nameless")->addComponent<Shell::LuaBehaviour>()->OnClick();
  EXPECT_EQ(trace(), "");
}

TEST_F(ScriptComponentsTest, CreationRefreshesTheFontsAndBindLangTextKeepsTheLastKey) {
  // The fonts are looked up under the current language. The title, set to "Arial Bold", ends with
  // the Bold entry, and the body, whose font was never set, with the Regular one.
  Shell::LuaBehaviour::fonts[Shell::AppConst::lang] = {{"Bold", "Sans-Bold"}, {"Regular", "Sans"}};
  platform::GameObject* panel = scene().createObject("P");
  auto* title = scene().createObject("title", panel)->addComponent<platform::Text>();
  title->setText("old");
  title->setFont("Arial Bold");
  platform::GameObject* hidden = scene().createObject("hidden", panel);
  auto* body = hidden->addComponent<platform::Text>();
  // Deactivated before the component is added, so the check on body shows that texts under
  // inactive objects are refreshed too.
  hidden->setActive(false);
  // Adding the component does the refresh, so the font table and all the texts have to exist
  // before this line.
  auto* behaviour = panel->addComponent<Shell::LuaBehaviour>();
  EXPECT_EQ(title->text(), "");
  EXPECT_EQ(title->font(), "Sans-Bold");
  EXPECT_EQ(body->font(), "Sans");

  Shell::LangManager::langDict = {{"k1", "Play"}, {"k2", "Start"}};
  behaviour->BindLangText(title, "k1");
  behaviour->BindLangText(title, "k2");
  // Neither the text nor the remembered key changes: the title still reads "Start" and LangKeyOf
  // still gives k2.
  behaviour->BindLangText(title, "missing");  // an empty translation changes nothing
  EXPECT_EQ(title->text(), "Start");
  EXPECT_EQ(behaviour->LangKeyOf(title), "k2");
}

struct CountingTarget : Shell::ITimerBehaviour {
  int updates = 0;
  void TimerUpdate() override { ++updates; }
};

TEST_F(ScriptComponentsTest, TheTimerRunsItsRecordsAtItsIntervalOnGameTime) {
  auto* timer = scene().createObject("GameManager")->addComponent<Shell::TimerManager>();
  // The records hold these locals by address, so no frame may run the timer after the test body
  // ends.
  CountingTarget a, b;
  auto ra = std::make_shared<Shell::TimerInfo>();
  ra->target = &a;
  auto rb = std::make_shared<Shell::TimerInfo>();
  rb->target = &b;
  timer->AddTimerEvent(ra);
  timer->AddTimerEvent(ra);  // listed once
  timer->AddTimerEvent(rb);
  frames(1);  // start: the first run at once
  EXPECT_EQ(timer->Interval(), 1.0f);
  // With frames of a quarter second, four of them make up one interval: one run at the start plus
  // one here gives 2. Had ra been listed twice, a would be at 4.
  frames(4);  // one second
  EXPECT_EQ(a.updates, 2);
  // Stopping and removing differ. Both end the updates, but the stopped rb keeps its place in the
  // list while ra is dropped at the next run, which leaves a count of 1.
  timer->StopTimerEvent(rb);
  timer->RemoveTimerEvent(ra);
  frames(4);
  EXPECT_EQ(a.updates, 2);
  EXPECT_EQ(b.updates, 2);
  EXPECT_EQ(ra->tick, 2);
  EXPECT_EQ(timer->Count(), 1u);  // the deleted record left after the run
  // At 0.25 s the timer runs on every frame, so the next four frames would raise b.updates well
  // above 2 if resuming had restarted rb.
  eval("t = GameObject.Find('GameManager'):GetComponent('Shell.TimerManager') t:StartTimer(0.25)");
  timer->ResumeTimerEvent(rb);  // clears a delete mark only: rb stays stopped
  frames(4);
  EXPECT_EQ(b.updates, 2);
  EXPECT_EQ(evalString("t:StopTimer() return tostring(t.Interval)"), "0.25");
}

TEST_F(ScriptComponentsTest, SlidersDropdownsAndTheSceneHelpersFromTheScripts) {
  platform::GameObject* s = scene().createObject("slider");
  auto* slider = s->addComponent<platform::Slider>();
  scene().createObject("SliderValue", s)->addComponent<platform::Text>();
  eval("local s = GameObject.Find('slider') Shell.UIHelper.SetSliderValue(s:GetComponent('Slider'), 50, 0, 100)");
  // The value 50 is cut to the range the slider had at that moment, giving 1. Widening the range
  // to 0..100 afterwards leaves it at 1.
  EXPECT_EQ(slider->value(), 1.0f);  // the value was set before the range
  eval("Shell.UIHelper.FindAndSetSliderValue(GameObject.Find('slider').transform, 30, 10, 110)");
  // The label counts from the minimum: 30 - 10 = 20 out of 110 - 10 = 100.
  EXPECT_EQ(s->findChild("SliderValue")->getComponent<platform::Text>()->text(), "20 / 100");

  platform::GameObject* d = scene().createObject("servers");
  auto* dropdown = d->addComponent<platform::Dropdown>();
  dropdown->setCaptionText(scene().createObject("caption", d)->addComponent<platform::Text>());
  eval("Shell.UIHelper.FindAndSetDropdownData(GameObject.Find('servers'), 'a|b|c')");
  EXPECT_EQ(dropdown->options, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(dropdown->captionText()->text(), "a");
  eval("Shell.UIHelper.FindAndSetDropdownData(GameObject.Find('servers'), '')");
  // Splitting an empty string gives one empty option, not an empty list.
  EXPECT_EQ(dropdown->options, (std::vector<std::string>{""}));

  platform::GameObject* root = scene().createObject("root");
  for (const char* n : {"keep", "x", "keep", "y"}) scene().createObject(n, root);
  scene().createObject("leaf", root->child(1));
  EXPECT_EQ(evalString("return Shell.Util.Child(GameObject.Find('root'), 'x/leaf').name"), "leaf");
  EXPECT_EQ(evalString("return tostring(Shell.Util.Child(GameObject.Find('root'), 'x/none'))"), "nil");
  // Peer looks beside the object, not below it. root has a child x and still gets nil, while
  // root/x finds its sibling y.
  EXPECT_EQ(evalString("return tostring(Shell.Util.Peer(GameObject.Find('root'), 'x'))"), "nil");
  EXPECT_EQ(evalString("return Shell.Util.Peer(GameObject.Find('root/x'), 'y').name"), "y");
  eval(
      "Shell.Util.SetChildLayer(GameObject.Find('root'), 'UI') Shell.Util.ClearChild(GameObject.Find('root'), 'keep')");
  // This has to be read before the next frame: ClearChild has already been asked to drop x, but x
  // is still child 1 here. Its leaf shows that the layer reaches deeper than the direct children.
  EXPECT_EQ(root->child(1)->child(0)->layer(), platform::layerFromName("UI"));
  frames(1);
  // Of keep, x, keep, y only the two objects with the given name survive. They are counted after a
  // frame because the removal is not immediate.
  ASSERT_EQ(root->childCount(), 2u);
  EXPECT_EQ(root->child(0)->name(), "keep");
  EXPECT_NE(luaError("Shell.Util.AddComponent(GameObject.Find('root'), 'NoSuch')").find("NoSuch"), std::string::npos);
  EXPECT_EQ(evalString("return Shell.Util.AddComponent(GameObject.Find('root'), 'LuaBehaviour').name"), "root");

  platform::GameObject* box = scene().createObject("box");
  box->addRectTransform();
  eval(
      "local b = GameObject.Find('box') Shell.UIHelper.SetAnchorTopRight(b) Shell.UIHelper.SetObjAnchoredPositionY(b, "
      "7) "
      "Shell.UIHelper.SetPivot(b:GetComponent('RectTransform'), Vector2.New(0, 1))");
  EXPECT_EQ(box->rectTransform()->anchorMin(), (platform::Vector2{1, 1}));
  // Only y was set, so x stays 0.
  EXPECT_EQ(box->rectTransform()->anchoredPosition(), (platform::Vector2{0, 7}));
  EXPECT_EQ(box->rectTransform()->pivot(), (platform::Vector2{0, 1}));
}

TEST_F(ScriptComponentsTest, AutoHeightRebuildsTheGridAndTakesItsPreferredHeight) {
  platform::GameObject* plain = scene().createObject("plain");
  plain->addRectTransform().setSizeDelta({300, 77});
  platform::GameObject* list = scene().createObject("list");
  list->addRectTransform().setSizeDelta({300, 10});
  list->addComponent<platform::GridLayoutGroup>();
  for (int i = 0; i < 5; ++i) scene().createObject("item", list)->addRectTransform();
  eval(
      "Shell.UIHelper.FindAndSetGridLayoutGroupCell(GameObject.Find('list'), Vector2.New(100, 50)) "
      "Shell.UIHelper.FindAndSetGridLayoutGroupPadding(GameObject.Find('list'), 0, 0, 10, 10) "
      "Shell.UIHelper.SetGridLayoutGroupAutoHeight(GameObject.Find('list')) "
      "Shell.UIHelper.SetGridLayoutGroupAutoHeight(GameObject.Find('plain'))");
  // A width of 300 holds three cells of 100, so five items need two rows. The height is the top
  // padding, two cells of 50 and the bottom padding: 120.
  EXPECT_FLOAT_EQ(list->rectTransform()->rect().height, 10 + 2 * 50 + 10);  // 3 columns, 2 rows
  EXPECT_FLOAT_EQ(plain->rectTransform()->rect().height, 77);               // no grid: unchanged
  // Item 4 is the second in the second row. Its centre is at x = 100 + 50 and, as y points up from
  // the top edge, at y = -(10 + 50 + 25) = -85.
  EXPECT_EQ(list->child(4)->rectTransform()->anchoredPosition(), (platform::Vector2{150, -10 - 50 - 25}));
}

// Needs neither Lua nor a scene: the names are registered in a local factory, and a missing one is
// printed with the failure.
TEST(ShellComponents, TheStartUpCommandFindsTheScreensManagersAndComponentsByName) {
  platform::ComponentFactory factory;
  Shell::RegisterShellComponents(factory);
  for (const char* type : {"PanelManager",
                           "SoundManager",
                           "TimerManager",
                           "ObjectPoolManager",
                           "TweenManager",
                           "SingletonObjectManager",
                           "UIEventManager",
                           "LuaBehaviour",
                           "ResGCBehaviour",
                           "EventTriggerBehaviour",
                           "DragBehaviour",
                           "Toggle",
                           "Dropdown",
                           "InputField",
                           "ScrollRect",
                           "EventTrigger",
                           "VerticalLayoutGroup",
                           "GridLayoutGroup",
                           "ContentSizeFitter",
                           "AudioSource"})
    EXPECT_TRUE(factory.contains(type)) << type;
}

}  // namespace
