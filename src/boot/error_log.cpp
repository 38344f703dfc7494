#include "boot/error_log.h"

#include <memory>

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

namespace {

// The error file as the log listener sees it. The sink never runs its listeners at the same
// time, so this needs no lock of its own.
struct ErrorFile {
  platform::FileSystem* files = nullptr;
  std::string path;
  std::size_t size = 0;  // bytes in the file, as written here

  void append(std::string entry) {
    if (entry.size() > ErrorLog::kMaxFileBytes) {
      entry.resize(ErrorLog::kMaxFileBytes - 1);
      entry += '\n';
    }
    if (size + entry.size() > ErrorLog::kMaxFileBytes) {
      keepNewest(ErrorLog::kMaxFileBytes / 2 - std::min(entry.size(), ErrorLog::kMaxFileBytes / 2));
    }
    files->appendText(path, entry);
    size += entry.size();
  }

  // Cuts the file to its newest whole lines that fit in budget bytes. Half the cap is kept,
  // so the file is rewritten once per half a cap of errors, not on every line.
  void keepNewest(std::size_t budget) {
    std::string text = files->exists(path) ? files->readText(path) : std::string();
    std::size_t start = text.size() > budget ? text.size() - budget : 0;
    if (start > 0) {
      const std::size_t lineEnd = text.find('\n', start - 1);
      start = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    }
    text.erase(0, start);
    // Through a temporary file: a crash here must not lose the lines kept.
    const std::string temp = path + ".tmp";
    files->writeText(temp, text);
    files->rename(temp, path);
    size = text.size();
  }
};

}  // namespace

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
  auto file = std::make_shared<ErrorFile>();
  file->files = files;
  file->path = outpath;
  try {
    if (files->exists(outpath)) file->size = static_cast<std::size_t>(files->fileSize(outpath));
  } catch (const platform::IoError&) {
    // Counted from zero: the first cut measures the file again.
  }
  listener_ = sink_->addListener([file](platform::LogLevel level, std::string_view line) {
    if (level != platform::LogLevel::Error && level != platform::LogLevel::Exception) return;
    try {
      std::string entry(line);
      entry += '\n';
      file->append(std::move(entry));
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
