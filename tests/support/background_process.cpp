/*
 * Starts a program with its output on two pipes and lets a test read that output, signal the
 * program and collect its exit status. The constructor spawns the child and then starts a thread
 * running Drain, which appends what arrives to out_ and err_ under mutex_ and notifies changed_.
 * ReadLine, WaitForLine and WaitForStderr sleep on changed_ and look only at those buffers, not at
 * the pipes. The child's state lives in pid_ and status_, which Drain does not touch and no lock
 * guards. Poll is the one place that reaps, and Wait, Signal and Stop go through it. The
 * destructor stops the child, ends the thread and only then closes the descriptors.
 */
#include "support/background_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Turns a relative timeout into a point on the steady clock, so changing the system time neither
// shortens nor stretches a wait.
Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Folds a raw waitpid status into one number as shells do: exit code 3 gives 3, death by SIGKILL
// (9) gives 128 + 9 = 137.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The test's environment with `extra` entries added; an entry replaces one of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    // The name keeps its equals sign: "HOME=/root" gives "HOME=". Both sides are cut the same way
    // and compared whole, so "HOME=" does not replace "HOMEDIR=".
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || std::string_view(x).substr(0, x.find('=') + 1) == name;
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace

BackgroundProcess::BackgroundProcess(std::vector<std::string> argv) : BackgroundProcess(std::move(argv), Options{}) {}

BackgroundProcess::BackgroundProcess(std::vector<std::string> argv, Options options) {
  if (argv.empty()) throw std::invalid_argument("BackgroundProcess needs a program to run");
  program_ = argv[0];
  int outPipe[2], errPipe[2];
  // Close-on-exec, so programs that other threads start meanwhile do not inherit our ends
  // (an inherited write end would keep the pipe from ever reporting end of file).
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2 failed: ") + std::strerror(errno));
  if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(wakeFds_, O_CLOEXEC) != 0) {
    const int e = errno;
    close(outPipe[0]);
    close(outPipe[1]);
    throw std::runtime_error(std::string("pipe2 failed: ") + std::strerror(e));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the copy, so the child keeps descriptors 1 and 2 while the
  // original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }

  // Own process group (so Stop reaches anything it starts), no blocked signals, and default
  // handling of the signals a test runner may have changed.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 means a new group whose id is the child's own pid, which is why Signal and Stop can
  // address it as -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  // These pointers refer to the strings in argv, and those in envp to env, so both vectors must
  // stay unchanged until posix_spawn returns.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env = Environment(options.environment);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must give up its write ends, or the reader would not see end of file after the
  // child exits.
  close(outPipe[1]);
  close(errPipe[1]);
  // posix_spawn returns the error number itself instead of setting errno. The destructor does not
  // run when a constructor throws, so the descriptors are closed here by hand.
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    CloseFd(wakeFds_[0]);
    CloseFd(wakeFds_[1]);
    throw std::runtime_error("cannot start " + program_ + ": " + std::strerror(rc) +
                             (options.workingDirectory.empty() ? "" : " (in " + options.workingDirectory + ")"));
  }
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  // Started last, because Drain uses outFd_, errFd_ and wakeFds_ as soon as it runs.
  reader_ = std::thread([this] { Drain(); });
}

BackgroundProcess::~BackgroundProcess() {
  Stop();
  if (reader_.joinable()) {
    // A descendant that left the process group may still hold the pipes open: wake the reader.
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(wakeFds_[1], &byte, 1);
    // Join before closing: the thread still polls and reads these descriptors until it ends.
    reader_.join();
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
  CloseFd(wakeFds_[0]);
  CloseFd(wakeFds_[1]);
}

void BackgroundProcess::Drain() {
  pollfd fds[3] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  char buffer[65536];
  // Counts the output pipes not yet at end of file; the wake pipe is not included.
  int open = 2;
  while (open > 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].revents) break;
    // Standard error first: a program that reports an error and exits must have that report
    // read before the end of its standard output wakes a waiting test.
    for (int i = 1; i >= 0; --i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // Read before taking the lock, so a test thread is not held up by the system call. An
      // interrupted read loses nothing, as the next poll reports the same data again.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard lock(mutex_);
      if (n > 0) {
        (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
      } else {
        // poll ignores negative descriptors, so a finished pipe no longer wakes the loop. A read
        // error other than EINTR ends the stream in the same way as end of file.
        fds[i].fd = -1;  // closed in the destructor
        --open;
        (i == 0 ? outClosed_ : errClosed_) = true;
      }
      changed_.notify_all();
    }
  }
  // Leaving through a break skips the per-pipe flags, so both are set here. Otherwise a waiting
  // test would sit out its whole timeout for output that nobody reads any more.
  std::lock_guard lock(mutex_);
  outClosed_ = true;
  errClosed_ = true;
  changed_.notify_all();
}

