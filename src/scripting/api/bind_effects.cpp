/*
 * Exposes EffectManager to Lua. Each method that creates an effect takes a script function and a
 * table, wraps the function with scriptCallback and passes the table along beside it. When the
 * manager runs the callback, the wrapper gives the instances and the table to the Lua function.
 */
#include "scripting/api/bind_effects.h"

#include <memory>
#include <string>
#include <vector>

#include "battle/effect_manager.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_function_ref.h"

namespace Shell {

namespace {

using platform::GameObject;
using Fn = std::shared_ptr<Lua::LuaFunctionRef>;
using Table = std::shared_ptr<Lua::LuaTableRef>;

// luaFun(instances, luat), or luaFun(instances) without a table.
EffectManager::Callback scriptCallback(Fn fn) {
  // A nil function gives an empty callback, so a wrapper that exists always has a function to
  // call.
  if (!fn) return {};
  // The lambda holds fn by value and so shares its ownership: the Lua function stays alive for as
  // long as the callback is kept, even after the script's own call has returned.
  return [fn](const std::vector<GameObject*>& instances, const std::shared_ptr<ScriptRef>& luat) {
    // The table arrives as the general ScriptRef and the cast recovers its Lua type. A null
    // reference, or one of another kind, fails the cast and takes the branch without a table.
    if (auto table = std::dynamic_pointer_cast<Lua::LuaTableRef>(luat)) {
      Lua::callLua<void>(*fn, instances, table);
    } else {
      Lua::callLua<void>(*fn, instances);
    }
  };
}

// Lets a nil parent pass through as a null object instead of dereferencing it.
GameObject* objectOf(platform::Transform* t) { return t ? &t->gameObject() : nullptr; }

}  // namespace

void BindEffectsApi(Lua::LuaBinder& bind) {
  using E = EffectManager;
  // CreateUIEffect accepts its parent as a GameObject or as a Transform, and both forms end in the
  // same manager call. Of the creating methods, only CreateEffectWithTypeFromPool returns a result
  // to the script.
  bind.class_<E, Manager>("Shell", "EffectManager")
      .method("CreateEffectWithType",
              [](E& e, std::string poolType, std::string abName, std::string assetName, Fn f, Table t, int count) {
                e.CreateEffectWithType(poolType, abName, assetName, scriptCallback(f), t, count);
              })
      .method("CreateEffectWithTypeFromPool",
              [](E& e, std::string poolType, std::string poolName, std::string assetName, Fn f, Table t, int count) {
                return e.CreateEffectWithTypeFromPool(poolType, poolName, assetName, scriptCallback(f), t, count);
              })
      .method("CreateEffect", [](E& e, std::string abName, std::string assetName, Fn f, Table t,
                                 int count) { e.CreateEffect(abName, assetName, scriptCallback(f), t, count); })
      .method("CreateUIEffect", [](E& e, std::string name, GameObject* parent, Fn f, Table t,
                                   int count) { e.CreateUIEffect(name, parent, scriptCallback(f), t, count); })
      .method("CreateUIEffect",
              [](E& e, std::string name, platform::Transform* parent, Fn f, Table t, int count) {
                e.CreateUIEffect(name, objectOf(parent), scriptCallback(f), t, count);
              })
      .method("SetParticleSystemSortLayer", &E::SetParticleSystemSortLayer)
      .method("ResetSpeed", &E::ResetSpeed)
      .method("ResetSize", &E::ResetSize)
      .method("DisposeEffect", &E::DisposeEffect);
}

}  // namespace Shell
