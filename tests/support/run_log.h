// Reading a gameshell run's log in end-to-end tests.
#pragma once

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace testing_support {

// The names whose transfers a run started (the downloader logs each URL without its stamp).
inline std::set<std::string> downloadedNames(const std::string& log) {
  std::set<std::string> names;
  static const std::regex line(R"(^\d+ http://127\.0\.0\.1:\d+/assets/Norvax/StreamingAssets/(\S+)$)");
  std::istringstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) names.insert(m[1].str());
  }
  return names;
}

}  // namespace testing_support
