#include "resources/update_collector.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include "boot/util_log.h"
#include "platform/device.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/list_trust.h"
#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

// The folders made so far, asked once per file of a list that names few folders: open
// addressing over a power-of-two table, so an answer costs one hash and usually one probe.
class FolderSet {
 public:
  // True when folder was not in the set (it is now).
  bool insert(std::string_view folder) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(folder) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot = {folder, true};
        ++count_;
        return true;
      }
      if (slot.folder == folder) return false;
    }
  }

 private:
  struct Slot {
    std::string_view folder;
    bool used = false;
  };
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.used) insert(slot.folder);
    }
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// A file whose decision waits for its size query. 16 bytes a file: a long list's peak
// memory is partly this table.
struct Pending {
  static constexpr std::uint32_t kNoLocal = 0xFFFFFFFFu;  // outdated without a query
  static constexpr std::int64_t kNoFile = -1;              // no regular file there
  std::uint32_t position;  // in the remote map
  std::uint32_t local;     // in the local map
  std::int64_t size;
};

}  // namespace

UpdateCollector::Result UpdateCollector::Collect(std::string_view listText, std::string_view source,
                                                 const std::string& dataPath, bool holdBackModels,
                                                 const std::unordered_set<std::string>& priority) {
  if (!Md5Manager::serverResDict) Md5Manager::serverResDict.emplace();
  ResInfoDict& remote = *Md5Manager::serverResDict;
  const std::size_t lines = static_cast<std::size_t>(std::count(listText.begin(), listText.end(), '\n')) + 1;
  remote.reserve(remote.size() + lines);

  // First pass: every line registered; each line's entry remembered by its position. The
  // reader has refused the unsafe names already, so the map is filled directly (as
  // AddServer would: a repeated name overwrites the entry held).
  std::vector<std::uint32_t> order;
  order.reserve(lines);
  UpdateResInfo::ReadRemoteList(listText, source, [&](const RemoteResLineView& line) {
    const auto [position, created] = remote.emplaceAt(line.name, line.md5, line.size);
    if (!created) {
      UpdateResInfo& held = *remote.at(position);
      held.md5 = line.md5;
      held.size = line.size;
    }
    order.push_back(static_cast<std::uint32_t>(position));
  });

  // Second pass, in list order, each name once (with its last line's values, now held):
  // folders made, local entries found. The files are asked about afterwards, all in one
  // run: each size query leaves the caches and predictors cold, so the less other work
  // sits between two of them, the closer the decision comes to the queries' own cost.
  // (Making a folder never changes a decision: it only fills a place where no file is.)
  std::vector<Pending> pending;
  std::vector<bool> seen(remote.size());
  pending.reserve(remote.size());
  platform::FileSystem& fs = platform::files();
  // Folders by the name's own prefix (a view into the held entry): no path is built for a
  // folder already made.
  FolderSet folders;
  // The local list is usually in the remote list's order: each local entry is looked for
  // right after the one found before.
  const ResInfoDict* local = Md5Manager::localResDict ? &*Md5Manager::localResDict : nullptr;
  std::size_t nextLocal = 0;
  for (const std::uint32_t position : order) {
    if (seen[position]) continue;
    seen[position] = true;
    const std::string& name = remote.at(position)->name;
    if (ListTrust::IsReserved(name)) {
      Util::LogError("OnUpdateResource: the list names " + Util::PrintableName(name) +
                     ", a file of the shell's own; it is not downloaded");
      continue;
    }
    const std::size_t slash = name.rfind('/');
    const std::string_view nameFolder = std::string_view(name).substr(0, slash == std::string::npos ? 0 : slash + 1);
    if (folders.insert(nameFolder)) {
      const std::string folder = Util::ParentFolder(dataPath + name);
      try {
        fs.createDirectories(folder);
      } catch (const std::exception& e) {
        Util::LogError("OnUpdateResource: " + folder + ": " + e.what());
      }
    }
    std::uint32_t held = Pending::kNoLocal;
    if (local) {
      const std::size_t at = local->indexOf(name, nextLocal);
      if (at != ResInfoDict::npos) {
        held = static_cast<std::uint32_t>(at);
        nextLocal = at + 1;
      }
    }
    pending.push_back({position, held, Pending::kNoFile});
  }
  std::vector<std::uint32_t>().swap(order);
  std::vector<bool>().swap(seen);

  Result result;
  // The editor never downloads (Md5Manager::CanUpdate).
  if (platform::isEditor(platform::device().platform)) return result;

  // The size queries, by the path Md5Manager::CanUpdate builds.
  std::string path;
  Util::AppendDataPath(path);
  const std::size_t base = path.size();
  for (Pending& p : pending) {
    if (p.local == Pending::kNoLocal) continue;
    path.resize(base);
    path += UpdateResInfo::Trim(remote.at(p.position)->name);
    if (const std::optional<std::uint64_t> size = Util::RegularFileSize(path)) p.size = static_cast<std::int64_t>(*size);
  }

  for (const Pending& p : pending) {
    const UpdateResInfo& entry = *remote.at(p.position);
    const std::optional<std::uint64_t> size =
        p.size == Pending::kNoFile ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(p.size));
    bool wanted = p.local == Pending::kNoLocal || Md5Manager::CanUpdate(entry, *local->at(p.local), size);
    if (wanted && holdBackModels && entry.name.find("3dmodel/") != std::string::npos) {
      wanted = priority.count(entry.name) != 0;
    }
    if (!wanted) continue;
    result.wanted.push_back(p.position);
    result.totalBytes += static_cast<float>(entry.size);
  }
  return result;
}

UpdateEntry UpdateCollector::EntryAt(std::uint32_t position, const std::string& base, const std::string& dataPath) {
  const UpdateResInfo& entry = *Md5Manager::serverResDict->at(position);
  return {entry.name, base + entry.name, dataPath + entry.name, entry.md5, fmt::format_int(entry.size).str()};
}

}  // namespace Shell
