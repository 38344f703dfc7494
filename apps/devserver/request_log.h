// The server's log: one line per request and a few start-up notes, to standard error or to a
// file (appended). Each line starts with the seconds since start, so retry and watchdog timings
// can be read off a run. Thread-safe; every line is flushed at once.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace devserver {

// A number of seconds (or a rate) as log lines print it: shortest form, "0.25", "3".
inline std::string Seconds(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

class RequestLog {
 public:
  RequestLog();  // standard error
  // Appends to `file`; throws std::runtime_error naming the file when it cannot be opened.
  explicit RequestLog(const std::filesystem::path& file);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void Line(std::string_view text);

 private:
  std::mutex mutex_;  // guards writes to out_
  std::FILE* out_;
  bool owned_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace devserver
