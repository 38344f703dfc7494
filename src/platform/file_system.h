// Files as the shell needs them: whole-file reads and writes, folders, and chunked streams for
// files too big to hold in memory.
//
// Paths are plain UTF-8 text, absolute or relative to the working directory, with "/" as the
// separator. Every failure throws IoError whose message is the platform's text followed by the
// path, e.g. "No such file or directory: /data/x/files.txt". A write that runs out of space
// (ENOSPC or EDQUOT) reads "Disk full: <path>"; the shell recognises a full disk by that text.
//
// Implementations may be used from several threads at once (the web client's I/O thread
// streams downloads through openWrite while the main thread works on other files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IoError : public std::runtime_error {
 public:
  // errorNumber is the errno behind the failure, or 0 when there is none (an injected fault).
  explicit IoError(const std::string& message, int errorNumber = 0)
      : std::runtime_error(message), errorNumber_(errorNumber) {}
  int errorNumber() const { return errorNumber_; }

 private:
  int errorNumber_;
};

// Sequential reader over one open file.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Reads up to n bytes into buffer; returns the count, 0 at the end of the file.
  virtual std::size_t read(void* buffer, std::size_t n) = 0;
  // Size of the file when it was opened.
  virtual std::uint64_t size() const = 0;
};

// Sequential writer into one file, created or truncated when opened. Data may be buffered:
// close() reports the last failures, so call it and check; the destructor closes quietly.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual void write(const void* data, std::size_t n) = 0;
  virtual void close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Follow symbolic links; false on any failure.
  virtual bool exists(const std::string& path) const = 0;
  virtual bool isDirectory(const std::string& path) const = 0;
  // Size of a regular file.
  virtual std::uint64_t fileSize(const std::string& path) const = 0;

  virtual std::vector<std::uint8_t> readAll(const std::string& path) const = 0;
  virtual std::string readText(const std::string& path) const = 0;

  // Creates or truncates the file; parent folders must exist. Not atomic: write to a
  // temporary name and rename() when a reader must never see a half-written file.
  virtual void writeAll(const std::string& path, std::span<const std::uint8_t> bytes) = 0;
  void writeText(const std::string& path, std::string_view text) {
    writeAll(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  // Appends, creating the file when missing.
  virtual void appendText(const std::string& path, std::string_view text) = 0;

  // Removes a file or an empty folder; false when nothing was there.
  virtual bool remove(const std::string& path) = 0;
  // Removes a file or a folder with everything in it; returns the number of entries removed
  // (0 when nothing was there).
  virtual std::uint64_t removeAll(const std::string& path) = 0;
  // Moves from onto to, atomically replacing an existing file at to.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Creates the folder and its missing parents; nothing happens when it exists.
  virtual void createDirectories(const std::string& path) = 0;

  // The entries below dir as paths relative to it, "/"-separated and sorted bytewise.
  // Folders end with "/" (e.g. "lua/", "lua/game_lua.abpk"); recursive also lists their
  // contents. Symbolic links to folders are listed but not entered.
  virtual std::vector<std::string> list(const std::string& dir, bool recursive = false) const = 0;

  virtual std::unique_ptr<FileReader> openRead(const std::string& path) const = 0;
  virtual std::unique_ptr<FileWriter> openWrite(const std::string& path) = 0;

  // Asked before each piece of a copy with the bytes copied so far; false stops the copy there.
  using CopyProceed = std::function<bool(std::uint64_t copied)>;
  // Copies the file at from into to, created or truncated (its folder must exist), as the
  // platform copies fastest (in the kernel where it can), and returns the bytes copied. nullopt
  // when from holds no file (nothing there, or a folder); to is then untouched. Write faults
  // apply as they do to openWrite. When proceed answers false, to is left as far as it got
  // and the count so far is returned.
  virtual std::optional<std::uint64_t> copyFile(const std::string& from, const std::string& to,
                                                const CopyProceed& proceed = {}) = 0;
};

}  // namespace platform
