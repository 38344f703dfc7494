/*
 * Sets aside the files an update is about to replace and puts them back if that update never
 * completes. Keep fills the folder and writes the marker; afterwards Commit drops the folder, or
 * Restore renames the kept files over the new ones. Repair chooses what to do by whether the
 * marker exists, not by what it says. The functions share no state but the folder on disk, so the
 * order of their steps is what lets a later run pick up after a crash.
 */
#include "resources/update_keeper.h"

#include <fmt/format.h>

#include <charconv>
#include <memory>

#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

constexpr const char* kMarker = "pending";
constexpr const char* kList = "list";
constexpr const char* kFiles = "files/";

// The path up to its last slash, without the slash: "a/b/c.txt" gives "a/b", and a path with no
// slash gives an empty string.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A copy under a temporary name, renamed into place once complete.
void copyWhole(const std::string& from, const std::string& to) {
  platform::FileSystem& files = platform::files();
  files.createDirectories(parentOf(to));
  const std::string temp = Util::TempPathFor(to);
  try {
    std::unique_ptr<platform::FileReader> reader = files.openRead(from);
    std::unique_ptr<platform::FileWriter> writer = files.openWrite(temp);
    // Files are copied a chunk at a time, so a large one is not held in memory whole.
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[Util::kHashChunkSize]);
    for (std::size_t got; (got = reader->read(buffer.get(), Util::kHashChunkSize)) > 0;)
      writer->write(buffer.get(), got);
    // Closed before the rename, so the final name only appears once the writer has finished with
    // the file.
    writer->close();
    files.rename(temp, to);
  } catch (...) {
    // A failed cleanup is swallowed so that the caller gets the copy's own error, rethrown below.
    try {
      files.remove(temp);
    } catch (const std::exception&) {
      // Removed with the folder later.
    }
    throw;
  }
}

}  // namespace

std::string UpdateKeeper::Folder() { return Util::DataPath() + kFolderName; }

UpdateKeeper::Pending UpdateKeeper::Keep(const std::vector<std::string>& names, Pending pending) {
  platform::FileSystem& files = platform::files();
  const std::string folder = Folder();
  const std::string dataPath = Util::DataPath();
  try {
    // What an earlier call kept is dropped first; otherwise its files would be restored along with
    // this update's.
    files.removeAll(folder);
    files.createDirectories(folder);
    const std::string list = dataPath + Md5Manager::kListName;
    // With no list on disk an empty one is kept, and Restore then writes an empty list.
    const std::string listText = files.exists(list) ? files.readText(list) : std::string();
    pending.oldDigest = Util::md5(listText);
    Util::WriteTextAtomic(folder + kList, listText);
    for (const std::string& name : names) {
      // A name that does not resolve, or has no file on disk, is passed over: there is nothing to
      // put back for it.
      const std::optional<std::string> path = Util::ResolveResourcePath(dataPath, name);
      if (path && Util::Exists(*path)) copyWhole(*path, folder + kFiles + name);
    }
    Util::WriteTextAtomic(folder + kMarker, fmt::format("new {}\nold {}\nversion {}\n", pending.newDigest,
                                                        pending.oldDigest, pending.version));
    return pending;
  } catch (...) {
    try {
      files.removeAll(folder);
    } catch (const std::exception&) {
      // Without its marker the folder is removed at the next start.
    }
    throw;
  }
}

std::optional<UpdateKeeper::Pending> UpdateKeeper::ReadPending() {
  platform::FileSystem& files = platform::files();
  const std::string marker = Folder() + kMarker;
  // Only a missing marker means that nothing is pending. One that exists but fails to read is
  // logged and still answers a Pending, with whatever fields were filled, so Repair goes on to
  // restore.
  if (!files.exists(marker)) return std::nullopt;
  Pending pending;
  try {
    const std::string text = files.readText(marker);
    for (std::string_view line : UpdateResInfo::SplitLines(text)) {
      if (line.starts_with("new ")) pending.newDigest = line.substr(4);
      if (line.starts_with("old ")) pending.oldDigest = line.substr(4);
      if (line.starts_with("version ")) {
        const std::string_view number = line.substr(8);
        // A number that does not parse leaves version at 0; "version 12" gives 12.
        std::from_chars(number.data(), number.data() + number.size(), pending.version);
      }
    }
  } catch (const std::exception& e) {
    Util::LogError(std::string("UpdateKeeper: the marker cannot be read: ") + e.what());
  }
  return pending;
}

void UpdateKeeper::Restore() {
  platform::FileSystem& files = platform::files();
  const std::string folder = Folder();
  const std::string dataPath = Util::DataPath();
  const std::string kept = folder + kFiles;
  // Keep creates this subfolder only when it copies a file, so it may be absent although an update
  // is pending.
  if (files.isDirectory(kept)) {
    for (const std::string& name : files.list(kept, true)) {
      if (name.empty() || name.back() == '/' || name.ends_with(".tmp")) continue;
      const std::optional<std::string> path = Util::ResolveResourcePath(dataPath, name);
      if (!path) continue;
      files.createDirectories(parentOf(*path));
      // A rename replaces the update's file whole; repeated after a crash it finds the
      // files already moved gone from the folder.
      files.rename(kept + name, *path);
    }
  }
  // The list is copied rather than moved, so a repeated Restore still finds it. The marker stays
  // until both files and list are back.
  if (files.exists(folder + kList))
    Util::WriteTextAtomic(dataPath + Md5Manager::kListName, files.readText(folder + kList));
  files.remove(folder + kMarker);
  files.removeAll(folder);
}

void UpdateKeeper::Commit() {
  platform::FileSystem& files = platform::files();
  const std::string folder = Folder();
  // If the folder went first and that was cut short, the marker would make Repair put part of the
  // old files over the new version.
  files.remove(folder + kMarker);
  files.removeAll(folder);
}

bool UpdateKeeper::Repair() {
  platform::FileSystem& files = platform::files();
  const std::string folder = Folder();
  if (!files.isDirectory(folder)) return false;
  try {
    if (ReadPending()) {
      Restore();
      Util::LogWarning(
          "UpdateKeeper: an update was cut off before its scripts reported ready; the version it "
          "replaced is back");
      return true;
    }
    files.removeAll(folder);
  } catch (const std::exception& e) {
    // An error raised before the marker is gone leaves it in place, so the next call tries again.
    Util::LogError(std::string("UpdateKeeper: the kept update cannot be repaired: ") + e.what());
  }
  return false;
}

}  // namespace Shell
