// What the stop handling of every platform keeps: whether a stop is under way and the clean-ups
// still registered, all guarded by one lock that each platform's children registry shares.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace z8::detail {

struct StopState {
  // Recursive: a step run by holdingStop may register a clean-up.
  std::recursive_mutex lock;
  bool stopping = false;
  std::map<unsigned long, std::function<void()>> cleanups;
  unsigned long nextCleanup = 1;
};

// Never destroyed: the thread that carries out a stop may use it while the program exits.
StopState& stopState();

// The one line a stop prints on standard error: "PROGRAM: stopped by CAUSE.", the cause in the
// words of the platform ("SIGINT (signal 2)", "Ctrl+C").
std::string stopLine(const char* program, const std::string& cause);

}  // namespace z8::detail
