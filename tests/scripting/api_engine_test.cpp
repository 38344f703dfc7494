// The engine's classes as the scripts use them: names and access rules, weak handles to
// scene objects, component look-ups, preferences, time on the manual clock, UI events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lua_test_support.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_components.h"
#include "scripting/api/bind_engine.h"

namespace {

using ::testing::HasSubstr;

class ApiEngineTest : public lua_test::LuaTest {
 protected:
  // The component types go into the global factory, where AddComponent finds them by name; the
  // engine classes go into this test's own Lua state, which the base class has already made.
  ApiEngineTest() {
    platform::registerUiComponents(platform::ComponentFactory::global());
    Shell::BindEngineApi(lua->binder());
  }
  // The result must be a real boolean: nil or a number is recorded as a failure instead of being
  // judged by Lua's truth rules. The test carries on after that with false.
  bool evalBool(const std::string& chunk) {
    Shell::ScriptValue v = eval(chunk);
    if (auto* b = std::get_if<bool>(&v)) return *b;
    ADD_FAILURE() << "not a boolean result of: " << chunk;
    return false;
  }
  // Lua integers and floats arrive as different alternatives of the result, so both are accepted
  // and widened to double. Any other type is recorded as a failure and answers 0.
  double evalNumber(const std::string& chunk) {
    Shell::ScriptValue v = eval(chunk);
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    ADD_FAILURE() << "not a number result of: " << chunk;
    return 0;
  }
};

TEST_F(ApiEngineTest, ReadOnlyMembersRefuseAssignment) {
  // go is a Lua global, so the separate chunks below can reach it.
  eval("go = GameObject.New('probe')");
  // The cases cover properties of an object, static properties and a method; an unknown name gets
  // a message of its own, not the read-only one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"go.activeSelf = false", "activeSelf is read-only"},
      {"go.transform = nil", "transform is read-only"},
      {"Time.frameCount = 3", "Time.frameCount is read-only"},
      {"Application.persistentDataPath = 'x'", "persistentDataPath is read-only"},
      {"Screen.width = 5", "Screen.width is read-only"},
      {"go.SetActive = 1", "SetActive is read-only"},
      {"go.nonsense = 1", "has no member 'nonsense'"},
  };
  for (const auto& [chunk, expected] : cases) EXPECT_THAT(luaError(chunk), HasSubstr(expected)) << chunk;
  // What can be written is written through.
  eval("go.name = 'renamed'; go.tag = 'Player'; Time.timeScale = 0.5; Screen.sleepTimeout = -1");
  // ASSERT stops the test here, since the next line dereferences the result.
  ASSERT_NE(scene().find("renamed"), nullptr);
  EXPECT_EQ(scene().find("renamed")->tag(), "Player");
  EXPECT_DOUBLE_EQ(engine().time().timeScale, 0.5);
  EXPECT_EQ(engine().screenSettings().sleepTimeout, -1);
  // A bad value is refused with an error rather than clamped, and the message allows 0.
  EXPECT_THAT(luaError("Time.timeScale = -1"), HasSubstr("0 or more"));
}

TEST_F(ApiEngineTest, DestroyedObjectsReadAsDestroyed) {
  // The child hangs under go, so destroying go must also take the child, its transform and its
  // Text. The globals keep all four handles for the chunks below.
  eval(R"(
    go = GameObject.New('doomed')
    child = GameObject.New('kid')
    child.transform:SetParent(go.transform)
    tr = child.transform
    text = child:AddComponent('Text')
    GameObject.Destroy(go)
  )");
  // Destruction waits for the end of the frame, as in the engine.
  EXPECT_FALSE(evalBool("return LuaBinding.IsNull(go)"));
  frames(1);
  for (const char* name : {"go", "child", "tr", "text"}) {
    EXPECT_TRUE(evalBool(std::string("return LuaBinding.IsNull(") + name + ")")) << name;
  }
  // Using a dead handle raises an error, while IsNull can be asked without one. A look-up by name
  // answers plain nil.
  EXPECT_THAT(luaError("return go.name"), HasSubstr("destroyed"));
  EXPECT_THAT(luaError("return text.text"), HasSubstr("destroyed"));
  EXPECT_THAT(luaError("return tr.position"), HasSubstr("destroyed"));
  EXPECT_TRUE(evalBool("return GameObject.Find('doomed') == nil"));
}

