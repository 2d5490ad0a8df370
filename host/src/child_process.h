// Runs one toolkit program as a child process with binary pipes, never through a shell.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace z8::host {

struct ChildInput {
  std::span<const uint8_t> bytes;  // written to standard input while the output is read
  int fd = -1;                     // when >= 0, standard input is this descriptor instead
};

struct ChildResult {
  bool started = false;
  std::string startError;          // why the program could not be started
  bool exited = false;             // false: ended by a signal
  int exitStatus = -1;
  int signal = 0;
  bool outputOverflow = false;     // standard output passed the cap; the child was killed
  std::vector<uint8_t> out;
  std::string err;                 // standard error, the first 64 KiB
};

// `outputCap` bounds standard output; `expectedOut` sizes its buffer up front.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildInput& input, size_t outputCap, size_t expectedOut = 0);

}  // namespace z8::host
