// Runs a program for end-to-end tests: arguments as a list, output captured, bounded time.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exitCode = -1;  // -1 when killed for running too long or by a signal
  bool timedOut = false;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv[0] with the given arguments, waits at most timeoutSeconds (then kills it).
ProcessResult runProcess(const std::vector<std::string>& argv, double timeoutSeconds = 60);

}  // namespace testing_support
