/*
 * Sends each line to the output stream, the optional log file and the bounded history under
 * mutex_, then calls the listeners with mutex_ released. Listeners run on one thread at a time
 * under dispatchMutex_, taken only after mutex_ is let go, so a listener may log or remove
 * listeners itself. Such nested lines are still written and kept, but t_dispatching stops them
 * from being dispatched again.
 */
#include "platform/desktop/console_log_sink.h"

#include "platform/desktop/io_error.h"

#include <atomic>
#include <cerrno>
#include <iostream>

#include "platform/file_system.h"

namespace platform {

// Shared between listeners_ and the snapshots taken by write, so a listener's function stays alive
// through a dispatch even after it is erased.
struct ConsoleLogSink::Slot {
  ListenerId id;
  Listener fn;
  std::atomic<bool> active{true};
};

namespace {
// Set while this thread runs listeners, so their own lines do not loop back to them.
thread_local bool t_dispatching = false;
}  // namespace

ConsoleLogSink::ConsoleLogSink(std::ostream& out, std::size_t historyLimit) : out_(out), historyLimit_(historyLimit) {}

ConsoleLogSink::ConsoleLogSink() : ConsoleLogSink(std::cerr) {}

ConsoleLogSink::~ConsoleLogSink() = default;

std::string_view ConsoleLogSink::prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Log:
      return "";
    case LogLevel::Warning:
      return "Warning: ";
    case LogLevel::Error:
      return "Error: ";
    case LogLevel::Exception:
      return "Exception: ";
  }
  return "";
}

void ConsoleLogSink::write(LogLevel level, std::string_view line) {
  std::vector<std::shared_ptr<Slot>> listeners;
  {
    std::lock_guard lock(mutex_);
    out_ << prefix(level) << line << '\n';
    if (level != LogLevel::Log) out_.flush();
    if (file_.is_open()) {
      // Flushed per line so the file holds everything up to a crash.
      file_ << prefix(level) << line << '\n';
      file_.flush();
    }
    if (historyLimit_ > 0) {
      // With a limit of 3, the fourth line pushes out the first.
      if (history_.size() == historyLimit_) history_.pop_front();
      history_.push_back({level, std::string(line)});
    }
    if (t_dispatching || listeners_.empty()) return;
    listeners = listeners_;
  }
  std::lock_guard dispatch(dispatchMutex_);
  t_dispatching = true;
  try {
    for (const auto& slot : listeners) {
      // Checked at the moment of the call: the snapshot may still hold a listener removed after it
      // was taken.
      if (slot->active.load()) slot->fn(level, line);
    }
  } catch (...) {
    // Cleared before rethrowing, or this thread's later lines would reach no listener.
    t_dispatching = false;
    throw;
  }
  t_dispatching = false;
}

LogSink::ListenerId ConsoleLogSink::addListener(Listener listener) {
  std::lock_guard lock(mutex_);
  auto slot = std::make_shared<Slot>();
  slot->id = nextId_++;
  slot->fn = std::move(listener);
  listeners_.push_back(slot);
  return slot->id;
}

void ConsoleLogSink::removeListener(ListenerId id) {
  {
    std::lock_guard lock(mutex_);
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->active.store(false);
        listeners_.erase(it);
        break;
      }
    }
  }
  // Wait for a dispatch on another thread that may be inside the listener right now.
  std::lock_guard wait(dispatchMutex_);
}

void ConsoleLogSink::openLogFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Opened into a local stream first, so on failure the log file already in use stays open.
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file.is_open()) throwIoError(errno != 0 ? errno : EIO, path);
  file_ = std::move(file);
}

void ConsoleLogSink::closeLogFile() {
  std::lock_guard lock(mutex_);
  file_.close();
}

std::vector<ConsoleLogSink::Entry> ConsoleLogSink::history() const {
  std::lock_guard lock(mutex_);
  return {history_.begin(), history_.end()};
}

void ConsoleLogSink::clearHistory() {
  std::lock_guard lock(mutex_);
  history_.clear();
}

}  // namespace platform
