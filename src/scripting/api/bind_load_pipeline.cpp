/*
 * Gives Lua code the load pipeline: units, tasks, and the static manager that keeps both. Member
 * pointers are registered directly where they fit, and adapters cover the rest: byte buffers
 * changed in place, error callbacks of another type, and maps that Lua has to read as tables. A
 * map is copied from the manager into a PipelineTable, and the Stack specialisation turns that
 * copy into a Lua table, pushing each value through the Stack of its own type.
 */
#include "scripting/api/bind_load_pipeline.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/load_manager.h"
#include "assets/load_task.h"
#include "assets/load_unit.h"
#include "assets/util_bundles.h"
#include "platform/asset_bundle.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"

namespace Shell::ScriptApi {

// A registry map as the scripts read it: a table keyed by full name.
template <class V>
struct PipelineTable {
  // Holds a copy of the registry map, taken when the property is read. The copied shared pointers
  // keep the tasks or units alive while the Lua table is filled.
  std::map<std::string, V> entries;
};

}  // namespace Shell::ScriptApi

namespace Shell::Lua {

// V can be any type whose own Stack has a push; here it is a shared pointer to a task or a unit.
// The specialisation must stand before BindLoadPipeline, because a template may not be specialised
// after its first implicit use.
template <class V>
struct Stack<ScriptApi::PipelineTable<V>> {
  static constexpr bool kValue = true;
  static int match(lua_State*, int) { return 0; }  // results only
  static int push(lua_State* L, const ScriptApi::PipelineTable<V>& v) {
    // The second size is for the hash part. The entry count is known, so Lua can reserve the room
    // at once: two tasks give lua_createtable(L, 0, 2).
    lua_createtable(L, 0, static_cast<int>(v.entries.size()));
    for (const auto& [key, value] : v.entries) {
      lua_pushlstring(L, key.data(), key.size());
      Stack<V>::push(L, value);
      // The stack now holds table, key and value at -3, -2 and -1. The call pops the key and the
      // value and leaves the table on top for the next round, so Stack<V>::push must leave exactly
      // one value.
      lua_rawset(L, -3);
    }
    return 1;
  }
  static std::string name(lua_State*) { return "table"; }
};

}  // namespace Shell::Lua

