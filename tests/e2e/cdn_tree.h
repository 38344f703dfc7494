// Building release trees for `shellpack cdn` and reading the lists it writes, for the
// end-to-end tests that run the resource flow against a served CDN.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace e2e {

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// `size` bytes that depend only on `seed`, so two releases differ exactly where the seeds do.
inline void writeBytes(const std::filesystem::path& path, std::size_t size, unsigned seed) {
  std::filesystem::create_directories(path.parent_path());
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The i-th resource of a test release: the base data, the script bundle, then models and panels.
inline std::string resourceName(int i) {
  if (i == 0) return "basedata.txt";
  if (i == 1) return "lua/game_lua.abpk";
  return (i % 3 == 0 ? "3dmodel/r" : "ui/p") + std::to_string(100 + i) + ".abpk";
}

struct ListEntry {
  std::string md5;
  long long size = 0;
};
using List = std::map<std::string, ListEntry>;

// A files.txt ("name|md5|size" a line); lines of another shape are passed over.
inline List parseList(const std::filesystem::path& path) {
  List list;
  std::istringstream in(readAll(path));
  for (std::string line; std::getline(in, line);) {
    const std::size_t a = line.find('|');
    const std::size_t b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    list[line.substr(0, a)] = {line.substr(a + 1, b - a - 1), std::stoll(line.substr(b + 1))};
  }
  return list;
}

}  // namespace e2e
