// The custom UI widgets as the scripts reach them: made by name, found by name, driven
// through their members.
#include "lua_test_support.h"
#include "platform/object_desc.h"
#include "platform/ui/ui_components.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_widgets.h"
#include "widgets/mask_image.h"
#include "widgets/ui_widgets.h"

namespace {

// Runs Lua chunks against the widget bindings and checks the outcome from both sides: the C++
// component found through the scene, and the value a later chunk returns. The constructor
// registers the component types and binds both APIs before a test runs its first script. The
// chunks of a test share one Lua state, so variables set without local in one are still there for
// the next.
class ApiWidgetsTest : public lua_test::LuaTest {
 protected:
  ApiWidgetsTest() {
    // AddComponent in the scripts takes a type name, so the engine's components and the widgets go
    // into the global factory before a chunk can ask for them.
    platform::registerUiComponents(platform::ComponentFactory::global());
    Shell::RegisterWidgetComponents(platform::ComponentFactory::global());
    Shell::BindEngineApi(lua->binder());
    Shell::BindWidgetsApi(lua->binder());
  }
};

TEST_F(ApiWidgetsTest, ScriptsMakeFindAndDriveTheWidgets) {
  eval(R"(
    target = GameObject.New('Target')
    target:AddComponent('Image')
    holder = GameObject.New('Mask')
    mask = holder:AddComponent('MaskImage')
    mask.offsetX = 4
    mask:SetTarget(target:GetComponent('RectTransform'), true)
    elastic = target:AddComponent('ElasticButton')
    elastic:OnPointerDown()
    icon = target:AddComponent('CustomImage')
    icon.state = 'on'
  )");
  auto* mask = scene().find("Mask")->getComponent<Shell::MaskImage>();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->offsetX, 4);
  ASSERT_NE(mask->_target.get(), nullptr);
  // Called with true, SetTarget leaves the mask holding an object whose name is the original's
  // plus a suffix. The original is still in the scene as 'Target', as the next lookup shows.
  EXPECT_EQ(mask->_target->name(), "Target_MaskTarget");
  auto* elastic = scene().find("Target")->getComponent<Shell::ElasticButton>();
  ASSERT_NE(elastic, nullptr);
  EXPECT_EQ(elastic->clickPower, -25);
  EXPECT_EQ(testing_support::evalLuaString(*lua, "return icon.state"), "on");
  // Found by their own name and by their engine base.
  EXPECT_EQ(testing_support::evalLuaString(*lua, R"(
    local area = target:AddComponent('CustomButtonArea')
    return tostring(target:GetComponent('CustomButtonArea') == area) .. ' ' ..
           tostring(holder:GetComponent('MaskImage') == mask))"),
            "true true");
}

TEST_F(ApiWidgetsTest, TheColourTableReadsAsTheScriptsExpect) {
  EXPECT_EQ(testing_support::evalLuaString(*lua, "return Colors.GetColorStrByColorType(9)"), "<color=#8db73a>");
  // -1 gives the white tag rather than a Lua error.
  EXPECT_EQ(testing_support::evalLuaString(*lua, "return Colors.GetColorStrByColorType(-1)"), "<color=#ffffff>");
  EXPECT_EQ(testing_support::evalLuaString(
                *lua, "local c = Colors.GetColorByColorType(14) return tostring(c.a == 0 and c.r == 0)"),
            "true");
}

}  // namespace
