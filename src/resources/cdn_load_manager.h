// On-demand CDN loading: the scripts fetch sets of resource files into the data folder while
// the game runs.
//
// A CdnLoadManager (a component the scripts attach) keeps the requests in progress. Each
// request (CdnLoadTaskList) runs at most three transfers at a time, reports its progress to
// the scripts every frame and calls their completion callback once, when every file has
// ended or 60 seconds after it was made, whatever the files' fate: the scripts find out by
// checking or loading a file. There are no retries and no host switching; the URLs are fixed
// when a file is added.
//
// Where the server list knows a file, a body whose size or MD5 differs from its entry is not
// written (the entry's md5 counts as a digest only when it is 32 hexadecimal digits; other
// version tags are not checked). Every file is written beside its target and renamed over it,
// so an older copy survives a failed write, and a name that would leave the data folder is
// refused when the request is made. The local resource list is not changed.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/web_request.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

class CdnLoadManager;
class CdnLoadTaskList;

// One file of a request.
class CdnLoadTask {
 public:
  CdnLoadTask(std::string resName, CdnLoadTaskList* taskList);

  std::string resName;
  // AppConst::WebUrl + "StreamingAssets/" + name (+ "?v=" + the server list's md5).
  std::string webUrl;
  // Util::DataPath() + name.
  std::string localUrl;
  std::shared_ptr<platform::WebRequest> request;
  CdnLoadTaskList* taskList = nullptr;
  float startTime = 0;
  bool isComplete = false;

  // Logs webUrl, notes the start time and starts the GET.
  void Start();
  // One frame: nothing while the transfer runs; once it ended, saves a good body and reports
  // the end to the owner.
  void Update();
  // Writes the received bytes (after the size and digest check); failures are logged.
  void SaveFile();
  // Logs resName + "_LoadComplete", leaves the owner's running list, marks the file complete.
  void LoadComplete();
  // The transfer's progress; 1 once complete, 0 without a transfer.
  float GetProgress() const;
  // Releases the transfer (aborting it when it still runs).
  void Dispose();
};

class CdnLoadTaskList {
 public:
  static constexpr std::size_t kMaxRunning = 3;
  static constexpr float kTimeLimitSeconds = 60;

  CdnLoadTaskList(std::shared_ptr<ScriptFunction> luaComplete, std::shared_ptr<ScriptFunction> luaProgress,
                  CdnLoadManager* manager);
  ~CdnLoadTaskList();

  std::shared_ptr<ScriptFunction> luaComplete;
  std::shared_ptr<ScriptFunction> luaProgress;
  // The owner, or null once it was destroyed.
  CdnLoadManager* manager() const;
  bool isComplete = false;
  float startTime = 0;
  std::vector<std::shared_ptr<CdnLoadTask>> waitTasks;
  std::vector<std::shared_ptr<CdnLoadTask>> runTasks;
  std::vector<std::shared_ptr<CdnLoadTask>> allTasks;
  float totalProgress = 0;
  float progress = 0;

  void AddTask(std::shared_ptr<CdnLoadTask> task);
  // Starts waiting files, first waiting first, while fewer than three run.
  void Check();
  // One frame (see the file comment).
  void Update();
  void updateProgress();
  // Calls luaComplete when set (a script error is logged).
  void DoComplete();
  void Finish(CdnLoadTask* task);
  // Releases every transfer, forgets the callbacks and lists, and leaves the manager.
  void Dispose();

 private:
  std::weak_ptr<platform::Component> manager_;
};

class CdnLoadManager : public platform::Component {
 public:
  static void Register(platform::ComponentFactory& factory);

  std::vector<std::shared_ptr<CdnLoadTaskList>> taskLists;

  std::shared_ptr<CdnLoadTaskList> Load(const std::string& resName, std::shared_ptr<ScriptFunction> loadComplete,
                                        std::shared_ptr<ScriptFunction> loadProgress);
  // A name given twice is added once, where it first appears; a name that would leave the
  // data folder is refused with an error line.
  std::shared_ptr<CdnLoadTaskList> Load(const std::vector<std::string>& resNames,
                                        std::shared_ptr<ScriptFunction> loadComplete,
                                        std::shared_ptr<ScriptFunction> loadProgress);
  // Its callbacks never run afterwards.
  void RemoveTask(const std::shared_ptr<CdnLoadTaskList>& taskList) { RemoveTask(taskList.get()); }
  void RemoveTask(const CdnLoadTaskList* taskList);

 protected:
  void update() override;
  void onDestroy() override;
};

}  // namespace Shell
