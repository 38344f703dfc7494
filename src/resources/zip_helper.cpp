#include "resources/zip_helper.h"

#include <zip.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "boot/util_log.h"
#include "json/data_buffer.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/util_files.h"
#include "scripting/entry_points.h"
#include "scripting/script_calls.h"

namespace Shell {

namespace {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

Archive openArchive(const std::vector<std::uint8_t>& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ArchiveError("the archive cannot be read: " + text);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    zip_source_free(source);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ArchiveError("not a readable ZIP archive: " + text);
  }
  zip_error_fini(&error);
  return Archive(archive);
}

std::string entryName(zip_t* archive, zip_uint64_t index) {
  if (ZipHelper::utf8Names) {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!raw) throw ArchiveError(std::string("entry ") + std::to_string(index) + ": " + zip_strerror(archive));
    return Util::ToValidUtf8(raw);
  }
  const char* name = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (!name) throw ArchiveError(std::string("entry ") + std::to_string(index) + ": " + zip_strerror(archive));
  return name;
}

// Refuses an archive whose recorded sizes add up past the limit, before anything is read.
// An entry without a recorded size counts as nothing here; reading it fails.
void checkTotalSize(zip_t* archive, zip_uint64_t count) {
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) continue;
    total += std::min<std::uint64_t>(stat.size, ZipHelper::kMaxTotalSize + 1);
    if (total > ZipHelper::kMaxTotalSize) {
      throw ArchiveError("the entries hold more than the limit of " + std::to_string(ZipHelper::kMaxTotalSize >> 20) +
                         " MiB in all");
    }
  }
}

// The entry's bytes, read whole into a buffer of its recorded size.
std::vector<std::uint8_t> readEntry(zip_t* archive, zip_uint64_t index, const std::string& name) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) {
    throw ArchiveError("entry " + name + ": " + zip_strerror(archive));
  }
  if (!(stat.valid & ZIP_STAT_SIZE)) throw ArchiveError("entry " + name + " has no recorded size");
  if (stat.size > ZipHelper::kMaxEntrySize) {
    throw ArchiveError("entry " + name + " is larger than the limit of " +
                       std::to_string(ZipHelper::kMaxEntrySize >> 20) + " MiB");
  }
  Entry file(zip_fopen_index(archive, index, 0));
  if (!file) throw ArchiveError("entry " + name + ": " + zip_strerror(archive));
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stat.size));
  std::size_t got = 0;
  while (got < buffer.size()) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data() + got, buffer.size() - got);
    if (n < 0) throw ArchiveError("entry " + name + ": " + zip_file_strerror(file.get()));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == buffer.size() && got != 0) {
    // libzip verifies the checksum on the read that reaches the end of the entry.
    std::uint8_t extra;
    const zip_int64_t n = zip_fread(file.get(), &extra, 1);
    if (n < 0) throw ArchiveError("entry " + name + ": " + zip_file_strerror(file.get()));
    if (n > 0) throw ArchiveError("entry " + name + " holds more bytes than its recorded size");
  }
  if (got != 0 && got != buffer.size()) {
    throw ArchiveError("entry " + name + " ends after " + std::to_string(got) + " of " + std::to_string(buffer.size()) +
                       " bytes");
  }
  buffer.resize(got);
  return buffer;
}

}  // namespace

std::string ZipHelper::TableName(std::string entryName) {
  static const std::string suffix = EntryPoints::BaseDataSuffix;
  std::string out;
  out.reserve(entryName.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t found = entryName.find(suffix, at);
    out.append(entryName, at, found == std::string::npos ? std::string::npos : found - at);
    if (found == std::string::npos) break;
    at = found + suffix.size();
  }
  return out;
}

bool ZipHelper::UnZipBaseData(const std::string& fileToUnZip) { return UnZipData(fileToUnZip, ""); }

bool ZipHelper::UnZipData(const std::string& fileToUnZip, const std::string& password) {
  if (!Util::Exists(fileToUnZip)) {
    Util::LogError("basedata不存在，路径:" + fileToUnZip);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::files().readAll(fileToUnZip);
  } catch (const std::exception& e) {
    Util::LogError(std::string("解压basedata.txt出错.原因:") + e.what());
    Util::LogError("成功解压table数量为0");
    return false;
  }
  return UnZipBytes(std::move(bytes), password);
}

bool ZipHelper::UnZipBytes(std::vector<std::uint8_t> archiveBytes, const std::string& password) {
  std::size_t tables = 0;
  bool ok = true;
  try {
    Archive archive = openArchive(archiveBytes);
    if (!password.empty() && zip_set_default_password(archive.get(), password.c_str()) != 0) {
      throw ArchiveError(std::string("the password was refused: ") + zip_strerror(archive.get()));
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) throw ArchiveError(std::string("the entries cannot be listed: ") + zip_strerror(archive.get()));
    checkTotalSize(archive.get(), static_cast<zip_uint64_t>(count));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
      const std::string name = entryName(archive.get(), i);
      if (name.empty()) continue;
      std::vector<std::uint8_t> data = readEntry(archive.get(), i, name);
      if (data.empty()) break;
      ++tables;
      auto buffer = std::make_shared<Bases::DataBuffer>(std::move(data));
      Util::CallMethod(EntryPoints::GameModule, EntryPoints::GameCreateTable,
                       {TableName(name), nativeValue(std::move(buffer))});
    }
  } catch (const std::exception& e) {
    Util::LogError(std::string("解压basedata.txt出错.原因:") + e.what());
    ok = false;
  }
  if (tables == 0) Util::LogError("成功解压table数量为0");
  return ok;
}

}  // namespace Shell
