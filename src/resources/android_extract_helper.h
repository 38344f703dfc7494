// AndroidExtractHelper: the first-run copy of the packaged resources on Android, where they
// lie inside the application package and are read with the engine's web request.
//
// A component on its own "AndroidExtractHelper" object beside the game manager's. Made by StartExtracter, it
// queues one ExtractInfo per list line, leaving out names that contain a fragment of the build
// meta "jump_extract" (fragments split at "|"; an empty fragment leaves out everything). Up to
// 8 reads run at once, each streamed by the web client's I/O thread into a temporary file
// beside the target; the next read starts there as soon as one ends (RequestPump), and once a
// frame the main thread takes every finished read and renames it over its target. A read that
// fails is counted as finished and the file stays absent (the update downloads it). The loading screen
// shows Release_Tips with the whole percentage, as its status and its percentage text. When
// every file is done the data folder's "files.txt" is written with the entries of the files
// copied at the size their line gives, and in the next frame (the loading screen shows the
// full bar for one) GameManager::OnResourceExtracted runs. A full disk shows "Disk is full,Please Clear Disk" and stops
// the copy for good; other write failures leave the file absent. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/component.h"
#include "resources/extract_helper.h"
#include "resources/request_pump.h"
#include "resources/update_res_info.h"

namespace platform {
class WebRequest;
}

namespace Shell {

// One file to copy.
class ExtractInfo {
 public:
  // Util::AppContentPath() + name (a "jar:file://" URL).
  std::string infile;
  // Util::DataPath() + name.
  std::string outfile;
  // Where the read streams to before it replaces outfile.
  std::string tempFile;
  PackagedLine line;
  std::shared_ptr<platform::WebRequest> www;

  // The pump's job for this read.
  RequestPump::Job PrepareExtract(const std::shared_ptr<ExtractInfo>& self) const;
};

using ExtractInfoPtr = std::shared_ptr<ExtractInfo>;

class AndroidExtractHelper : public platform::Component {
 public:
  static constexpr std::size_t kMaxReads = 8;

  AndroidExtractHelper();
  ~AndroidExtractHelper() override;

  static inline std::vector<std::string> files;

  std::vector<ExtractInfoPtr> wait_extracts;
  std::vector<ExtractInfoPtr> running_extracts;
  std::int32_t total = 0;
  std::int32_t extractCount = 0;
  bool isComplete = false;
  bool isError = false;
  std::optional<std::vector<std::string>> jumps;

  // Stores the lines and puts a new "AndroidExtractHelper" object, with the helper on it,
  // beside the game manager's object; the reads begin at once.
  static AndroidExtractHelper* StartExtracter(std::vector<std::string> lines);

 protected:
  void update() override;
  void onDestroy() override;

 private:
  // Queues the reads and starts the first ones.
  void Begin();
  void StartWaitingReads();
  void TakeStarted();
  // Stops the pump and aborts every read still running.
  void StopReads();
  // Takes a finished read; false when the storage is full (the copy stops).
  bool Finish(ExtractInfo& info);
  void Complete();

  ResInfoDict copied_;
  bool diskFullShown_ = false;
  bool handOverDue_ = false;  // the list is written; the next frame reports the copy
  std::unique_ptr<RequestPump> pump_;
  std::unordered_set<std::string> madeFolders_;
};

}  // namespace Shell
