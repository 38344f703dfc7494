// The file system of the desktop: POSIX files, with write faults that tests can inject.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace platform {

class DesktopFileSystem final : public FileSystem {
 public:
  DesktopFileSystem();
  ~DesktopFileSystem() override;

  bool exists(const std::string& path) const override;
  bool isDirectory(const std::string& path) const override;
  std::uint64_t fileSize(const std::string& path) const override;
  std::vector<std::uint8_t> readAll(const std::string& path) const override;
  std::string readText(const std::string& path) const override;
  void writeAll(const std::string& path, std::span<const std::uint8_t> bytes) override;
  void appendText(const std::string& path, std::string_view text) override;
  bool remove(const std::string& path) override;
  std::uint64_t removeAll(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  void createDirectories(const std::string& path) override;
  std::vector<std::string> list(const std::string& dir, bool recursive = false) const override;
  std::unique_ptr<FileReader> openRead(const std::string& path) const override;
  std::unique_ptr<FileWriter> openWrite(const std::string& path) override;
  // copy_file_range, else sendfile, else read and write, in pieces of kCopyPiece bytes.
  std::optional<std::uint64_t> copyFile(const std::string& from, const std::string& to,
                                        const CopyProceed& proceed = {}) override;

  static constexpr std::size_t kCopyPiece = 1u << 20;

  // Fault injection for tests; both affect writeAll, appendText and openWrite (and so every
  // download streamed through openWrite). Safe to call from any thread.
  //
  // Writes to a path for which shouldFail answers true fail with IoError(message + ": " +
  // path) before the file is touched. An empty function clears the fault. shouldFail may be
  // called on any thread that writes.
  void failWrites(std::function<bool(const std::string& path)> shouldFail, std::string message);
  // After bytes more bytes have been written (counted across all files from now on), every
  // further write fails with "Disk full: <path>"; the file is then left as far as it got.
  // Removing files gives no space back. nullopt lifts the limit.
  void setFreeSpace(std::optional<std::uint64_t> bytes);

  struct Faults;

 private:
  std::shared_ptr<Faults> faults_;  // shared with open writers, which may outlive this object
};

}  // namespace platform
