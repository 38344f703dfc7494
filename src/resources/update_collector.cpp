#include "resources/update_collector.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/list_trust.h"
#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_paths.h"

namespace Shell {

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

  // Second pass, in list order, each name once (with its last line's values, now held).
  Result result;
  std::vector<bool> seen(remote.size());
  platform::FileSystem& fs = platform::files();
  // Folders by the name's own prefix (a view into the held entry): no path is built for a
  // folder already made.
  std::unordered_set<std::string_view> folders;
  // The local list is usually in the remote list's order: each local entry is looked for
  // right after the one found before.
  const ResInfoDict* local = Md5Manager::localResDict ? &*Md5Manager::localResDict : nullptr;
  std::size_t nextLocal = 0;
  for (const std::uint32_t position : order) {
    if (seen[position]) continue;
    seen[position] = true;
    const UpdateResInfoPtr& entry = remote.at(position);
    const std::string& name = entry->name;
    if (ListTrust::IsReserved(name)) {
      Util::LogError("OnUpdateResource: the list names " + Util::PrintableName(name) +
                     ", a file of the shell's own; it is not downloaded");
      continue;
    }
    const std::size_t slash = name.rfind('/');
    const std::string_view nameFolder = std::string_view(name).substr(0, slash == std::string::npos ? 0 : slash + 1);
    if (folders.insert(nameFolder).second) {
      const std::string folder = Util::ParentFolder(dataPath + name);
      try {
        fs.createDirectories(folder);
      } catch (const std::exception& e) {
        Util::LogError("OnUpdateResource: " + folder + ": " + e.what());
      }
    }
    const UpdateResInfo* held = nullptr;
    if (local) {
      const std::size_t at = local->indexOf(name, nextLocal);
      if (at != ResInfoDict::npos) {
        held = local->at(at).get();
        nextLocal = at + 1;
      }
    }
    bool wanted = Md5Manager::CanUpdate(*entry, held);
    if (wanted && holdBackModels && name.find("3dmodel/") != std::string::npos) wanted = priority.count(name) != 0;
    if (!wanted) continue;
    result.wanted.push_back(position);
    result.totalBytes += static_cast<float>(entry->size);
  }
  return result;
}

UpdateEntry UpdateCollector::EntryAt(std::uint32_t position, const std::string& base, const std::string& dataPath) {
  const UpdateResInfo& entry = *Md5Manager::serverResDict->at(position);
  return {entry.name, base + entry.name, dataPath + entry.name, entry.md5, fmt::format_int(entry.size).str()};
}

}  // namespace Shell
