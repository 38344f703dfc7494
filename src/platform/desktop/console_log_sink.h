// The desktop log: lines go to a stream (stderr by default) and optionally to a log file, and
// the latest ones are kept in memory so tests can read them.
#pragma once

#include <cstddef>
#include <deque>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log_sink.h"

namespace platform {

class ConsoleLogSink final : public LogSink {
 public:
  struct Entry {
    LogLevel level;
    std::string line;
    bool operator==(const Entry&) const = default;
  };

  // out must outlive the sink. historyLimit bounds the kept lines (0 keeps none).
  explicit ConsoleLogSink(std::ostream& out, std::size_t historyLimit = 1000);
  ConsoleLogSink();  // stderr
  ~ConsoleLogSink() override;

  void write(LogLevel level, std::string_view line) override;
  ListenerId addListener(Listener listener) override;
  void removeListener(ListenerId id) override;

  // Also appends every line to path; throws IoError when it cannot be opened.
  void openLogFile(const std::string& path);
  void closeLogFile();

  std::vector<Entry> history() const;
  void clearHistory();

  // "Warning: " and the like before the line; nothing for plain log lines.
  static std::string_view prefix(LogLevel level);

 private:
  struct Slot;

  std::ostream& out_;
  const std::size_t historyLimit_;

  mutable std::mutex mutex_;  // guards out_, file_, history_, listeners_, nextId_
  std::ofstream file_;
  std::deque<Entry> history_;
  std::vector<std::shared_ptr<Slot>> listeners_;
  ListenerId nextId_ = 1;

  // Held while listeners run, so removeListener can wait for a running one to finish;
  // recursive because a listener may log or remove listeners itself.
  std::recursive_mutex dispatchMutex_;
};

}  // namespace platform
