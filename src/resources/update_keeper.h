// UpdateKeeper: the way back from an update whose scripts fail to start.
//
// Before the downloader replaces any file, Keep copies the local list and every file the
// update will replace into DataPath() + "files.txt.keep/" and then writes the marker
// "pending" (the new list's digest and version, the old list's digest). Until the scripts
// report ready the folder stays; Commit then drops it. Restore puts the kept files and the
// old list back.
//
// Crash safety: each step replaces whole files (a temporary name, then a rename), and the
// marker is written last and removed first. So at any moment the folder is either without a
// marker (nothing replaced yet, or the new version committed: Repair removes the leftover)
// or with a marker and every replaced file kept (Repair restores the old version; the steps
// of Restore may be repeated). Only the files of the one update in progress are kept.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Shell {

class UpdateKeeper {
 public:
  static inline const std::string kFolderName = "files.txt.keep/";

  struct Pending {
    std::string newDigest;      // the update's list
    std::string oldDigest;      // the list it replaces
    std::uint64_t version = 0;  // the update's signed version (0 when unsigned)
  };

  // Keeps DataPath() + "files.txt" and the files of `names` that are on disk, then marks the
  // update pending; answers the marker (with the old list's digest filled in). Throws
  // platform::IoError (the folder is then removed again: nothing is marked).
  static Pending Keep(const std::vector<std::string>& names, Pending pending);
  // The marker, or nullopt when no update is pending (or the marker does not read).
  static std::optional<Pending> ReadPending();
  // Moves the kept files back over the update's, writes the kept list as "files.txt", removes
  // the marker and the folder. Throws platform::IoError; repeating it after a failure (or a
  // crash) finishes the job.
  static void Restore();
  // The update stays: the marker goes first, then the kept files.
  static void Commit();
  // At the start of a run: a pending update is rolled back (it never reported ready), a
  // leftover folder without a marker is removed. Answers whether it restored.
  static bool Repair();

  static std::string Folder();
};

}  // namespace Shell