TEST_F(ApiEngineTest, HierarchyThroughTransforms) {
  eval(R"(
    root = GameObject.New('Root')
    for i = 1, 3 do GameObject.New('c' .. i).transform:SetParent(root.transform) end
    root.transform:Find('c2').localPosition = Vector3.New(1, 2, 3)
    root.transform.position = Vector3(10, 0, 0)
  )");
  EXPECT_EQ(evalNumber("return root.transform.childCount"), 3);
  // Child indices start at 0, unlike Lua lists, so index 2 is the third child and index 3 is
  // already outside.
  EXPECT_EQ(evalString("return root.transform:GetChild(2).name"), "c3");
  // The two sides come from separate look-ups, so equality must compare the object behind the
  // handle.
  EXPECT_TRUE(evalBool("return root.transform:GetChild(0).parent == root.transform"));
  EXPECT_TRUE(evalBool("return root.transform:GetChild(0).gameObject == GameObject.Find('c1')"));
  // The root was moved after c2 got its local position, and the world position follows: (10, 0, 0)
  // plus (1, 2, 3) is (11, 2, 3), whose sum is 16.
  EXPECT_EQ(evalNumber("local p = GameObject.Find('Root/c2').transform.position return p.x + p.y + p.z"), 16);
  EXPECT_THAT(luaError("root.transform:GetChild(3)"), HasSubstr("outside 0..2 of 'Root'"));
  EXPECT_TRUE(evalBool("return root.transform:Find('missing') == nil"));
}

TEST_F(ApiEngineTest, ComponentsByNameAndClass) {
  eval(R"(
    go = GameObject.New('Label')
    added = go:AddComponent('Text')
    added.text = 'hello'
  )");
  // Reading the component on the C++ side shows that the script's assignment reached the real
  // object and not just the Lua handle.
  auto* text = scene().find("Label")->getComponent<platform::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "hello");
  // The same object whichever way it is asked for, including through a base class.
  EXPECT_TRUE(evalBool("return go:GetComponent('Text') == added and go:GetComponent(Text) == added"));
  EXPECT_TRUE(evalBool("return go:GetComponent('Component') == added"));
  // Asking for an absent component answers nil, but adding an unknown type or asking with a number
  // raises an error.
  EXPECT_TRUE(evalBool("return go:GetComponent('Image') == nil"));
  EXPECT_TRUE(evalBool("return go:GetComponent('Transform') == go.transform"));
  EXPECT_TRUE(evalBool("return go:GetComponent('RectTransform').gameObject == go"));
  EXPECT_TRUE(evalBool("return added.gameObject == go and added.transform == go.transform"));
  EXPECT_EQ(evalNumber("return #go:GetComponents('Text')"), 1);
  EXPECT_THAT(luaError("go:AddComponent('NoSuchThing')"), HasSubstr("no component type 'NoSuchThing'"));
  EXPECT_THAT(luaError("go:GetComponent(42)"), HasSubstr("bad argument"));
}

