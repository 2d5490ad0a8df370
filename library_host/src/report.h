// What the test host prints: one "key=value" line per finding, and whether every check held.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace z8::windows {

class Report {
 public:
  // A line that is only information.
  void note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
  }
  // A line that states a check; a false one marks the run as failed.
  void check(bool holds, const char* format, ...) {
    std::fputs(holds ? "ok   " : "FAIL ", stdout);
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    failed_ = failed_ || !holds;
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

}  // namespace z8::windows
