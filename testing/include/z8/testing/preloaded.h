// A library preloaded into every program the test starts while this lives. The sanitizers'
// run time then no longer comes first, which they accept when told so.
#pragma once

#include <cstdlib>
#include <string>

namespace z8::testing {

class Preloaded {
 public:
  explicit Preloaded(const std::string& library) : options_(valueOf("ASAN_OPTIONS")) {
    ::setenv("LD_PRELOAD", library.c_str(), 1);
    ::setenv("ASAN_OPTIONS", (options_ + (options_.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
  }
  ~Preloaded() {
    ::unsetenv("LD_PRELOAD");
    if (options_.empty())
      ::unsetenv("ASAN_OPTIONS");
    else
      ::setenv("ASAN_OPTIONS", options_.c_str(), 1);
  }
  Preloaded(const Preloaded&) = delete;
  Preloaded& operator=(const Preloaded&) = delete;

 private:
  static std::string valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }
  std::string options_;
};

}  // namespace z8::testing
