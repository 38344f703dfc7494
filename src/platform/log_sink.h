// Where the shell's log lines go: the console, a log file, and any listeners (the in-game log
// viewer, the on-screen log). Thread-safe: lines may come from any thread.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

enum class LogLevel { Log, Warning, Error, Exception };

class LogSink {
 public:
  using Listener = std::function<void(LogLevel level, std::string_view line)>;
  using ListenerId = int;

  virtual ~LogSink() = default;
  virtual void write(LogLevel level, std::string_view line) = 0;
  // Listeners run on the writing thread, in the order they were added, after the line has
  // been written out; they are never called concurrently with each other. A listener may write to the log itself (its
  // lines are not passed to listeners again) and may add or remove listeners.
  virtual ListenerId addListener(Listener listener) = 0;
  // Once this returns the listener is not called again (unless called from inside it).
  virtual void removeListener(ListenerId id) = 0;
};

}  // namespace platform
