#include "scripting/pointer_behaviours.h"

#include <cmath>
#include <exception>

#include <luajit-2.1/lua.hpp>

#include "assets/panel_manager.h"
#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_function_ref.h"
#include "scripting/lua/lua_stack.h"
#include "scripting/lua_behaviour.h"
#include "scripting/ui_helper.h"

namespace Shell {

using platform::GameObject;
using platform::PointerEventType;

namespace {

template <class F>
void guardedBehaviourCall(const char* what, F&& call) {
  try {
    call();
  } catch (const Lua::LuaError& e) {
    Util::LogError(std::string(what) + " failed: " + e.message() + (e.traceback().empty() ? "" : "\n" + e.traceback()));
  } catch (const std::exception& e) {
    Util::LogError(std::string(what) + " failed: " + e.what());
  }
}

std::string number(float v) {
  std::string s = std::to_string(v);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace

// ---- EventTriggerBehaviour ----

void EventTriggerBehaviour::Register(platform::ComponentFactory& factory) {
  factory.add<EventTriggerBehaviour>("EventTriggerBehaviour");
}

platform::EventTrigger* EventTriggerBehaviour::Trigger() {
  if (auto* t = trigger_.get()) return t;
  if (!gameObject()) return nullptr;
  auto* t = gameObject()->getComponent<platform::EventTrigger>();
  if (!t) t = gameObject()->addComponent<platform::EventTrigger>();
  trigger_.reset(t);
  return t;
}

void EventTriggerBehaviour::awake() { Trigger(); }

void EventTriggerBehaviour::AddEventTriggerHandler(int eventID, const Fn& luaf) {
  if (handlers_.count(eventID)) RemoveEventTriggerHandler(eventID);
  platform::EventTrigger* trigger = Trigger();
  if (!trigger) return;
  auto entry = trigger->addEntry(static_cast<PointerEventType>(eventID));
  std::weak_ptr<platform::Component> self = weak();
  entry->callback.addListener([this, self, eventID](platform::PointerEventData& data) {
    if (!self.expired()) OnEvent(eventID, data);
  });
  handlers_[eventID] = {entry, luaf};
}

void EventTriggerBehaviour::RemoveEventTriggerHandler(int eventID) {
  auto it = handlers_.find(eventID);
  if (it == handlers_.end()) return;
  it->second.entry->callback.removeAllListeners();
  if (auto* t = trigger_.get()) t->removeEntry(it->second.entry);
  handlers_.erase(it);  // releases the function
}

void EventTriggerBehaviour::OnEvent(int code, platform::PointerEventData& data) {
  if (code == static_cast<int>(PointerEventType::PointerDown)) {
    Util::Log("lastTriggerTime:" + number(lastTriggerTime_));
    const auto now = static_cast<float>(engine().time().time);
    if (now - lastTriggerTime_ < AppConst::clickInterval) return;
    lastTriggerTime_ = now;
  }
  auto it = handlers_.find(code);
  if (it == handlers_.end() || !it->second.luaf) return;
  const Fn luaf = it->second.luaf;
  const platform::PointerEventData copy = data;
  GameObject* go = gameObject();
  guardedBehaviourCall("EventTriggerBehaviour: a pointer handler", [&] { Lua::callLua<void>(*luaf, copy, go); });
}

void EventTriggerBehaviour::onDestroy() {
  while (!handlers_.empty()) RemoveEventTriggerHandler(handlers_.begin()->first);
  if (auto* t = trigger_.get()) t->triggers().clear();
}

// ---- DragBehaviour ----

void DragBehaviour::Register(platform::ComponentFactory& factory) { factory.add<DragBehaviour>("DragBehaviour"); }

bool DragBehaviour::handlesPointerEvent(PointerEventType type) const {
  return type == PointerEventType::PointerDown || type == PointerEventType::BeginDrag ||
         type == PointerEventType::Drag || type == PointerEventType::EndDrag;
}

GameObject* DragBehaviour::Par() {
  if (GameObject* p = par_.get()) return p;
  const std::string layer = platform::layerToName(gameObject()->layer());
  if (layer == "UI") {
    if (PanelManager* panels = PanelManager::Instance()) par_.reset(panels->Parent());
  } else if (layer == "Forward") {
    Util::LogWarning("DragBehaviour: the battle's forward layer is not available here");
  }
  return par_.get();
}

void DragBehaviour::CallTable(const Table& table, const char* func, const Table& second) {
  if (!table || !table->alive()) return;
  lua_State* L = table->life()->current();
  table->push(L);
  lua_getfield(L, -1, func);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 2);
    return;
  }
  auto fn = Lua::LuaFunctionRef::fromStack(L, -1);
  lua_pop(L, 2);
  guardedBehaviourCall((std::string("DragBehaviour: ") + func).c_str(), [&] {
    if (second)
      Lua::callLua<void>(*fn, table, second);
    else
      Lua::callLua<void>(*fn, table);
  });
}

void DragBehaviour::onPointerEvent(PointerEventType type, platform::PointerEventData& data) {
  if (isOpen == 0) return;
  const platform::Engine& e = engine();
  const int W = e.screenWidth(), H = e.screenHeight();
  const float px = data.position.x, py = data.position.y;
  const float x = (px - static_cast<float>(W / 2)) * static_cast<float>(AppConst::GAME_WIDTH) / static_cast<float>(W);
  const float y = (py - static_cast<float>(H / 2)) * static_cast<float>(AppConst::GAME_HEIGHT) / static_cast<float>(H);
  switch (type) {
    case PointerEventType::PointerDown:
      Util::Log("OnPointerDown................" + number(x - 57) + "_" + number(y + 57) + "_" + std::to_string(W) +
                "_" + std::to_string(H) + "_" + number(px) + "_" + number(py));
      return;
    case PointerEventType::BeginDrag:
      return;
    case PointerEventType::Drag: {
      GameObject* par = Par();
      GameObject* copy = copy_.get();
      if (!copy) {
        copy = gameObject()->scene().instantiate(*gameObject(), par);
        Util::SetChildLayer(copy, gameObject()->layer());
        if (auto* rt = copy->rectTransform()) {
          rt->setAnchorMin({0.5f, 0.5f});
          rt->setAnchorMax({0.5f, 0.5f});
        }
        copy_.reset(copy);
      }
      copy->transform().setLocalScale(platform::Vector3::one());
      if (auto* rt = copy->rectTransform()) {
        const platform::Vector2 size = rt->rect().size();
        rt->setAnchoredPosition3D({x - size.x / 2, y + size.y / 2, 10});
      }
      CallTable(luat, "StartDrag", nullptr);
      return;
    }
    case PointerEventType::EndDrag: {
      if (GameObject* copy = copy_.get()) copy->scene().destroy(copy);
      copy_.reset();
      GameObject* par = Par();
      if (!par) return;
      platform::Camera* camera = par->getComponentInChildren<platform::Camera>(true);
      if (!camera && par->parent()) camera = par->parent()->getComponentInChildren<platform::Camera>(true);
      if (!camera) return;
      for (DragBehaviour* other : par->getComponentsInChildren<DragBehaviour>(false)) {
        if (other == this || other->gameObject()->destroyPending()) continue;
        if (platform::EventSystem::rectangleContainsScreenPoint(*other->gameObject(), data.position)) {
          if (other->luat) CallTable(other->luat, "AcceptDrag", luat);
        } else {
          CallTable(luat, "EndDrag", nullptr);
        }
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace Shell
