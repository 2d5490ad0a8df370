// Runs a program as a child process: bytes in on standard input, everything it writes out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace z8::testing {

struct ProcessResult {
  int exitStatus = -1;  // exit code, or 128 + signal number when killed by a signal
  std::string out;      // standard output, bytes as written
  std::string err;      // standard error
};

struct ProcessOptions {
  std::string stdinBytes;
  bool closeStdin = false;  // start with standard input closed instead of a pipe
  std::string stdoutPath;   // when set, standard output goes to this file (e.g. /dev/full)
  std::string stdinPath;    // when set, standard input comes from this file
  bool readerGone = false;  // standard output is a pipe whose reading end is closed
};

// True once the process `pid` has ended (a zombie has), waiting up to three seconds for it: for
// what a test expects to be ended, whose reaping is not the test's.
bool processEndsSoon(int pid);

// argv[0] is the program path. Never goes through a shell.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs the program with standard output on a pipe that the test stops reading: once the first
// `firstBytes` of it arrived, `meanwhile` runs while the program waits to write more (its checks
// are over), and then the rest is read. Standard input from `stdinPath`, or empty.
ProcessResult runProcessPausingOutput(const std::vector<std::string>& argv, const std::string& stdinPath,
                                      size_t firstBytes, const std::function<void()>& meanwhile);

// Convenience: standard input from a byte string.
inline ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinBytes) {
  ProcessOptions o;
  o.stdinBytes = stdinBytes;
  return runProcess(argv, o);
}

}  // namespace z8::testing
