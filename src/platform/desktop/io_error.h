// IoError from an errno value, with the texts the file interface promises.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform {

// The platform text for an errno value: "Disk full" for ENOSPC and EDQUOT, strerror otherwise.
std::string ioErrorText(int errorNumber);
// Throws IoError(ioErrorText(errorNumber) + ": " + path, errorNumber).
[[noreturn]] void throwIoError(int errorNumber, const std::string& path);

}  // namespace platform
