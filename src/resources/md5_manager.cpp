/*
 * Holds the two resource lists in memory and answers which files are outdated by comparing them
 * with each other and with file sizes on disk. Entries added one at a time pass through a shared
 * helper that refuses unfit names and updates in place. The remote list has to be registered
 * before the question is asked by name. A finished download is recorded by copying the remote
 * entry's values into the local list, which SaveLocal then writes out.
 */
#include "resources/md5_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "boot/util_log.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "resources/list_trust.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

UpdateResInfoPtr addOrOverwrite(std::optional<ResInfoDict>& dict, std::string_view where, std::string_view name,
                                std::string_view md5, std::int32_t size) {
  if (!Util::IsSafeResourceName(name)) {
    Util::LogRefusedName(name, where);
    return nullptr;
  }
  // The map is created only after the name has passed, so a refused first name leaves it absent.
  if (!dict) dict.emplace();
  auto [entry, created] = dict->emplace(name, md5, size);
  if (!created) {
    // For a known name emplace answers the entry already held; writing into it lets holders of
    // that pointer see the new md5 and size.
    entry->md5 = md5;
    entry->size = size;
  }
  return entry;
}

UpdateResInfoPtr lookUp(const std::optional<ResInfoDict>& dict, const std::string& name) {
  return dict ? dict->find(name) : nullptr;
}

}  // namespace

void Md5Manager::InitLocal() { localResDict = UpdateResInfo::GetAllResInfoDict(Util::DataPath() + kListName); }

UpdateResInfoPtr Md5Manager::AddServer(const std::string& name, const std::string& md5, std::int32_t size) {
  return addOrOverwrite(serverResDict, "AddServer", name, md5, size);
}

std::size_t Md5Manager::AddServerList(std::string_view text, std::string_view source) {
  if (!serverResDict) serverResDict.emplace();
  // Line feeds estimate the number of entries, plus 1 for a last line that has none: two lines
  // with one line feed between them reserve 1 + 1.
  serverResDict->reserve(serverResDict->size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                         1);
  std::size_t added = 0;
  UpdateResInfo::ReadRemoteList(text, source, [&](const RemoteResLineView& line) {
    // A repeated name is counted again, since the helper answers its entry; a refused name is not
    // counted.
    if (addOrOverwrite(serverResDict, source, line.name, line.md5, line.size)) ++added;
  });
  return added;
}

UpdateResInfoPtr Md5Manager::GetLocalRes(const std::string& name) { return lookUp(localResDict, name); }

UpdateResInfoPtr Md5Manager::GetServerRes(const std::string& name) { return lookUp(serverResDict, name); }

UpdateResInfoPtr Md5Manager::UpdateLocalRes(const std::string& name, const std::string& md5, std::int32_t size) {
  return addOrOverwrite(localResDict, "UpdateLocalRes", name, md5, size);
}

UpdateResInfoPtr Md5Manager::UpdateLocalResFromServer(const std::string& name) {
  UpdateResInfoPtr remote = GetServerRes(name);
  if (!remote) return nullptr;
  UpdateLocalRes(name, remote->md5, remote->size);
  return remote;
}

bool Md5Manager::RemoveLocalRes(const std::string& name) { return localResDict && localResDict->erase(name); }

bool Md5Manager::IsListed(const std::string& name) { return GetLocalRes(name) || GetServerRes(name); }

bool Md5Manager::SaveLocal() {
  if (!localResDict) return false;
  // A resource the remote list names may be on its way and must not share the list's
  // temporary name either.
  return UpdateResInfo::SavePath(Util::DataPath() + kListName, *localResDict,
                                 [](const std::string& name) { return GetServerRes(name) != nullptr; });
}

bool Md5Manager::CanUpdate(const std::string& abfileName) {
  // Tested before the lookup, so in the editor an unregistered name answers false and does not
  // throw.
  if (platform::isEditor(platform::device().platform)) return false;
  const UpdateResInfoPtr remote = GetServerRes(abfileName);
  if (!remote) {
    throw std::logic_error(
        fmt::format("CanUpdate(\"{}\"): the remote list has no such entry; register it with "
                    "AddServer before asking",
                    Util::PrintableName(abfileName)));
  }
  const std::string_view name = UpdateResInfo::Trim(abfileName);
  if (!Util::IsSafeResourceName(name)) {
    Util::LogRefusedName(name, "CanUpdate");
    return false;
  }
  return CanUpdate(*remote);
}

bool Md5Manager::CanUpdate(const UpdateResInfo& remote) {
  if (platform::isEditor(platform::device().platform)) return false;
  // No local entry: outdated whatever is on disk, so the size query can be saved.
  const UpdateResInfo* local = localResDict ? localResDict->get(remote.name) : nullptr;
  if (!local) return true;
  // The remote map holds only names that passed the check when they were registered.
  const std::string_view name = UpdateResInfo::Trim(remote.name);
  // One buffer for every call: the decision runs once per listed file.
  static thread_local std::string path;
  // The buffer still holds the last call's text, so it is emptied before the data path is
  // appended.
  path.clear();
  Util::AppendDataPath(path);
  path += name;
  return CanUpdate(remote, *local, Util::RegularFileSize(path));
}

bool Md5Manager::CanUpdate(const UpdateResInfo& remote, const UpdateResInfo& local,
                           std::optional<std::uint64_t> sizeOnDisk) {
  if (!sizeOnDisk) return true;
  // A file is current only when the md5 values match and the size on disk is exactly the remote
  // one: remote size 10 with 7 bytes on disk answers true. A negative remote size never matches,
  // and testing it first keeps -1 from being cast to a huge number. The local entry's own size is
  // not consulted.
  if (local.md5 == remote.md5 && remote.size >= 0 && *sizeOnDisk == static_cast<std::uint64_t>(remote.size)) {
    return false;
  }
  Util::Log(fmt::format("local:{} localSize = {} remote:{}", local.ToString(), *sizeOnDisk, remote.ToString()));
  return true;
}

void Md5Manager::Reset() {
  localResDict.reset();
  serverResDict.reset();
  ListTrust::Reset();
}

}  // namespace Shell
