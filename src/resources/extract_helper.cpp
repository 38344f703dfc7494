#include "resources/extract_helper.h"

#include <fmt/format.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <unordered_set>

#include "boot/app_const.h"
#include "boot/start_loading.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/game_manager.h"
#include "resources/md5_manager.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

constexpr std::size_t kCopyChunk = 256u << 10;

}  // namespace

PackagedLine PackagedLine::Parse(std::string_view line) {
  PackagedLine out;
  const std::size_t bar = line.find('|');
  out.name = std::string(line.substr(0, bar));
  if (bar == std::string_view::npos) return out;
  const std::string_view rest = line.substr(bar + 1);
  const std::size_t bar2 = rest.find('|');
  if (bar2 == std::string_view::npos) return out;
  std::string_view sizeText = rest.substr(bar2 + 1);
  sizeText = sizeText.substr(0, sizeText.find('|'));
  std::int32_t size = 0;
  if (UpdateResInfo::ParseSize(sizeText, size)) {
    out.md5 = std::string(rest.substr(0, bar2));
    out.size = size;
  }
  return out;
}

ExtractHelper* ExtractHelper::StartExtracter(std::vector<std::string> lines) {
  files = std::move(lines);
  platform::Scene& scene = platform::engine().scene();
  platform::GameObject* manager = scene.find("GameManager");
  platform::GameObject* object = scene.createObject("ExtractHelper", manager ? manager->parent() : nullptr);
  return object->addComponent<ExtractHelper>();
}

void ExtractHelper::ShowDiskFull() {
  if (StartLoading::Instance) StartLoading::Instance->ClientDisable(kBlockingMessage);
}

bool ExtractHelper::SaveExtractedList(const ResInfoDict& copied) {
  const std::string path = Util::DataPath() + Md5Manager::kListName;
  try {
    // The copied files are the only resources in the folder yet.
    Util::WriteTextAtomic(path, UpdateResInfo::Format(copied),
                          [&copied](const std::string& name) { return copied.contains(name); });
    return true;
  } catch (const std::exception& e) {
    Util::LogError(path + "_" + e.what());
    if (!Util::IsDiskFull(e.what())) return true;
    ShowDiskFull();
    return false;
  }
}

void ExtractHelper::ShowProgress(std::int32_t done, std::int32_t total, bool withPercentText) {
  if (!StartLoading::Instance || total <= 0) return;
  const std::string percent = std::to_string(static_cast<std::int64_t>(done) * 100 / total) + "%";
  StartLoading::Instance->SetLoadTips(StartLoading::Release_Tips + percent, static_cast<float>(done),
                                      static_cast<float>(total));
  if (withPercentText) {
    if (platform::Text* text = StartLoading::Instance->PercentTxt.get()) text->setText(percent);
  }
}

void ExtractHelper::start() { startTask(Extract()); }

platform::Task ExtractHelper::CopyFile(std::string source, std::string target, std::string temp,
                                       std::uint64_t* copiedBytes, bool* missing) {
  platform::FileSystem& fs = platform::files();
  *copiedBytes = 0;
  *missing = false;
  std::unique_ptr<platform::FileReader> reader;
  try {
    reader = fs.openRead(source);
  } catch (const platform::IoError& e) {
    // A file the package lacks is skipped; the update fetches it.
    if (e.errorNumber() != ENOENT && e.errorNumber() != EISDIR) throw;
    *missing = true;
    co_return;
  }
  std::unique_ptr<platform::FileWriter> writer = fs.openWrite(temp);
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kCopyChunk]);
  try {
    for (;;) {
      const std::size_t got = reader->read(buffer.get(), kCopyChunk);
      if (got == 0) break;
      writer->write(buffer.get(), got);
      *copiedBytes += got;
      bytesThisFrame_ += got;
      if (bytesThisFrame_ >= kBytesPerFrame) {
        bytesThisFrame_ = 0;
        co_await platform::endOfFrame();
      }
    }
    writer->close();
    fs.rename(temp, target);
  } catch (...) {
    writer.reset();
    try {
      fs.remove(temp);
    } catch (const std::exception&) {
    }
    throw;
  }
}

platform::Task ExtractHelper::Extract() {
  const std::vector<std::string> lines = files;
  const std::int32_t total = static_cast<std::int32_t>(lines.size());
  const std::string content = Util::AppContentPath();
  const std::string data = Util::DataPath();
  platform::FileSystem& fs = platform::files();

  std::unordered_set<std::string> names;
  for (const std::string& line : lines) names.insert(PackagedLine::Parse(line).name);
  const auto listed = [&names](const std::string& name) { return names.count(name) != 0; };

  ResInfoDict copied;
  std::unordered_set<std::string> folders;
  std::int32_t done = 0;
  for (const std::string& text : lines) {
    const PackagedLine line = PackagedLine::Parse(text);
    const std::optional<std::string> source = Util::ResolveResourcePath(content, line.name);
    const std::optional<std::string> target = source ? Util::ResolveResourcePath(data, line.name) : std::nullopt;
    if (source && target) {
      std::uint64_t copiedBytes = 0;
      bool missing = false;
      std::string failure;
      try {
        if (std::string folder = Util::ParentFolder(*target); !folders.count(folder)) {
          fs.createDirectories(folder);
          folders.insert(std::move(folder));
        }
        co_await CopyFile(*source, *target, Util::TempPathFor(*target, line.name, listed), &copiedBytes, &missing);
      } catch (const std::exception& e) {
        failure = e.what();
      }
      if (!failure.empty()) {
        Util::LogError(*target + "_" + failure);
        if (Util::IsDiskFull(failure)) ShowDiskFull();
        co_return;
      }
      if (!missing && line.size) {
        if (copiedBytes == static_cast<std::uint64_t>(*line.size)) {
          auto [entry, created] = copied.emplace(line.name, line.md5, *line.size);
          if (!created) entry->md5 = line.md5;
        } else {
          Util::LogWarning(fmt::format("{}: the packaged file has {} bytes, its list line says {}; left to the update",
                                       line.name, copiedBytes, *line.size));
        }
      }
    }
    ++done;
    ShowProgress(done, total, false);
    if (done % kFilesPerFrame == 0) {
      bytesThisFrame_ = 0;
      co_await platform::endOfFrame();
    }
  }

  if (!SaveExtractedList(copied)) co_return;
  co_await platform::waitSeconds(0.1);
  if (GameManager::Instance) GameManager::Instance->OnResourceExtracted();
}

}  // namespace Shell
