// Whole-file replacement that a crash cannot tear, and the storage-full test of the shell.
//
// A file is written under a temporary name in the same folder and renamed over the target
// once complete, so at any moment the target holds either its old content or the new one.
// Every function goes through platform::files(), so injected faults apply. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Shell::Util {

// The temporary name beside `path` that its replacement is written under: path + ".tmp";
// for a path inside the data folder, "~" is added while that is a resource that the local or
// the remote list names (Md5Manager::IsListed), so no write destroys a listed file.
std::string TempPathFor(const std::string& path);
// The same for the file of resource `name`, except that a list naming both "x" and "x.tmp"
// must not have one written through the other: while name + the suffix is a listed name
// (listed answers true), "~" is added to the suffix.
std::string TempPathFor(const std::string& path, const std::string& name,
                        const std::function<bool(const std::string& name)>& listed);

// Writes bytes to TempPathFor(path), then renames it over path. Throws platform::IoError
// (with the platform's text, e.g. "Disk full: ...") when a step fails; the temporary file
// is then removed and path keeps what it held. listed, when given, names more resources the
// temporary name must avoid (data-folder names).
using ListedName = std::function<bool(const std::string& name)>;
void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, const ListedName& listed = {});
void WriteTextAtomic(const std::string& path, std::string_view text, const ListedName& listed = {});

// Whether a failure text says the storage ran out of space ("Disk full", the platform's
// wording). A web request's HTTP status text ("HTTP/1.1 507 ...") never counts, so a
// server cannot stop the download by naming its status that way.
bool IsDiskFull(std::string_view failure);

}  // namespace Shell::Util
