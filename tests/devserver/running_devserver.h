// devserver started for an end-to-end test on a configuration file (127.0.0.1, free ports),
// returned once its ready line is out; the destructor stops it. Needs DEVSERVER_PATH.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/background_process.h"

namespace devserver_test {

struct RunningDevserver {
  explicit RunningDevserver(const std::filesystem::path& config, std::vector<std::string> extra = {})
      : process(Argv(config, std::move(extra))), ready(process.WaitForLine("devserver ready", 20)) {}

  testing_support::BackgroundProcess process;
  std::string ready;  // "devserver ready gateway=... cdn=... game=..."

 private:
  static std::vector<std::string> Argv(const std::filesystem::path& config, std::vector<std::string> extra) {
    std::vector<std::string> argv = {DEVSERVER_PATH, "--config", config.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
};

}  // namespace devserver_test
