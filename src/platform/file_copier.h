// Bulk file copies off the main thread: hand over a list of copies, poll it once a frame.
//
// The copies of one batch end in list order, on the platform's workers (a platform may copy
// several side by side, but a copy is renamed into place only after every one before it). Each
// creates the target's folder when missing and writes a temporary file, renamed over the target
// once the bytes are complete, so a kill leaves no torn file under a target name. The first
// failure ends the batch: the copies after it are not made. A missing source (or a folder in
// its place) is no failure; that copy is only skipped. Dropping the last reference to an
// unfinished batch stops it before its next read, and the copies in hand leave no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct FileCopyOrder {
  std::string source;
  std::string target;
  // Written first, then renamed to target.
  std::string temp;
};

struct FileCopyResult {
  enum class Outcome { Copied, Missing, Failed };
  Outcome outcome = Outcome::Copied;
  std::uint64_t bytes = 0;
  // For Failed: the platform's text ("Disk full", ...).
  std::string error;
};

class FileCopyBatch {
 public:
  virtual ~FileCopyBatch() = default;
  // How many copies have ended (in order); only grows. Never blocks.
  virtual std::size_t finished() const = 0;
  // The result of copy i, for i < finished().
  virtual const FileCopyResult& result(std::size_t i) const = 0;
  // True once no further copy will end (all done, or one failed).
  virtual bool isDone() const = 0;
};

class FileCopier {
 public:
  virtual ~FileCopier() = default;
  virtual std::shared_ptr<FileCopyBatch> copy(std::vector<FileCopyOrder> orders) = 0;
};

}  // namespace platform
