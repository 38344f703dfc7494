// ZipHelper: reads the base data archive ("basedata.txt", a ZIP archive whatever its name)
// and hands each table to the scripts as "Game.CreateTable"(name, Bases.DataBuffer).
//
// Entries go in archive order. An entry with an empty name is skipped; every ".dat" is
// removed from a name ("hero.dat" -> "hero", "a.dat.dat" -> "a"). An entry that reads as no
// bytes ends the reading with success (later entries are not read). Any failure (a damaged
// archive, an unreadable or encrypted entry, an entry without a recorded size or above
// kMaxEntrySize) is logged and answered with false; tables already handed over stay handed
// over. An archive whose recorded sizes add up to more than kMaxTotalSize is refused before
// any table is handed over. When no table was handed over an error line says so.
//
// Names: by default the ZIP format's legacy rule (code page 437 unless the entry is flagged
// as UTF-8, as libzip's ZIP_FL_ENC_STRICT reads them); with utf8Names set, the stored bytes
// are read as UTF-8 (bad sequences become U+FFFD). The archive is read into memory first, so
// a change to the file during the reading has no effect on it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/util_compress.h"

namespace Shell {

class ZipHelper {
 public:
  // Decode entry names as UTF-8 instead of the legacy code page (process-wide).
  static inline bool utf8Names = false;
  // The largest entry the reader accepts, so a hostile archive cannot exhaust memory.
  static constexpr std::size_t kMaxEntrySize = Util::kMaxDecompressedSize;
  // The most all entries may hold together: many entries just under the entry limit, each
  // a few kilobytes compressed, must not exhaust memory between them either.
  static constexpr std::uint64_t kMaxTotalSize = 4 * std::uint64_t{kMaxEntrySize};

  // UnZipData(fileToUnZip, "").
  static bool UnZipBaseData(const std::string& fileToUnZip);
  // Reads the archive at the path; an empty password leaves encrypted entries unreadable.
  // False (after an error line) when the file is missing or the reading failed.
  static bool UnZipData(const std::string& fileToUnZip, const std::string& password);
  // The same over an archive already in memory (the file's bytes).
  static bool UnZipBytes(std::vector<std::uint8_t> archive, const std::string& password);

  // The table name of an entry name: every ".dat" removed.
  static std::string TableName(std::string entryName);
};

}  // namespace Shell
