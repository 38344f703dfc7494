#include "boot/error_log.h"

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/overlay.h"
#include "platform/platform.h"

namespace Shell {

ErrorLog::~ErrorLog() {
  // A component destroyed without its onDestroy (its object never woke) still lets go.
  stopFileCopy();
  if (Instance == this) Instance = nullptr;
}

void ErrorLog::AddLine(std::string line) {
  if (mLines.size() > kMaxLines - 1) mLines.erase(mLines.begin());
  mLines.push_back(std::move(line));
}

void ErrorLog::Clear() { mLines.clear(); }

void ErrorLog::awake() {
  Instance = this;
  if (!platform::installed() || !platform::services().device) return;
  outpath = platform::device().persistentDataPath + "/" + kFileName;
  platform::FileSystem* files = platform::services().files;
  if (!files) return;
  try {
    if (files->exists(outpath)) files->remove(outpath);
  } catch (const platform::IoError&) {
    // An old file that cannot be removed only means older errors stay in it.
  }
  sink_ = platform::services().log;
  if (!sink_) return;
  const std::string path = outpath;
  listener_ = sink_->addListener([files, path](platform::LogLevel level, std::string_view line) {
    if (level != platform::LogLevel::Error && level != platform::LogLevel::Exception) return;
    try {
      std::string entry(line);
      entry += '\n';
      files->appendText(path, entry);
    } catch (const std::exception&) {
      // Nowhere to report it: logging the failure would come straight back here.
    }
  });
}

void ErrorLog::onDestroy() {
  stopFileCopy();
  if (Instance == this) Instance = nullptr;
}

void ErrorLog::stopFileCopy() {
  if (sink_ && listener_) sink_->removeListener(listener_);
  sink_ = nullptr;
  listener_ = 0;
}

void ErrorLog::onGUI(platform::Overlay& overlay) {
  const float width = static_cast<float>(engine().screenWidth());
  float y = 0;
  for (const std::string& line : mLines) {
    overlay.label({0, y, width, kLineHeight}, line);
    y += kLineHeight;
  }
}

}  // namespace Shell
