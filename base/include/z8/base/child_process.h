// Runs a program as a child process with binary pipes, never through a shell: the host's runs of
// the toolkit's programs and the tests' runs alike. A child and whatever it started are ended
// together when it ends, is killed or passes its deadline (a process group of its own on POSIX, a
// job object on Windows).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace z8 {

struct ChildInput {
  std::span<const uint8_t> bytes;  // written to standard input while the output is read
  int fd = -1;                     // when >= 0, standard input is this descriptor instead
  bool closed = false;             // standard input closed altogether, so reading it fails
};

struct ChildOutput {
  size_t cap = 0;               // standard output beyond this kills the child
  size_t expected = 0;          // sizes the buffer up front
  int fd = -1;                  // when >= 0, standard output goes to this descriptor, unread
  size_t errorCap = 64 * 1024;  // standard error beyond this is dropped
  double deadlineSeconds = 0;   // when > 0, a child still running after this long is killed
  // When > 0, a child to be ended (its deadline, a stop request) is asked first with SIGTERM and
  // killed only after this long: for a child that has children and files of its own to clean up
  // (POSIX; on Windows the job is ended at once).
  double graceSeconds = 0;
};

// What the system refused a start for want of, which other work ending may give back: open files
// (descriptors, handles), processes or threads, memory.
enum class Shortage { none, openFiles, processes, memory };

struct ChildResult {
  bool started = false;
  std::string startError;              // why the program could not be started
  Shortage shortage = Shortage::none;  // when it was for want of a resource
  bool exited = false;                 // false: ended by a signal
  int exitStatus = -1;
  int signal = 0;
  bool outputOverflow = false;  // standard output passed the cap; the child was killed
  bool timedOut = false;        // the deadline passed; the child was killed
  std::vector<uint8_t> out;
  std::string err;  // standard error, up to its cap
};

// For a folder's worker, before it starts any child: the children it starts join its own process
// group instead of one each, so that its parent, which ends the worker's group, ends them with it
// even when the worker is killed and cannot end them itself; the worker then ends each child
// alone. (On Windows a worker's children are in jobs inside its own already.)
void childrenJoinOwnGroup();

ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildInput& input,
                     const ChildOutput& output);

// The first shortage a start of this process met, or none: every caller fails its work when a
// start fails, so a process whose work failed after one failed for that want.
Shortage startShortage();

// `outputCap` bounds standard output; `expectedOut` sizes its buffer up front.
inline ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildInput& input,
                            size_t outputCap, size_t expectedOut = 0) {
  ChildOutput output;
  output.cap = outputCap;
  output.expected = expectedOut;
  return runChild(program, args, input, output);
}

}  // namespace z8
