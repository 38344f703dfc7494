/*
 * Copies the packaged resources into the data folder and writes the first local list from the
 * copies whose size is right. StartExtracter stores the lines and creates the component, and Begin
 * hands every copy to the platform's copier in one batch. Each frame update takes finished results
 * in list order, with next_ marking how far it has come. At the end it saves the list and, one
 * frame later, tells GameManager to go on; a failed copy or a full disk ends the work without that
 * call.
 */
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
#include "platform/file_copier.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/game_manager.h"
#include "resources/md5_manager.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

// Splits "name|md5|size", ignoring further fields: "a.txt|9f|120|x" gives a.txt, 9f and 120. md5
// and size are set together or not at all, so a line with a missing or unreadable size keeps only
// its name.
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
  // Has to be set before Begin, which reads the lines from here.
  files = std::move(lines);
  platform::Scene& scene = platform::engine().scene();
  platform::GameObject* manager = scene.find("GameManager");
  platform::GameObject* object = scene.createObject("ExtractHelper", manager ? manager->parent() : nullptr);
  ExtractHelper* helper = object->addComponent<ExtractHelper>();
  helper->Begin();
  return helper;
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
    // False means a full disk only. After any other failure the start goes on without the saved
    // list.
    if (!Util::IsDiskFull(e.what())) return true;
    ShowDiskFull();
    return false;
  }
}

void ExtractHelper::ShowProgress(std::int32_t done, std::int32_t total, bool withPercentText) {
  if (!StartLoading::Instance || total <= 0) return;
  // Widened to 64 bits so that the multiplication cannot overflow; 37 of 120 gives 30%.
  const std::string percent = std::to_string(static_cast<std::int64_t>(done) * 100 / total) + "%";
  StartLoading::Instance->SetLoadTips(StartLoading::Release_Tips + percent, static_cast<float>(done),
                                      static_cast<float>(total));
  if (withPercentText) {
    if (platform::Text* text = StartLoading::Instance->PercentTxt.get()) text->setText(percent);
  }
}

void ExtractHelper::Begin() {
  const std::vector<std::string> lines = files;
  total_ = static_cast<std::int32_t>(lines.size());
  const std::string content = Util::AppContentPath();
  const std::string data = Util::DataPath();

  std::unordered_set<std::string> names;
  for (const std::string& line : lines) names.insert(PackagedLine::Parse(line).name);
  // Lets TempPathFor ask whether a name belongs to one of the packaged files.
  const auto listed = [&names](const std::string& name) { return names.count(name) != 0; };

  // Every copy is handed to the copier at once, so it runs at disk speed; update() takes the
  // finished ones in list order each frame while the loading screen redraws.
  plan_.reserve(lines.size());
  std::vector<platform::FileCopyOrder> orders;
  for (const std::string& text : lines) {
    Planned& p = plan_.emplace_back(Planned{PackagedLine::Parse(text), std::nullopt});
    const std::optional<std::string> source = Util::ResolveResourcePath(content, p.line.name);
    const std::optional<std::string> target = source ? Util::ResolveResourcePath(data, p.line.name) : std::nullopt;
    // The line stays in plan_ without a copy, and update counts it as done, so the progress still
    // reaches the total.
    if (!source || !target) continue;
    // An index into orders and targets_, which grow together. With the second of three lines
    // refused, the copies are 0, none and 1.
    p.copy = orders.size();
    targets_.push_back(*target);
    std::string temp = Util::TempPathFor(*target, p.line.name, listed);
    orders.push_back({*source, *target, std::move(temp)});
  }
  batch_ = platform::copier().copy(std::move(orders));
}

void ExtractHelper::update() {
  // Tested before ended_, which is already true by the time the hand-over is due.
  if (handOverDue_) {
    handOverDue_ = false;
    if (GameManager::Instance) GameManager::Instance->OnResourceExtracted();
    return;
  }
  if (ended_ || !batch_) return;
  // Polled in the update phase, ahead of the frame's waiting tasks, so the start waiting for
  // the copy goes on in the frame of the hand-over rather than one later.
  const std::size_t finished = batch_->finished();
  for (; next_ < plan_.size(); ++next_) {
    const Planned& p = plan_[next_];
    if (p.copy) {
      // Results are taken strictly in list order, so a copy that has not finished holds back the
      // lines behind it until a later frame.
      if (*p.copy >= finished) break;
      const platform::FileCopyResult& result = batch_->result(*p.copy);
      if (result.outcome == platform::FileCopyResult::Outcome::Failed) {
        Util::LogError(targets_[*p.copy] + "_" + result.error);
        if (Util::IsDiskFull(result.error)) ShowDiskFull();
        // Ends without setting handOverDue_, so GameManager is not told to go on. The result must
        // not be used after this, as End releases the batch.
        End();
        return;
      }
      // A line without a size is still copied and counted, but gets no entry in the local list.
      if (result.outcome == platform::FileCopyResult::Outcome::Copied && p.line.size) {
        if (result.bytes == static_cast<std::uint64_t>(*p.line.size)) {
          auto [entry, created] = copied_.emplace(p.line.name, p.line.md5, *p.line.size);
          // The name was listed before. Both lines matched the size of the same packaged file, so
          // only the digest can differ, and the later one wins.
          if (!created) entry->md5 = p.line.md5;
        } else {
          Util::LogWarning(fmt::format("{}: the packaged file has {} bytes, its list line says {}; left to the update",
                                       p.line.name, result.bytes, *p.line.size));
        }
      }
    }
    ++done_;
    ShowProgress(done_, total_, false);
  }
  if (next_ < plan_.size()) {
    // The loop stops early only at a line that has a copy, so the dereference is valid. finished()
    // is read again because copies may have ended since the loop's count was taken.
    if (batch_->isDone() && *plan_[next_].copy >= batch_->finished()) {
      Util::LogError(targets_[*plan_[next_].copy] + "_the copy stopped");
      End();
    }
    return;
  }
  End();
  if (!SaveExtractedList(copied_)) return;
  // The loading screen shows the full bar for one frame; the start goes on in the next.
  handOverDue_ = true;
}

void ExtractHelper::End() {
  ended_ = true;
  batch_.reset();
}

}  // namespace Shell
