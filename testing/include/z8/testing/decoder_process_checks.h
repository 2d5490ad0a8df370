// What both decoder programs do alike as processes, for their process tests (GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z8/testing/process.h"

namespace z8::testing {

// Any argument ends the run with status 3, writing nothing, even beside a valid input.
inline void expectEveryArgumentRefused(const std::string& program, const std::string& validInput) {
  for (const auto& args : std::vector<std::vector<std::string>>{{program, "-"}, {program, ""}, {program, "a", "b"}}) {
    SCOPED_TRACE(args.size());
    auto result = runProcess(args, validInput);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

// A write to standard output that fails (a full device, a reader gone) ends the run with status 5
// and nothing on standard error.
inline void expectFailedWritesExit5(const std::string& program, const std::string& input) {
  for (bool fullDevice : {true, false}) {
    SCOPED_TRACE(fullDevice ? "full device" : "reader gone");
    ProcessOptions options;
    options.stdinBytes = input;
    if (fullDevice)
      options.stdoutPath = "/dev/full";
    else
      options.readerGone = true;
    auto result = runProcess({program}, options);
    EXPECT_EQ(result.exitStatus, 5);
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace z8::testing
