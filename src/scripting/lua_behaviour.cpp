/*
 * Connects a scene object to script code in both directions. Outgoing calls go through Call, which
 * uses the object's current name to pick the script table. Registrations coming in go through
 * Events, which finds the UI event bridge anew each time, so they do nothing while there is none.
 * The only state built up here is LangTexts, written by BindLangText and read by LangKeyOf.
 */
#include "scripting/lua_behaviour.h"

#include "assets/resource_manager.h"
#include "boot/app_const.h"
#include "boot/facade.h"
#include "boot/lang_manager.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "scripting/script_calls.h"
#include "scripting/ui_event_manager.h"
#include "scripting/ui_helper.h"

namespace Shell {

ScriptValue SceneObjectValue(platform::GameObject* go) {
  // The cast to the ScriptRef base selects that alternative of ScriptValue by exact type. A null
  // object still gives a non-null reference, one that wraps an empty weak pointer.
  return std::shared_ptr<ScriptRef>(
      std::make_shared<ScriptSceneObject>(go ? go->weak() : std::weak_ptr<platform::GameObject>()));
}

void LuaBehaviour::Register(platform::ComponentFactory& factory) { factory.add<LuaBehaviour>("LuaBehaviour"); }

// LangTexts is not copied: its keys are the source panel's own controls, so LangKeyOf returns ""
// on the copy until texts are bound there.
std::shared_ptr<platform::Component> LuaBehaviour::clone() const {
  auto copy = std::make_shared<LuaBehaviour>();
  copy->abName = abName;
  copy->param1 = param1;
  copy->param2 = param2;
  copy->param3 = param3;
  copy->param4 = param4;
  copy->setEnabled(enabled());
  return copy;
}

void LuaBehaviour::awake() { Util::RefreshTextFont(gameObject()); }

void LuaBehaviour::Call(const std::string& func, const std::vector<ScriptValue>& args) {
  // The name is read at each call, so renaming the object redirects later calls: named "Shop",
  // OnClick reaches Shop.OnClick.
  if (gameObject()) Util::CallMethod(gameObject()->name(), func, args);
}

void LuaBehaviour::Destroy() { Call("Destroy"); }
void LuaBehaviour::OnClick() { Call("OnClick"); }
void LuaBehaviour::OnClickEvent(platform::GameObject* go) { Call("OnClick", {SceneObjectValue(go)}); }

void LuaBehaviour::BindLangText(platform::Text* txt, const std::string& lang_id) {
  if (!txt) return;
  const std::string text = LangManager::getLang(lang_id);
  // With no text for the key, the control and any earlier binding stay as they were: bound to "a",
  // then to an unknown "b", LangKeyOf still gives "a".
  if (text.empty()) return;
  txt->setText(text);
  LangTexts[txt] = {platform::Handle<platform::Text>(txt), lang_id};
}

std::string LuaBehaviour::LangKeyOf(const platform::Text* txt) const {
  auto it = LangTexts.find(txt);
  // The map key is a bare address, so an entry counts only while its handle still yields that same
  // control.
  return it != LangTexts.end() && it->second.text.get() == txt ? it->second.key : std::string();
}

void LuaBehaviour::onDestroy() {
  if (!abName.empty()) {
    if (ResourceManager* res = ResManager()) res->UnloadAssetBundle(abName, false);
  }
  // Call needs gameObject(), so the script is told before the base class teardown runs.
  Call("OnDestroy");
  View::onDestroy();
}

UIEventManager* LuaBehaviour::Events() {
  return facade() ? facade()->GetManager<UIEventManager>(ManagerName::UIEvent) : nullptr;
}

void LuaBehaviour::AddClick(platform::GameObject* go, const Fn& f) {
  if (auto* e = Events()) e->AddClick(go, f);
}
void LuaBehaviour::AddClick2(platform::GameObject* go, const Fn& f, const Table& t) {
  if (auto* e = Events()) e->AddClick2(go, f, t);
}
void LuaBehaviour::AddEventListener(platform::Component* ui, const Fn& f, const Table& t) {
  if (auto* e = Events()) e->AddEventListener(ui, f, t);
}
void LuaBehaviour::AddInputListener(platform::Component* ui, const Fn& f) {
  if (auto* e = Events()) e->AddInputListener(ui, f);
}
void LuaBehaviour::RemoveClick(platform::GameObject* go) {
  if (auto* e = Events()) e->RemoveClick(go);
}
void LuaBehaviour::RemoveEventListener(platform::Component* ui) {
  if (auto* e = Events()) e->RemoveEventListener(ui);
}
void LuaBehaviour::RemoveEventListener(platform::Component* ui, const Fn& f) {
  if (auto* e = Events()) e->RemoveEventListener(ui, f);
}
bool LuaBehaviour::HasEventListener(platform::Component* ui) {
  auto* e = Events();
  // Without a bridge the answer is false, the same as for no listener.
  return e && e->HasEventListener(ui);
}
bool LuaBehaviour::HasEventListener(platform::Component* ui, const Fn& f) {
  auto* e = Events();
  return e && e->HasEventListener(ui, f);
}
void LuaBehaviour::AddEventTriggerListener(platform::EventTrigger* trigger, int eventID, const Fn& f) {
  if (auto* e = Events()) e->AddEventTriggerListener(trigger, eventID, f);
}
void LuaBehaviour::RemoveEventTriggerListener(platform::EventTrigger* trigger, int eventID) {
  if (auto* e = Events()) e->RemoveEventTriggerListener(trigger, eventID);
}

}  // namespace Shell
