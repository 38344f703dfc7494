// A job for the thread manager's worker: a key and its parameters.
//
// "UpdateDownload": evParams = [URL, destination file path] (both std::string).
// "UpdateExtract": reserved; the worker only reports back.
#pragma once

#include <any>
#include <string>
#include <vector>

namespace Shell {

class ThreadEvent {
 public:
  ThreadEvent() = default;
  ThreadEvent(std::string key, std::vector<std::any> params) : Key(std::move(key)), evParams(std::move(params)) {}

  std::string Key;
  std::vector<std::any> evParams;
};

}  // namespace Shell
