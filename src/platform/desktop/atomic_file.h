// Crash-safe replacement of a small file: readers see the old content or the new, never a mix.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

// Writes bytes to path + ".tmp" (created with mode, never through a symbolic link), flushes
// it to the disk, renames it over path and flushes the folder. On failure the temporary file
// is removed, path keeps its old content, and IoError names path.
void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace platform
