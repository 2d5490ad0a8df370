// Runs the built preflight with arguments and no standard input.
#pragma once

#include <string>
#include <vector>

#include "z8/testing/process.h"

namespace z8::preflight::fixtures {

inline constexpr char kPreflight[] = PREFLIGHT_PATH;

inline z8::testing::ProcessResult runOn(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kPreflight};
  argv.insert(argv.end(), args.begin(), args.end());
  return z8::testing::runProcess(argv, std::string());
}

}  // namespace z8::preflight::fixtures
