/*
 * Packs a folder of table files into one ZIP archive through libzip. build first reads and checks
 * every table, so a bad one stops it before the output folder or an earlier archive is touched.
 * Then it opens the archive, adds the entries and closes it, which is when libzip writes the data.
 * From the opening on, errors go through the local `fail`, which drops the archive and removes the
 * target.
 */
#include "base_data_builder.h"

#include <fmt/format.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "content_packer.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace shellpack {

namespace {

namespace fs = std::filesystem;

// 2000-01-01 00:00 UTC: a fixed stamp keeps rebuilt archives byte-identical.
constexpr time_t kEntryTime = 946684800;

// libzip owns the message, so it is copied before the archive is discarded.
std::string zipError(zip_t* archive) { return zip_strerror(archive); }

}  // namespace

BuildResult BaseDataBuilder::build(const std::string& tables, const std::string& out) {
  platform::FileSystem& files = platform::files();
  if (!files.isDirectory(tables))
    throw PackError(fmt::format("{}: no such folder (give the folder that holds one file per table)", tables));

  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  for (const std::string& name : files.list(tables, false)) {
    if (name.empty()) continue;
    // The listing marks folders with a trailing slash.
    if (name.back() == '/') {
      throw PackError(
          fmt::format("{}: the base data archive is flat; move the tables out of the folder \"{}\"", tables, name));
    }
    const std::string path = JoinPath(tables, name);
    std::vector<std::uint8_t> bytes;
    try {
      bytes = files.readAll(path);
    } catch (const platform::IoError& e) {
      throw PackError(fmt::format("{}: cannot read the table: {}", path, e.what()));
    }
    // The shell stops reading the archive at an entry that yields no bytes.
    if (bytes.empty()) throw PackError(fmt::format("{}: an empty table would end the reading of the archive", path));
    // "items" and "items.dat" would both become "items.dat"; libzip refuses the second when it is
    // added.
    entries.emplace_back(name.ends_with(".dat") ? name : name + ".dat", std::move(bytes));
  }
  if (entries.empty()) throw PackError(fmt::format("{}: no tables in it", tables));

  try {
    files.createDirectories(out);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot create the output folder: {}", e.what()));
  }
  const std::string target = JoinPath(out, kArchiveName);
  int error = 0;
  // ZIP_TRUNCATE ignores the content of an existing archive, so entries of tables since removed do
  // not survive.
  zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_error_t z;
    zip_error_init_with_code(&z, error);
    const std::string text = zip_error_strerror(&z);
    zip_error_fini(&z);
    throw PackError(fmt::format("cannot create {}: {}", target, text));
  }
  auto fail = [&](const std::string& what) {
    // The text has to be built first, because zip_discard frees the archive that holds the error.
    const std::string text = fmt::format("{}: {}: {}", target, what, zipError(archive));
    zip_discard(archive);
    files.remove(target);
    throw PackError(text);
  };
  for (const auto& [entry, bytes] : entries) {
    // libzip reads the buffer when the archive is closed; `entries` outlives that.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source) fail("cannot add " + entry);
    const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // libzip takes over the source only when the add succeeds; after a failure it still belongs
      // to this code.
      zip_source_free(source);
      fail("cannot add " + entry);
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0 ||
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kEntryTime, 0) < 0)
      fail("cannot set up " + entry);
  }
  // A failed close leaves the archive open, so `fail` can still read its error and discard it.
  if (zip_close(archive) < 0) fail("cannot write the archive");

  BuildResult result;
  result.files.push_back(kArchiveName);
  result.bytes = files.fileSize(target);
  return result;
}

}  // namespace shellpack
