// ExtractHelper: the first-run copy of the packaged resources into the data folder on every
// platform but Android, as a component on its own "ExtractHelper" object.
//
// Each line of the packaged list names a file (the text before the first "|"); in list order
// it is copied from Util::AppContentPath() to Util::DataPath() by the platform's file copier,
// off the main thread, through a temporary file that is renamed over the target once complete,
// so a kill leaves no torn file under a resource name. A missing source is skipped. Each frame
// the helper takes the copies finished so far, in list order, and the loading screen shows
// Release_Tips with the whole percentage after every file (several files a frame when the
// disk is quick). When the copy is done the data folder's "files.txt" is written (atomically)
// with the entries of the files that were copied with the size the line gives, and in the
// next frame (the loading screen shows the full bar for one) GameManager::OnResourceExtracted
// runs, ahead of the frame's waiting tasks (the start goes on with the update). A failed copy
// ends the copy: the blocking message "Disk is full,Please Clear Disk" when the storage is
// full, an error line otherwise; no list is written, so the next start extracts again.
//
// The helpers for the packaged list (PackagedLine, SaveExtractedList, ShowProgress) serve the
// Android copy too. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/file_copier.h"
#include "resources/update_res_info.h"

namespace Shell {

// One line of the packaged list.
struct PackagedLine {
  // The text before the first "|".
  std::string name;
  // Set when the line has a valid md5 and size: the entry recorded once the file is copied.
  std::string md5;
  std::optional<std::int32_t> size;

  static PackagedLine Parse(std::string_view line);
};

class ExtractHelper : public platform::Component {
 public:
  static inline const std::string kBlockingMessage = "Disk is full,Please Clear Disk";

  // The packaged list's lines, handed over at start.
  static inline std::vector<std::string> files;

  // Stores the lines and puts a new "ExtractHelper" object, with the helper on it, beside the
  // game manager's object; the copy begins at once, on the copier's thread.
  static ExtractHelper* StartExtracter(std::vector<std::string> lines);

  // Writes the data folder's "files.txt" with these entries (atomically). False when the
  // storage is full (after the blocking message); other failures are logged and answered
  // with true, since the update then simply downloads what the list would have named.
  static bool SaveExtractedList(const ResInfoDict& copied);
  // Release_Tips + done * 100 / total (truncated) + "%", with progress done of total; the
  // percentage text too when withPercentText.
  static void ShowProgress(std::int32_t done, std::int32_t total, bool withPercentText);
  // The blocking message for a full disk.
  static void ShowDiskFull();

 protected:
  void update() override;

 private:
  struct Planned {
    PackagedLine line;
    // The copy's place in the batch; none for a line whose name is refused.
    std::optional<std::size_t> copy;
  };

  // Plans the copies and hands them to the copier.
  void Begin();
  // No further frame looks at the copy; an unfinished one stops.
  void End();

  std::vector<Planned> plan_;
  std::vector<std::string> targets_;  // by copy
  std::shared_ptr<platform::FileCopyBatch> batch_;
  std::size_t next_ = 0;  // the first plan entry not yet taken
  std::int32_t done_ = 0;
  std::int32_t total_ = 0;
  ResInfoDict copied_;
  bool ended_ = false;
  bool handOverDue_ = false;  // the list is written; the next frame reports the copy
};

}  // namespace Shell