std::optional<std::string> BackgroundProcess::ReadLine(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  std::size_t end = std::string::npos;
  // The predicate searches from readPos_ at each wakeup and leaves its result in end. It is
  // checked even when the deadline has passed, so a zero timeout still returns a line already
  // buffered.
  changed_.wait_until(lock, After(timeoutSeconds), [&] {
    end = out_.find('\n', readPos_);
    return end != std::string::npos || outClosed_;
  });
  if (end == std::string::npos) {
    if (!outClosed_ || readPos_ >= out_.size()) return std::nullopt;
    end = out_.size();  // the last line had no line end
  }
  std::string line = out_.substr(readPos_, end - readPos_);
  // With "ab\r\ncd", the first call finds end = 3, returns "ab" and moves readPos_ to 4. Once the
  // output has closed, the next returns "cd" with end = 6, and the min keeps readPos_ at 6 instead
  // of 7, so the call after that gives nullopt.
  readPos_ = std::min(end + 1, out_.size());
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string BackgroundProcess::WaitForLine(std::string_view prefix, double timeoutSeconds) {
  // One deadline covers all lines read, so a program that keeps printing other lines cannot extend
  // the wait. Lines that do not match are consumed and later ReadLine calls will not return them.
  const auto deadline = After(timeoutSeconds);
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    auto line = ReadLine(left > 0 ? left : 0);
    if (line && line->rfind(prefix, 0) == 0) return *line;
    if (!line) {
      bool closed;
      {
        // This lock must be released before Describe is called, which takes the same non-recursive
        // mutex.
        std::unique_lock lock(mutex_);
        closed = outClosed_;
        // The program's last words on standard error may still be in the pipe.
        if (closed) changed_.wait_for(lock, std::chrono::seconds(2), [&] { return errClosed_; });
      }
      throw std::runtime_error(program_ + ": no line starting with \"" + std::string(prefix) + "\" " +
                               (closed ? "before its output closed" : "within the time") + "; " + Describe());
    }
  }
}

// Searches everything collected so far and consumes nothing, so text that arrived before the call
// counts and a repeated call finds it again.
bool BackgroundProcess::WaitForStderr(std::string_view text, double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  // Standard error closes with standard output or soon after; past that nothing new arrives.
  return changed_.wait_until(lock, After(timeoutSeconds), [&] {
    return err_.find(text) != std::string::npos || errClosed_;
  }) && err_.find(text) != std::string::npos;
}

std::string BackgroundProcess::Describe() const {
  std::string text;
  if (status_) text += "exit status " + std::to_string(*status_) + "; ";
  std::lock_guard lock(mutex_);
  text += "standard error: " + (err_.empty() ? std::string("(empty)") : err_);
  return text;
}

std::string BackgroundProcess::Stdout() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string BackgroundProcess::Stderr() const {
  std::lock_guard lock(mutex_);
  return err_;
}

std::optional<int> BackgroundProcess::Poll() {
  // Once a status is stored, waitpid is not called again: the pid is free for reuse after reaping.
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  pid_t r;
  do {
    // WNOHANG makes this return 0 while the child still runs, which leaves status_ empty.
    r = waitpid(pid_, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    status_ = StatusOf(raw);
  } else if (r < 0) {
    status_ = -1;  // not our child any more (reaped elsewhere)
  }
  return status_;
}

std::optional<int> BackgroundProcess::Wait(double timeoutSeconds) {
  const auto deadline = After(timeoutSeconds);
  // Polls before looking at the clock, so a timeout of 0 still notices a child that has already
  // ended.
  while (!Poll()) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_;
}

void BackgroundProcess::Signal(int signal) {
  // A child that has exited but is not yet reaped keeps its pid, so polling first ensures the
  // number still belongs to this child when kill uses it.
  if (!Poll()) kill(-pid_, signal);
}

int BackgroundProcess::Stop(double graceSeconds) {
  if (pid_ <= 0) return -1;
  if (Poll()) return *status_;
  kill(-pid_, SIGTERM);
  if (!Wait(graceSeconds)) {
    kill(-pid_, SIGKILL);
    // SIGKILL cannot be caught, but the child still has to be reaped. The limit keeps a child
    // stuck in the kernel from hanging the test; the result is then -1.
    Wait(60);
  }
  return status_.value_or(-1);
}

}  // namespace testing_support
