// Hashing and file functions of Util, for the resource code and the scripts.
//
// Every digest is MD5 written as 32 lower-case hexadecimal digits. Files are read through
// platform::files() in 64 KiB chunks, so a file of any size costs one chunk of memory. The
// functions that take a path never throw for a missing or unreadable file: they answer the
// empty text (digests) or 0 (sizes), as the update code expects.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class FileReader;
}

namespace Shell::Util {

// Size of one read while hashing a file: small enough that the chunk is still in the CPU's
// cache when the digest reads it (1 MiB chunks hash about 20% slower).
inline constexpr std::size_t kHashChunkSize = 64 * 1024;

// MD5 of the UTF-8 bytes of the text.
std::string md5(std::string_view source);
// The same digest; the platform's default text encoding is UTF-8 here.
std::string convertToMd5(std::string_view sourceStr);

// MD5 of a file's content; "" when it cannot be opened or read.
std::string md5file(const std::string& file);
std::string md5fileFromPath(const std::string& path);
// MD5 of what is left in an open stream; the stream is closed (released) afterwards, also
// when a read fails, which gives "".
std::string md5file(std::unique_ptr<platform::FileReader> stream);
// MD5 of a byte buffer.
std::string md5file(std::span<const std::uint8_t> bytes);

// Lower-case hexadecimal, two digits per byte, no separators.
std::string BytesToString(std::span<const std::uint8_t> bytes);

// The file's length in bytes; 0 when it cannot be opened (missing, or a folder).
std::int64_t sizefile(const std::string& file);

// Reads the file once: sets size to the bytes read and answers their digest. On failure
// logs "> fail, error:" with the reason and answers "", leaving size unchanged.
std::string md5andSize(const std::string& file, std::int64_t& size);

// Whether a regular file (not a folder) exists at the path.
bool Exists(const std::string& path);

// The size of the regular file at path, or nullopt when there is none (one size query).
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

}  // namespace Shell::Util
