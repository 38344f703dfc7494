// Md5Manager: the local and the remote resource list of this process, and the decision
// which files must be downloaded.
//
// localResDict describes what is in the data folder (DataPath() + "files.txt"),
// serverResDict the CDN's list of the current update. A file is outdated when there is no
// file, no local entry, the local md5 differs from the remote one, or the size on disk
// differs from the remote size; deciding never hashes a file. Record a file with
// UpdateLocalRes only once it is completely on disk with the expected size, so the saved
// list never describes a file that is not there.
//
// Names that would leave the data folder (see Util::IsSafeResourceName) are refused with an
// error line: AddServer and UpdateLocalRes answer null and CanUpdate false for them.
// Main thread only; the maps are not locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "resources/update_res_info.h"

namespace Shell {

class Md5Manager {
 public:
  static inline const std::string kListName = "files.txt";

  // Absent until first loaded or first updated.
  static inline std::optional<ResInfoDict> localResDict;
  // Absent until the first remote entry is added. Never written to disk.
  static inline std::optional<ResInfoDict> serverResDict;

  // Reloads the local list from DataPath() + "files.txt", replacing the map held before. A
  // malformed list throws ResourceListError and keeps the previous map.
  static void InitLocal();
  // Adds the remote entry, or overwrites md5 and size of the one held (in place). Answers the
  // entry, or null when the name is refused.
  static UpdateResInfoPtr AddServer(const std::string& name, const std::string& md5, std::int32_t size);
  // Adds every line of a downloaded remote list with AddServer, in list order (lines split at
  // line feeds, fields trimmed); answers the number of entries registered. Throws
  // ResourceListError for a size that is not a number.
  static std::size_t AddServerList(std::string_view text, std::string_view source);
  // The entry, or null when there is no such name or no map yet.
  static UpdateResInfoPtr GetLocalRes(const std::string& name);
  static UpdateResInfoPtr GetServerRes(const std::string& name);
  // Adds or overwrites the local entry as AddServer does.
  static UpdateResInfoPtr UpdateLocalRes(const std::string& name, const std::string& md5, std::int32_t size);
  // Copies the remote md5 and size into the local entry; answers the remote entry, or null
  // (and nothing changes) when the remote list lacks the name.
  static UpdateResInfoPtr UpdateLocalResFromServer(const std::string& name);
  // Whether the local or the remote list in memory names the resource.
  static bool IsListed(const std::string& name);
  // Drops a local entry (e.g. before its file is replaced); false when there was none.
  static bool RemoveLocalRes(const std::string& name);
  // Writes the local list to DataPath() + "files.txt" (atomically, see
  // UpdateResInfo::SavePath) when there is one. False when there is none or the write
  // failed (the failure is logged).
  static bool SaveLocal();
  // Whether abfileName must be downloaded. Always false in the editor. Needs the remote
  // entry: throws std::logic_error when AddServer has not registered the name.
  static bool CanUpdate(const std::string& abfileName);
  // The same for a remote entry already in hand (one of serverResDict's).
  static bool CanUpdate(const UpdateResInfo& remote);
  // The decision itself for a remote entry and the local entry of its name, given the size
  // of the file on disk (none when there is no regular file); logs a mismatch. The editor
  // rule is the caller's.
  static bool CanUpdate(const UpdateResInfo& remote, const UpdateResInfo& local,
                        std::optional<std::uint64_t> sizeOnDisk);

  // Forgets both maps and the cached list-trust settings (tests, and a fresh boot in one
  // process).
  static void Reset();
};

}  // namespace Shell
