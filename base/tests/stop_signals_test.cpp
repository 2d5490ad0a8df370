#include "z8/base/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace z8 {
namespace {

void say(const char* text) {
  ssize_t ignored = ::write(2, text, std::char_traits<char>::length(text));
  (void)ignored;
}

// Holds three clean-ups, gives back the second, and asks itself to stop.
[[noreturn]] void stopWithThreeCleanupsHeld() {
  handleStopSignals("prog");
  StopCleanup first;
  StopCleanup second;
  StopCleanup third;
  first.hold([] { say("first\n"); });
  second.hold([] { say("second\n"); });
  third.hold([] { say("third\n"); });
  second.release();
  ::kill(::getpid(), SIGTERM);
  for (;;) ::pause();
}

// The clean-ups run the latest first: what was held at the start (a console's code page) goes back
// last, after what a folder run registered later (its list of files, its workers' files).
TEST(StopSignals, RunsTheCleanupsLatestFirstAndEndsWith128PlusTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stopWithThreeCleanupsHeld(), ::testing::ExitedWithCode(128 + SIGTERM),
              "^third\nfirst\nprog: stopped by SIGTERM \\(signal 15\\)\\.\n$");
}

// Another thread holds the clean-ups' lock for `heldFor` (a file being made and registered when a
// library's thread crashes); the ending waits for it a little, and says whether the clean-ups ran.
[[noreturn]] void endWhileAnotherThreadHoldsTheLock(std::chrono::milliseconds heldFor) {
  StopCleanup file;
  file.hold([] { say("removed\n"); });
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    holdingStop([&] {
      holding = true;
      std::this_thread::sleep_for(heldFor);
    });
  });
  while (!holding) std::this_thread::yield();
  say(runCleanupsBeforeEnding() ? "ran\n" : "not run\n");
  ::_exit(0);
}

TEST(StopSignals, AnEndingWaitsAMomentForTheCleanupsLockButNotForEver) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using std::chrono::milliseconds;
  EXPECT_EXIT(endWhileAnotherThreadHoldsTheLock(milliseconds(100)), ::testing::ExitedWithCode(0), "^removed\nran\n$");
  EXPECT_EXIT(endWhileAnotherThreadHoldsTheLock(milliseconds(5000)), ::testing::ExitedWithCode(0), "^not run\n$");
}

}  // namespace
}  // namespace z8
