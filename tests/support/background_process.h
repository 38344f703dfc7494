// Runs a program in the background for end-to-end tests: a server that the test talks to while
// it runs. Standard output and standard error are drained by a thread of its own (so a chatty
// program never blocks on a full pipe); the test reads standard output line by line, typically
// to wait for a "ready" line. The program runs in its own process group with default signal
// handling; the destructor stops it (SIGTERM to the group, SIGKILL after a grace period) and
// reaps it, so a failing test leaves no process behind.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testing_support {

class BackgroundProcess {
 public:
  struct Options {
    std::string workingDirectory;          // empty: the test's own
    std::vector<std::string> environment;  // "NAME=value" entries added to (or replacing) the test's
  };

  // Starts argv[0] (a path, not searched in PATH). Throws std::runtime_error when it cannot.
  explicit BackgroundProcess(std::vector<std::string> argv);
  BackgroundProcess(std::vector<std::string> argv, Options options);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line of standard output without its line end. nullopt when none arrives within
  // the time, or when the output closed first (a last unterminated line is still returned).
  std::optional<std::string> ReadLine(double timeoutSeconds);

  // Reads lines until one starts with `prefix` and returns it. Throws std::runtime_error,
  // quoting the program's standard error, when it does not arrive in time or the program
  // closes its output first (for example because it exited with an error).
  std::string WaitForLine(std::string_view prefix, double timeoutSeconds);

  // Whether `text` appears on standard error within the time (for example a log line).
  bool WaitForStderr(std::string_view text, double timeoutSeconds);

  std::string Stdout() const;  // everything written to standard output so far
  std::string Stderr() const;  // everything written to standard error so far

  pid_t pid() const { return pid_; }

  // The exit status once it has ended (the exit code, or 128 + the signal), else nullopt.
  std::optional<int> Poll();
  // Waits at most timeoutSeconds for it to end by itself.
  std::optional<int> Wait(double timeoutSeconds);
  // Sends `signal` to its process group (nothing once it has been reaped).
  void Signal(int signal);
  // SIGTERM, then SIGKILL when still running after graceSeconds; returns the exit status.
  int Stop(double graceSeconds = 5);

 private:
  void Drain();
  std::string Describe() const;

  std::string program_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int outFd_ = -1;
  int errFd_ = -1;
  int wakeFds_[2] = {-1, -1};  // lets the destructor end Drain when the pipes stay open

  mutable std::mutex mutex_;  // guards out_, err_, readPos_, outClosed_, errClosed_
  std::condition_variable changed_;
  std::string out_;
  std::string err_;
  std::size_t readPos_ = 0;
  bool outClosed_ = false;
  bool errClosed_ = false;
  std::thread reader_;
};

}  // namespace testing_support
