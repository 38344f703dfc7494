// LuaBehaviour: the script component of a script-driven panel.
//
// The panel's script table is the global table named like the panel's scene object: a
// click calls <name>.OnClick, Destroy() calls <name>.Destroy, and destruction calls
// <name>.OnDestroy after giving the panel's bundle reference back (abName). A function the
// table lacks is simply not called. At creation the texts under the panel get the current
// language's fonts (Util::RefreshTextFont). The UI registrations are forwarded to the UI
// event bridge.
//
// fonts: font-set name ("en", "ar", ...) -> text style name ("Bold", "Regular") -> font.
// The game manager fills it from the "FontSet" template (GameManager::LoadFontSet). The
// headless engine's text names its font, so a font is named by the "font" property of the
// style's Text component in the template. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boot/view.h"
#include "platform/ui/handle.h"
#include "platform/ui/text.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
class GameObject;
class Button;
class EventTrigger;
}  // namespace platform

namespace Shell {

namespace Lua {
class LuaFunctionRef;
class LuaTableRef;
}  // namespace Lua

class UIEventManager;

// A scene object as a script value (held weakly, like every scene object in Lua).
ScriptValue SceneObjectValue(platform::GameObject* go);

class LuaBehaviour : public View {
 public:
  using Font = std::string;
  using Fn = std::shared_ptr<Lua::LuaFunctionRef>;
  using Table = std::shared_ptr<Lua::LuaTableRef>;
  static inline std::map<std::string, std::map<std::string, Font>> fonts;

  static void Register(platform::ComponentFactory& factory);

  std::string abName;
  int param1 = 0, param2 = 0, param3 = 0, param4 = 0;

  void Destroy();
  void OnClick();
  void OnClickEvent(platform::GameObject* go);
  void BindLangText(platform::Text* txt, const std::string& lang_id);
  // The key bound to a text control, or "" (for tests).
  std::string LangKeyOf(const platform::Text* txt) const;
  void ClearClick() {}

  // Forwarded unchanged to the UI event bridge (nothing when there is none).
  void AddClick(platform::GameObject* go, const Fn& luafunc);
  void AddClick2(platform::GameObject* go, const Fn& luafunc, const Table& luat);
  void AddEventListener(platform::Component* ui, const Fn& luafunc, const Table& table);
  void AddInputListener(platform::Component* ui, const Fn& luafunc);
  void RemoveClick(platform::GameObject* go);
  void RemoveEventListener(platform::Component* ui);
  void RemoveEventListener(platform::Component* ui, const Fn& luafunc);
  bool HasEventListener(platform::Component* ui);
  bool HasEventListener(platform::Component* ui, const Fn& luafunc);
  void AddEventTriggerListener(platform::EventTrigger* trigger, int eventID, const Fn& luaf);
  void RemoveEventTriggerListener(platform::EventTrigger* trigger, int eventID);

  std::shared_ptr<Component> clone() const override;

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  Shell::UIEventManager* Events();
  void Call(const std::string& func, const std::vector<ScriptValue>& args = {});
  struct LangText {
    platform::Handle<platform::Text> text;
    std::string key;
  };
  std::map<const platform::Text*, LangText> LangTexts;
};

}  // namespace Shell
