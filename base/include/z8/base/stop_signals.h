// What a stop request (SIGTERM, SIGINT or SIGHUP) does to a program that asks for this handling:
// every child started through runChild is ended with its process group, every clean-up still
// registered runs, the latest first (temporary files are removed; a folder run's list of its files
// comes after its workers' files are gone and before the console's code page goes back), one line
// goes to standard error, and the program exits with 128 plus the signal's number. On Windows,
// Ctrl-C and Ctrl-Break count as SIGINT and closing the console, logging off or shutting down as
// SIGHUP; a child's job is ended at once.
#pragma once

#include <functional>

namespace z8 {

// Call at the start of main, before any other thread exists: the signals are blocked in every
// thread and taken by one watcher thread. `program` begins the line on standard error.
void handleStopSignals(const char* program);

// True once a stop request is being carried out: no new child starts and no new clean-up waits.
bool stopRequested();

// Runs `step` with stop requests held off: one that comes meanwhile is carried out after it, so a
// step that finishes a file and drops its clean-up is never cut in half.
void holdingStop(const std::function<void()>& step);

// Something to undo should a stop request end the program while this object holds it.
class StopCleanup {
 public:
  StopCleanup() = default;
  // False (and nothing held) when a stop request is already being carried out.
  bool hold(std::function<void()> undo);
  void release();
  ~StopCleanup() { release(); }
  StopCleanup(const StopCleanup&) = delete;
  StopCleanup& operator=(const StopCleanup&) = delete;

 private:
  unsigned long id_ = 0;
};

// Runs every clean-up still registered, for a program about to end otherwise than by a stop
// request (a library that crashed or exited under it); after it no clean-up waits any more. The
// clean-ups' lock is held only for a moment (a file made and registered, or moved into place), so
// it is waited for up to a second; false when it stayed held (its holder hangs: nothing is run).
bool runCleanupsBeforeEnding();

// Ends the program with `status`, unless a stop request is being carried out: then that decides.
[[noreturn]] void exitProcess(int status);

}  // namespace z8
