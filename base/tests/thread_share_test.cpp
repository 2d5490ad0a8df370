#include "z8/base/thread_share.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace z8 {
namespace {

// Every part runs once, whether the system gives threads or none: a default stack larger than
// any address space makes every thread's start fail, as a process limit does.
TEST(ThreadShareDeathTest, RunsEveryPartOnceWithOrWithoutThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [](bool noThreads) {
    if (noThreads) {
      pthread_attr_t huge;
      pthread_attr_init(&huge);
      pthread_attr_setstacksize(&huge, size_t(1) << 46);
      pthread_setattr_default_np(&huge);
    }
    std::vector<std::atomic<int>> ran(9);
    runOnThreads(ran.size(), [&](size_t i) { ++ran[i]; });
    for (auto& r : ran)
      if (r != 1) std::exit(1);
    std::exit(0);
  };
  EXPECT_EXIT(run(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run(true), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace z8