namespace Shell {

namespace {

using TaskPtr = std::shared_ptr<LoadTask>;
using UnitPtr = std::shared_ptr<LoadUnit>;

// Taking the bytes by value makes the in-place change fall on a local copy, which is then
// returned. Lua strings are immutable, so a script can only receive the result as a new string.
std::vector<std::uint8_t> Unscrambled(std::vector<std::uint8_t> bytes, bool forceDo) {
  LoadUnit::DoSthCrazy(bytes, forceDo);
  return bytes;
}

std::vector<std::uint8_t> NewUnscrambled(std::vector<std::uint8_t> bytes) {
  LoadUnit::NewDoSthCrazy(bytes);
  return bytes;
}

TaskPtr CreateTaskForLua(const std::string& name, std::function<void()> callback,
                         std::function<void(std::string)> errorCallback) {
  LoadTask::ErrorCallback onError;
  // An empty errorCallback leaves onError empty too. Wrapping it regardless would give the manager
  // a callback that looks set but throws std::bad_function_call when it is called.
  if (errorCallback) onError = [errorCallback](const std::string& e) { errorCallback(e); };
  return LoadManager::CreateTask(name, std::move(callback), std::move(onError));
}

}  // namespace

void BindLoadPipeline(Lua::LuaBinder& bind) {
  // LoadAsset is registered twice: without a type argument the asset is asked for as
  // AssetType::Object, otherwise the given type is passed on. key is a static member, so all units
  // share one value.
  bind.class_<LoadUnit>("", "LoadUnit")
      .constructor<std::string>()
      .staticField("key", &LoadUnit::key)
      .readonlyField("unitName", &LoadUnit::unitName)
      .readonlyField("isDone", &LoadUnit::isDone)
      .readonlyField("error", &LoadUnit::error)
      .field("useCount", &LoadUnit::useCount)
      .field("isForever", &LoadUnit::isForever)
      .readonlyField("isloadFromLocal", &LoadUnit::isloadFromLocal)
      .readonlyField("localPath", &LoadUnit::localPath)
      .property("m_AssetBundle", [](LoadUnit& u) { return u.m_AssetBundle; })
      .method("Update", &LoadUnit::Update)
      .method("GetAssetBundle", &LoadUnit::GetAssetBundle)
      .method("LoadPrefab", &LoadUnit::LoadPrefab)
      .method("LoadAsset",
              [](LoadUnit& u, const std::string& name) { return u.LoadAsset(name, platform::AssetType::Object); })
      .method("LoadAsset",
              [](LoadUnit& u, const std::string& name, platform::AssetType type) { return u.LoadAsset(name, type); })
      .method("LoadAssetByType", &LoadUnit::LoadAssetByType)
      .method("Dispose", &LoadUnit::Dispose)
      .method("AddRef", &LoadUnit::AddRef)
      .method("Recovery", &LoadUnit::Recovery)
      .method("InitAssetBundle", &LoadUnit::InitAssetBundle)
      .staticMethod("DoSthCrazy", &Unscrambled)
      .staticMethod("NewDoSthCrazy", &NewUnscrambled);

  // The units lambda returns by value, so the script gets a copy of the member and edits to it
  // leave the task's own units alone.
  bind.class_<LoadTask>("", "LoadTask")
      .property("units", [](LoadTask& t) { return t.units; })
      .readonlyField("taskName", &LoadTask::taskName)
      .readonlyField("isDone", &LoadTask::isDone)
      .readonlyField("error", &LoadTask::error)
      .field("useCount", &LoadTask::useCount)
      .field("DisposeTime", &LoadTask::DisposeTime)
      .method("AddRef", &LoadTask::AddRef)
      .method("AddCallback",
              [](LoadTask& t, std::function<void()> callback, std::function<void(std::string)> errorCallback) {
                LoadTask::ErrorCallback onError;
                // Same guard as in CreateTaskForLua, here for callbacks added to a task that
                // already exists.
                if (errorCallback) onError = [errorCallback](const std::string& e) { errorCallback(e); };
                t.AddCallback(std::move(callback), std::move(onError));
              })
      .method("Update", &LoadTask::Update)
      .method("Complete", &LoadTask::Complete)
      .method("Dispose", &LoadTask::Dispose);

  // The four collections are read through lambdas that return copies, so editing a table in a
  // script does not change the registry. The static fields are bound by address instead, so they
  // refer to the live variables.
  bind.class_<LoadManager>("", "LoadManager")
      .staticProperty("loadTaskDict", [] { return ScriptApi::PipelineTable<TaskPtr>{LoadManager::loadTaskDict}; })
      .staticProperty("loadTaskList", [] { return LoadManager::loadTaskList; })
      .staticProperty("WaitForUnLoads", [] { return LoadManager::WaitForUnLoads; })
      .staticProperty("unitDict", [] { return ScriptApi::PipelineTable<UnitPtr>{LoadManager::unitDict}; })
      .staticField("_lastResInfoTime", &LoadManager::_lastResInfoTime)
      .staticField("appendingToLocalResInfoList", &LoadManager::appendingToLocalResInfoList)
      .staticField("m_BaseDownloadingURL", &LoadManager::m_BaseDownloadingURL)
      .staticField("isInited", &LoadManager::isInited)
      .staticMethod("Init", &LoadManager::Init)
      .staticMethod("CreateTask", &CreateTaskForLua)
      .staticMethod("LoadAssetForLua", &LoadManager::LoadAssetForLua)
      .staticMethod("CreateUnit", &LoadManager::CreateUnit)
      .staticMethod("GetUnit", &LoadManager::GetUnit)
      .staticMethod("Update", &LoadManager::Update)
      .staticMethod("UnloadUnusedTask", &LoadManager::UnloadUnusedTask)
      .staticMethod("RemoveTask", &LoadManager::RemoveTask)
      .staticMethod("AddWaitForUnloadTask", &LoadManager::AddWaitForUnloadTask)
      .staticMethod("DisposeTaskInternal", &LoadManager::DisposeTaskInternal)
      .staticMethod("RemoveUnit", &LoadManager::RemoveUnit)
      .staticMethod("ShowAllUnit", &LoadManager::ShowAllUnit);

  bind.class_<ScriptApi::UtilClass>("Shell", "Util").staticMethod("GetEncryptAbBytes", &Util::GetEncryptAbBytes);
}

}  // namespace Shell
