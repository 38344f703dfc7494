/*
 * Exposes the CDN download manager, its task lists and their file records to Lua. A script either
 * calls Load on the manager with one or several names and two callbacks, or constructs a
 * CdnLoadTaskList itself and fills it through AddTask. Tasks and lists given back to a method come
 * in as shared pointers, so they stay alive at least for the length of the call.
 */
#include "scripting/api/bind_cdn.h"

#include <memory>
#include <string>
#include <vector>

#include "resources/cdn_load_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_paths.h"
#include "scripting/lua/lua_binder.h"

namespace Shell {

void BindCdnApi(Lua::LuaBinder& bind) {
  using Function = std::shared_ptr<ScriptFunction>;
  using TaskPtr = std::shared_ptr<CdnLoadTask>;
  using ListPtr = std::shared_ptr<CdnLoadTaskList>;

  bind.class_<CdnLoadTask>("Shell", "CdnLoadTask")
      .readonlyField("resName", &CdnLoadTask::resName)
      .readonlyField("webUrl", &CdnLoadTask::webUrl)
      .readonlyField("localUrl", &CdnLoadTask::localUrl)
      .readonlyField("startTime", &CdnLoadTask::startTime)
      .readonlyField("isComplete", &CdnLoadTask::isComplete)
      .method("GetProgress", &CdnLoadTask::GetProgress);

  // The flags, times, progress values and task containers are plain writable fields, so a script
  // can change the state that Check and Update work with; only manager is limited to a getter.
  // Finish takes the shared pointer from the script and passes on the bare one.
  bind.class_<CdnLoadTaskList>("Shell", "CdnLoadTaskList")
      .constructor<Function, Function, CdnLoadManager*>()
      .field("luaComplete", &CdnLoadTaskList::luaComplete)
      .field("luaProgress", &CdnLoadTaskList::luaProgress)
      .property("manager", [](CdnLoadTaskList& self) { return self.manager(); })
      .field("isComplete", &CdnLoadTaskList::isComplete)
      .field("startTime", &CdnLoadTaskList::startTime)
      .field("waitTasks", &CdnLoadTaskList::waitTasks)
      .field("runTasks", &CdnLoadTaskList::runTasks)
      .field("allTasks", &CdnLoadTaskList::allTasks)
      .field("totalProgress", &CdnLoadTaskList::totalProgress)
      .field("progress", &CdnLoadTaskList::progress)
      .method("AddTask", [](CdnLoadTaskList& self, TaskPtr task) { self.AddTask(std::move(task)); })
      // A name makes the file record, as Load does for each of its names (and refuses one
      // that would leave the data folder, answering false).
      .method("AddTask",
              [](CdnLoadTaskList& self, const std::string& resName) {
                // Only the check uses the trimmed name. The log line and the task receive resName
                // exactly as the script gave it.
                if (!Util::IsSafeResourceName(UpdateResInfo::Trim(resName))) {
                  Util::LogRefusedName(resName, "CdnLoadTaskList.AddTask");
                  return false;
                }
                // The task gets its list as a bare pointer while the list is handed the shared
                // pointer to the task, so this call creates no ownership cycle.
                self.AddTask(std::make_shared<CdnLoadTask>(resName, &self));
                return true;
              })
      .method("Check", &CdnLoadTaskList::Check)
      .method("Update", &CdnLoadTaskList::Update)
      .method("DoComplete", &CdnLoadTaskList::DoComplete)
      .method("updateProgress", &CdnLoadTaskList::updateProgress)
      .method("Finish", [](CdnLoadTaskList& self, TaskPtr task) { self.Finish(task.get()); });

  // The two Load overloads differ in their first argument, a string or an array of strings, and
  // both hand their callbacks on by move.
  bind.class_<CdnLoadManager, platform::Component>("Shell", "CdnLoadManager")
      .field("taskLists", &CdnLoadManager::taskLists)
      .method("Load", [](CdnLoadManager& self, const std::string& name, Function complete,
                         Function progress) { return self.Load(name, std::move(complete), std::move(progress)); })
      .method("Load", [](CdnLoadManager& self, const std::vector<std::string>& names, Function complete,
                         Function progress) { return self.Load(names, std::move(complete), std::move(progress)); })
      .method("RemoveTask", [](CdnLoadManager& self, ListPtr list) { self.RemoveTask(list); });
}

}  // namespace Shell
