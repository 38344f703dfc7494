#include "platform/desktop/io_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string ioErrorText(int errorNumber) {
  if (errorNumber == ENOSPC || errorNumber == EDQUOT) return "Disk full";
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  return text ? std::string(text) : "Unknown error " + std::to_string(errorNumber);
}

void throwIoError(int errorNumber, const std::string& path) {
  throw IoError(ioErrorText(errorNumber) + ": " + path, errorNumber);
}

}  // namespace platform
