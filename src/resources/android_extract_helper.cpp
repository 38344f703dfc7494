#include "resources/android_extract_helper.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/web_request.h"
#include "resources/game_manager.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

std::vector<std::string> splitAtBars(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

}  // namespace

RequestPump::Job ExtractInfo::PrepareExtract(const std::shared_ptr<ExtractInfo>& self) const {
  RequestPump::Job job;
  job.urlTail = infile;
  job.options.saveToFile = tempFile;
  job.owner = self;
  return job;
}

AndroidExtractHelper::AndroidExtractHelper() = default;
AndroidExtractHelper::~AndroidExtractHelper() = default;

AndroidExtractHelper* AndroidExtractHelper::StartExtracter(std::vector<std::string> lines) {
  files = std::move(lines);
  platform::Scene& scene = platform::engine().scene();
  platform::GameObject* manager = scene.find("GameManager");
  platform::GameObject* object = scene.createObject("AndroidExtractHelper", manager ? manager->parent() : nullptr);
  AndroidExtractHelper* helper = object->addComponent<AndroidExtractHelper>();
  helper->Begin();
  return helper;
}

void AndroidExtractHelper::Begin() {
  const std::string jumpText = AppConst::GetMetaValueString("jump_extract");
  if (!jumpText.empty()) jumps = splitAtBars(jumpText);

  const std::string content = Util::AppContentPath();
  const std::string data = Util::DataPath();
  std::unordered_set<std::string> names;
  for (const std::string& text : files) names.insert(PackagedLine::Parse(text).name);
  const auto listed = [&names](const std::string& name) { return names.count(name) != 0; };

  const Util::RefusedNameSummary summary("packaged files.txt");
  for (const std::string& text : files) {
    PackagedLine line = PackagedLine::Parse(text);
    if (jumps && std::any_of(jumps->begin(), jumps->end(),
                             [&](const std::string& jump) { return line.name.find(jump) != std::string::npos; })) {
      continue;
    }
    std::optional<std::string> infile = Util::ResolveResourcePath(content, line.name);
    std::optional<std::string> outfile = infile ? Util::ResolveResourcePath(data, line.name) : std::nullopt;
    if (!outfile) continue;
    auto info = std::make_shared<ExtractInfo>();
    info->infile = std::move(*infile);
    info->outfile = std::move(*outfile);
    info->tempFile = Util::TempPathFor(info->outfile, line.name, listed);
    info->line = std::move(line);
    wait_extracts.push_back(std::move(info));
  }
  total = static_cast<std::int32_t>(wait_extracts.size());
  // A full disk holds every further read until this thread has seen it and stopped the copy.
  pump_ = std::make_unique<RequestPump>(platform::web(), kMaxReads, [](const platform::WebRequest& request) {
    return Util::IsDiskFull(request.error());
  });
  // The reads start now rather than with the first frame.
  StartWaitingReads();
}

void AndroidExtractHelper::update() {
  if (handOverDue_) {
    handOverDue_ = false;
    if (GameManager::Instance) GameManager::Instance->OnResourceExtracted();
    return;
  }
  if (isComplete || isError) return;
  // Queued first: a job leaves the queue and joins the started ones in one step.
  const bool nothingQueued = pump_->Queued() == 0;
  TakeStarted();
  if (wait_extracts.empty() && running_extracts.empty() && nothingQueued) {
    isComplete = true;
    Complete();
    return;
  }
  StartWaitingReads();

  for (std::size_t i = 0; i < running_extracts.size();) {
    ExtractInfo& info = *running_extracts[i];
    if (!info.www || !info.www->isDone()) {
      ++i;
      continue;
    }
    if (!Finish(info)) return;
    ++extractCount;
    running_extracts.erase(running_extracts.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Reads freed by this pass are replaced at once rather than a frame later.
  StartWaitingReads();
  ExtractHelper::ShowProgress(extractCount, total, true);
  // When this pass took the last reads, the list is written now rather than a frame later.
  const bool noneQueued = pump_->Queued() == 0;
  TakeStarted();
  if (wait_extracts.empty() && running_extracts.empty() && noneQueued) {
    isComplete = true;
    Complete();
  }
}

void AndroidExtractHelper::StartWaitingReads() {
  platform::FileSystem& fs = platform::files();
  // Every read is queued at once (each one's record exists already), so the I/O thread never
  // runs dry between frames; a folder is made once, before its first read.
  for (const ExtractInfoPtr& info : wait_extracts) {
    // The read writes into the target's folder from its first byte.
    if (std::string folder = Util::ParentFolder(info->outfile); !madeFolders_.count(folder)) {
      try {
        fs.createDirectories(folder);
      } catch (const std::exception& e) {
        Util::LogError(info->outfile + "_" + e.what());
      }
      madeFolders_.insert(std::move(folder));
    }
    pump_->Add(info->PrepareExtract(info));
  }
  wait_extracts.clear();
  pump_->Pump();
  TakeStarted();
}

void AndroidExtractHelper::TakeStarted() {
  for (RequestPump::Started& started : pump_->TakeStarted()) {
    ExtractInfoPtr info = std::static_pointer_cast<ExtractInfo>(started.owner);
    info->www = std::move(started.request);
    running_extracts.push_back(std::move(info));
  }
}

void AndroidExtractHelper::StopReads() {
  if (!pump_) return;
  pump_->Stop();
  TakeStarted();
  for (const ExtractInfoPtr& running : running_extracts) {
    if (!running->www) continue;
    pump_->Release(*running->www);
    if (!running->www->isDone()) running->www->abort();
    running->www.reset();
  }
}

bool AndroidExtractHelper::Finish(ExtractInfo& info) {
  const std::string error = info.www->error();
  pump_->Release(*info.www);
  info.www.reset();
  std::string failure = error;
  if (error.empty()) {
    platform::FileSystem& fs = platform::files();
    const std::optional<std::uint64_t> size = Util::RegularFileSize(info.tempFile);
    try {
      fs.rename(info.tempFile, info.outfile);
      if (info.line.size && size && *size == static_cast<std::uint64_t>(*info.line.size)) {
        auto [entry, created] = copied_.emplace(info.line.name, info.line.md5, *info.line.size);
        if (!created) entry->md5 = info.line.md5;
      }
      return true;
    } catch (const std::exception& e) {
      failure = e.what();
      try {
        fs.remove(info.tempFile);
      } catch (const std::exception&) {
      }
    }
  } else if (!Util::IsDiskFull(error)) {
    // A file the package cannot give is left to the update.
    Util::Log(info.infile + "_" + error);
    return true;
  }
  Util::LogError(info.outfile + "_" + failure);
  if (!Util::IsDiskFull(failure)) return true;
  if (!diskFullShown_) {
    diskFullShown_ = true;
    ExtractHelper::ShowDiskFull();
  }
  isError = true;
  StopReads();
  return false;
}

void AndroidExtractHelper::Complete() {
  if (!ExtractHelper::SaveExtractedList(copied_)) return;
  // The loading screen shows the full bar for one frame; the next frame's update reports the
  // copy, ahead of the frame's waiting tasks, so the start goes on in that frame.
  handOverDue_ = true;
}

void AndroidExtractHelper::onDestroy() {
  StopReads();
  pump_.reset();
}

}  // namespace Shell