TEST_F(ApiEngineTest, PlayerPrefsRoundTrip) {
  eval(R"(
    PlayerPrefs.SetString('Language', 'fr_FR')
    PlayerPrefs.SetInt('Music', 0)
    PlayerPrefs.SetFloat('Volume', 0.5)
    PlayerPrefs.Save()
  )");
  EXPECT_EQ(platform::prefs().getString("Language"), "fr_FR");
  // The default 7 differs from the stored 0, so this shows that a stored zero is not taken for a
  // missing key.
  EXPECT_EQ(platform::prefs().getInt("Music", 7), 0);
  EXPECT_EQ(evalString("return PlayerPrefs.GetString('Language')"), "fr_FR");
  EXPECT_DOUBLE_EQ(evalNumber("return PlayerPrefs.GetFloat('Volume')"), 0.5);
  // Missing keys and keys of another type answer the default.
  EXPECT_EQ(evalNumber("return PlayerPrefs.GetInt('Absent', 3)"), 3);
  EXPECT_EQ(evalNumber("return PlayerPrefs.GetInt('Language', 9)"), 9);
  EXPECT_EQ(evalString("return PlayerPrefs.GetString('Absent')"), "");
  EXPECT_TRUE(evalBool(
      "PlayerPrefs.DeleteKey('Music') return not PlayerPrefs.HasKey('Music') and PlayerPrefs.HasKey('Language')"));
}

TEST_F(ApiEngineTest, TimeFollowsTheManualClock) {
  frames(4);  // 0.25 s a frame
  EXPECT_EQ(evalNumber("return Time.frameCount"), 4);
  EXPECT_DOUBLE_EQ(evalNumber("return Time.deltaTime"), 0.25);
  eval("Time.timeScale = 2");
  frames(2);
  // At scale 2 a frame of 0.25 s counts as 0.5 s in deltaTime, while the unscaled value stays at
  // 0.25.
  EXPECT_DOUBLE_EQ(evalNumber("return Time.unscaledDeltaTime"), 0.25);
  EXPECT_DOUBLE_EQ(evalNumber("return Time.deltaTime"), 0.5);
  EXPECT_DOUBLE_EQ(evalNumber("return Time.time"), engine().time().time);
}

TEST_F(ApiEngineTest, ButtonAndSliderEventsCallScripts) {
  // The order in the chunk matters: maxValue is raised first so that 4 lies in the range, and the
  // listener is added before the assignment that fires it.
  eval(R"(
    clicks = 0
    go = GameObject.New('Btn')
    btn = go:AddComponent('Button')
    id = btn.onClick:AddListener(function() clicks = clicks + 1 end)
    slider = GameObject.New('S'):AddComponent('Slider')
    slider.maxValue = 10
    slider.onValueChanged:AddListener(function(v) seen = v end)
    slider.value = 4
  )");
  platform::ui::clickButton(scene(), "Btn");
  EXPECT_EQ(evalNumber("return clicks"), 1);
  EXPECT_EQ(evalNumber("return seen"), 4);
  // The id returned by AddListener is what removes the listener again.
  eval("btn.onClick:RemoveListener(id) btn.interactable = false");
  // With the button no longer interactable, the click helper throws instead of passing over the
  // click in silence.
  EXPECT_THROW(platform::ui::clickButton(scene(), "Btn"), std::runtime_error);
  EXPECT_EQ(evalNumber("return btn.onClick.listenerCount"), 0);
}

TEST_F(ApiEngineTest, DebugLinesGoThroughTheShellLog) {
  eval("Debug.Log('plain') Debug.LogWarning(12) Debug.LogError(nil)");
  // Lines are matched by part, so whatever the log puts around the text does not matter.
  auto has = [](const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(logLines(platform::LogLevel::Log), "plain"));
  EXPECT_TRUE(has(logLines(platform::LogLevel::Warning), "12"));
  // A nil argument is logged as the text "Null" and raises no error.
  EXPECT_TRUE(has(logLines(platform::LogLevel::Error), "Null"));
}

TEST_F(ApiEngineTest, DeviceFactsAndEnumerations) {
  EXPECT_EQ(evalString("return Application.persistentDataPath"), folder() + "/data");
  EXPECT_TRUE(evalBool("return Application.platform == RuntimePlatform.LinuxPlayer"));
  EXPECT_TRUE(evalBool("return SystemLanguage.Unknown == 42 and TextAnchor.MiddleCenter == 4"));
  EXPECT_EQ(evalNumber("return Screen.width"), engine().screenWidth());
  eval("Application.Quit()");
  // Quit leaves a request that the engine reports; the test process goes on running.
  EXPECT_TRUE(engine().quitRequested());
}

}  // namespace
