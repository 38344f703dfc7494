// Helpers of the base data tests: ZIP archives written with libzip, and a script host that
// records every table handed to "Game.CreateTable".
#pragma once

#include <zip.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json/data_buffer.h"
#include "json/memory_stream.h"
#include "scripting/script_calls.h"
#include "scripting/script_value.h"

namespace zip_test {

struct ZipEntry {
  std::string name;
  std::string content;
  zip_flags_t nameEncoding = ZIP_FL_ENC_GUESS;
  bool stored = false;  // no compression, so the test can find and damage the bytes
  const char* password = nullptr;
};

// Writes the archive to path (an archive of no entries is written by hand: libzip writes no
// file for it).
inline void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  if (entries.empty()) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const unsigned char eocd[22] = {'P', 'K', 5, 6};
    std::fwrite(eocd, 1, sizeof eocd, f);
    std::fclose(f);
    return;
  }
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed for " + path);
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, e.nameEncoding | ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(archive));
    if (e.stored) zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
    if (e.password && zip_file_set_encryption(archive, index, ZIP_EM_AES_256, e.password) != 0) {
      throw std::runtime_error(std::string("zip_file_set_encryption: ") + zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(archive));
}

struct Table {
  std::string name;
  std::string bytes;
};

// Records "Game.CreateTable"(name, DataBuffer) and every other call's path; onTable runs
// after each table is recorded.
class TableHost : public Shell::ScriptHost {
 public:
  std::vector<Table> tables;
  std::vector<std::string> calls;
  std::function<void(const Table&)> onTable;
  std::optional<std::vector<Shell::ScriptValue>> callFunction(const std::string& path,
                                                              const std::vector<Shell::ScriptValue>& args) override {
    calls.push_back(path);
    if (path != "Game.CreateTable") return std::vector<Shell::ScriptValue>{};
    if (args.size() != 2) throw std::runtime_error("CreateTable takes two arguments");
    auto buffer = Shell::nativeObject<Bases::DataBuffer>(args[1]);
    if (!buffer || !buffer->stream) throw std::runtime_error("CreateTable got no DataBuffer");
    const auto& bytes = *buffer->stream->Buffer();
    tables.push_back({std::get<std::string>(args[0]), std::string(bytes.begin(), bytes.end())});
    if (onTable) onTable(tables.back());
    return std::vector<Shell::ScriptValue>{};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Table& t : tables) out.push_back(t.name);
    return out;
  }
};

}  // namespace zip_test
