// A result or progress report of the thread manager: a notification name of NotiConst and
// its parameter (a file name, a "12.34 kb/s" text, or nothing).
#pragma once

#include <any>
#include <string>

namespace Shell {

class NotiData {
 public:
  NotiData(std::string name, std::any param = {}) : evName(std::move(name)), evParam(std::move(param)) {}

  std::string evName;
  std::any evParam;
};

}  // namespace Shell
