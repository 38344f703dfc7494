// Small helpers shared by the devserver tests: a scratch folder and MessagePack look-ups.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <msgpack.hpp>

#include "support/temp_folder.h"

namespace devserver_test {

// A scratch folder (removed with its content at the end) that tests write files into.
class TempDir {
 public:
  std::filesystem::path path() const { return folder_.path(); }

  std::filesystem::path Write(const std::string& name, std::string_view content) const {
    const auto file = path() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  testing_support::TempFolder folder_{"devserver-test"};
};

// The member `key` of a MessagePack map, or nullptr (also when `map` is not a map).
inline const msgpack::object* Member(const msgpack::object& map, std::string_view key) {
  if (map.type != msgpack::type::MAP) return nullptr;
  for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
    const auto& kv = map.via.map.ptr[i];
    if (kv.key.type == msgpack::type::STR && std::string_view(kv.key.via.str.ptr, kv.key.via.str.size) == key) {
      return &kv.val;
    }
  }
  return nullptr;
}

inline std::string Str(const msgpack::object& o) {
  if (o.type != msgpack::type::STR) throw std::runtime_error("not a MessagePack string");
  return std::string(o.via.str.ptr, o.via.str.size);
}

}  // namespace devserver_test
