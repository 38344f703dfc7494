#include "request_log.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace devserver {

RequestLog::RequestLog() : out_(stderr), owned_(false), start_(std::chrono::steady_clock::now()) {}

RequestLog::RequestLog(const std::filesystem::path& file)
    : out_(std::fopen(file.c_str(), "a")), owned_(true), start_(std::chrono::steady_clock::now()) {
  if (!out_) {
    throw std::runtime_error(file.string() + ": cannot open the log file for appending (" + std::strerror(errno) + ")");
  }
}

RequestLog::~RequestLog() {
  if (owned_) std::fclose(out_);
}

void RequestLog::Line(std::string_view text) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%9.3f %.*s\n", seconds, static_cast<int>(text.size()), text.data());
  std::fflush(out_);
}

}  // namespace devserver
