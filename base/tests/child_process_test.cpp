#include "z8/base/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <numeric>
#include <string>

#include "z8/testing/process.h"

namespace z8 {
namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Far more than a pipe holds in either direction: a runner that wrote all input before
// reading would deadlock against cat.
TEST(ChildProcess, PassesLargeInputAndOutputThroughWithoutDeadlock) {
  std::vector<uint8_t> input(8 * 1024 * 1024);
  std::iota(input.begin(), input.end(), uint8_t(0));
  ChildInput in;
  in.bytes = input;
  ChildResult r = runChild("/bin/cat", {}, in, input.size(), input.size());
  ASSERT_TRUE(r.started) << r.startError;
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.out == input);
}

TEST(ChildProcess, ReportsExitStatusSignalAndStandardErrorApart) {
  ChildResult failing = runChild("/bin/sh", {"-c", "echo said >&2; exit 5"}, {}, 1024);
  EXPECT_TRUE(failing.exited);
  EXPECT_EQ(failing.exitStatus, 5);
  EXPECT_EQ(failing.err, "said\n");
  EXPECT_TRUE(failing.out.empty());

  ChildResult killed = runChild("/bin/sh", {"-c", "kill -9 $$"}, {}, 1024);
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.signal, 9);
}

TEST(ChildProcess, PassesArgumentsLiterallyWithoutAShell) {
  ChildResult r = runChild("/bin/echo", {"a b", "$HOME", "*"}, {}, 1024);
  EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "a b $HOME *\n");
}

TEST(ChildProcess, SurvivesAChildThatExitsWithoutReadingItsInput) {
  std::vector<uint8_t> input(4 * 1024 * 1024, 7);
  ChildInput in;
  in.bytes = input;
  ChildResult r = runChild("/bin/true", {}, in, 1024);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(ChildProcess, ReadsStandardInputFromADescriptor) {
  int fd = ::open("/proc/self/cmdline", O_RDONLY);
  ASSERT_GE(fd, 0);
  ChildInput in;
  in.fd = fd;
  ChildResult r = runChild("/usr/bin/wc", {"-c"}, in, 1024);
  ::close(fd);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_FALSE(r.out.empty());
}

TEST(ChildProcess, KillsAChildThatWritesMoreThanTheCap) {
  ChildResult r = runChild("/usr/bin/yes", {}, {}, 100000);
  EXPECT_TRUE(r.outputOverflow);
  EXPECT_LE(r.out.size(), 100000u);
}

// A child that hangs is ended at its deadline, whether it keeps its output open or closed it.
TEST(ChildProcess, EndsAChildThatRunsPastItsDeadline) {
  struct Row {
    const char* label;
    std::vector<std::string> args;
  } rows[] = {
      {"output open", {"-c", "exec sleep 30"}},
      {"output closed", {"-c", "exec sleep 30 >&- 2>&-"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ChildOutput output;
    output.cap = 1024;
    output.deadlineSeconds = 0.2;
    auto start = std::chrono::steady_clock::now();
    ChildResult r = runChild("/bin/sh", row.args, {}, output);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.exited);
    EXPECT_LT(seconds, 10);
  }
  ChildOutput generous;
  generous.cap = 1024;
  generous.deadlineSeconds = 20;
  ChildResult quick = runChild("/bin/sh", {"-c", "exit 4"}, {}, generous);
  EXPECT_FALSE(quick.timedOut);
  EXPECT_EQ(quick.exitStatus, 4);
}

// A program that leaves a background process holding its pipes has still ended: its answer counts
// at once, and the rest of its process group goes with it, on exit as at the deadline.
TEST(ChildProcess, EndsTheWholeProcessGroupOfAChild) {
  struct Row {
    const char* label;
    const char* script;
    double deadline;
    bool timesOut;
  } rows[] = {
      {"exits, grandchild holds the pipes", "sleep 30 & echo $!; exit 3", 20, false},
      {"exits, grandchild closed its pipes", "sleep 30 >/dev/null 2>&1 & echo $!; exit 3", 20, false},
      {"hangs past the deadline", "sleep 30 & echo $!; exec sleep 30", 0.3, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ChildOutput output;
    output.cap = 1024;
    output.deadlineSeconds = row.deadline;
    auto start = std::chrono::steady_clock::now();
    ChildResult r = runChild("/bin/sh", {"-c", row.script}, {}, output);
    EXPECT_LT(secondsSince(start), 5);
    EXPECT_EQ(r.timedOut, row.timesOut);
    if (!row.timesOut) { EXPECT_EQ(r.exitStatus, 3); }
    std::string out(r.out.begin(), r.out.end());
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(testing::processEndsSoon(std::stoi(out))) << "the grandchild " << out << " still runs";
  }
}

// Each child leads a process group of its own, so that ending it can take all it started.
TEST(ChildProcess, StartsEachChildInAProcessGroupOfItsOwn) {
  ChildResult r = runChild("/bin/sh", {"-c", "echo $$ $(ps -o pgid= -p $$)"}, {}, 1024);
  std::string out(r.out.begin(), r.out.end());
  size_t space = out.find(' ');
  ASSERT_NE(space, std::string::npos) << out;
  EXPECT_EQ(std::stoi(out.substr(0, space)), std::stoi(out.substr(space + 1))) << out;
}

// The host ignores SIGPIPE; its children must not inherit that.
TEST(ChildProcess, StartsTheChildWithSigpipeAtItsDefault) {
  ChildResult r = runChild("/bin/sh", {"-c", "grep SigIgn /proc/self/status"}, {}, 1024);
  std::string line(r.out.begin(), r.out.end());
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  unsigned long long ignored = std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (13 - 1)), 0u);  // SIGPIPE is signal 13
}

TEST(ChildProcess, SaysWhyAProgramCannotStart) {
  EXPECT_FALSE(runChild("/nonexistent/preflight", {}, {}, 10).started);
  ChildResult dir = runChild("/tmp", {}, {}, 10);
  EXPECT_FALSE(dir.started);
  EXPECT_EQ(dir.startError, "not an executable file");
}

}  // namespace
}  // namespace z8
