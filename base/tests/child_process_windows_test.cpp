// The Windows runner against a helper child of its own (child_helper_windows.cpp), under Wine.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "z8/base/child_process.h"
#include "z8/base/windows_system.h"

namespace z8 {
namespace {

// The helper program must lie in the same folder as the test program: the test's own path is cut
// after its last backslash and the helper's name added.
std::string helper() {
  std::vector<wchar_t> path(32768);
  DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
  std::string self = utf8FromWide(std::wstring(path.data(), n)).value();
  return self.substr(0, self.find_last_of('\\') + 1) + "z8_child_helper.exe";
}

std::string text(const ChildResult& r) { return std::string(r.out.begin(), r.out.end()); }

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A process that cannot be opened counts as ended, which is the usual answer once its id is gone.
bool processRunning(DWORD pid) {
  HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return false;
  // A process handle is signalled when the process ends, so a wait of zero that times out means it
  // still runs.
  const bool running = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  ::CloseHandle(h);
  return running;
}

// A Windows child gets one command line and splits it itself, so the runner must quote for that
// split. The hard cases are the empty argument, backslashes before a closing quote and a quote
// after a backslash.
TEST(ChildProcessWindows, ArgumentsArriveAsTheyWereGiven) {
  const std::vector<std::string> args = {
      "a b",   "",  "say \"hi\"", "C:\\my dir\\", "tail\\\\", "x\\\"y", "caf\xC3\xA9 \xE2\x82\xAC",
      "$HOME", "*", "%PATH%"};
  ChildResult r = runChild(
      helper(),
      [&] {
        // The helper takes its first argument as the mode and echoes the rest, one to a line.
        std::vector<std::string> all = {"args"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
      }(),
      {}, 1 << 16);
  ASSERT_TRUE(r.started) << r.startError;
  std::string expected;
  for (const auto& a : args) expected += a + "\n";
  EXPECT_EQ(text(r), expected);
}

TEST(ChildProcessWindows, PassesLargeInputAndOutputThroughWithoutDeadlock) {
  std::vector<uint8_t> input(8 * 1024 * 1024);
  std::iota(input.begin(), input.end(), uint8_t(0));
  ChildInput in;
  in.bytes = input;
  // The cap equals the size of the output, so output that just reaches it must still come back
  // whole.
  ChildResult r = runChild(helper(), {"cat"}, in, input.size(), input.size());
  ASSERT_TRUE(r.started) << r.startError;
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.out == input);
}

TEST(ChildProcessWindows, ReportsExitStatusAndStandardErrorApart) {
  ChildResult r = runChild(helper(), {"fail"}, {}, 1024);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 5);
  EXPECT_EQ(r.err, "said\n");
  EXPECT_TRUE(r.out.empty());
}

TEST(ChildProcessWindows, InheritsOnlyTheThreeStandardHandles) {
  // The event is made inheritable on purpose: otherwise no child could get it and the test would
  // pass whatever the runner did.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE stray = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
  ASSERT_NE(stray, nullptr);
  // The handle travels as a decimal number, which the helper looks up among its own handles. The
  // event stays open until the run is over.
  ChildResult r = runChild(helper(), {"handles", std::to_string(reinterpret_cast<uintptr_t>(stray))}, {}, 1024);
  ::CloseHandle(stray);
  EXPECT_EQ(text(r), "not inherited\n");
}

TEST(ChildProcessWindows, KillsAChildThatWritesMoreThanTheCap) {
  // This mode writes without end, so the call returns only if the runner stops the child.
  ChildResult r = runChild(helper(), {"spam"}, {}, 100000);
  EXPECT_TRUE(r.outputOverflow);
  EXPECT_FALSE(r.exited);
  EXPECT_LE(r.out.size(), 100000u);
}

TEST(ChildProcessWindows, EndsAChildThatRunsPastItsDeadline) {
  ChildOutput output;
  output.cap = 1024;
  output.deadlineSeconds = 0.5;
  const auto start = std::chrono::steady_clock::now();
  ChildResult r = runChild(helper(), {"sleep"}, {}, output);
  const double took = secondsSince(start);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.exited);
  // The helper would sleep for 30 seconds, so a run under 10 was cut short; the slack above the
  // half second is for slow machines.
  EXPECT_LT(took, 10.0);
}

// A grandchild holding the pipes neither keeps the runner waiting nor outlives the run.
TEST(ChildProcessWindows, EndsWhatTheChildLeftRunning) {
  ChildOutput output;
  output.cap = 1024;
  // The grandchild sleeps for 30 seconds with the pipes open. A runner that waited for the pipes
  // to close would hit this deadline and fail both the timedOut and the time check.
  output.deadlineSeconds = 20;
  const auto start = std::chrono::steady_clock::now();
  ChildResult r = runChild(helper(), {"grandchild"}, {}, output);
  const double took = secondsSince(start);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_LT(took, 10.0);
  // The helper prints the grandchild's process id and a newline, where stoul stops.
  const DWORD grandchild = DWORD(std::stoul(text(r)));
  // Ending a process takes a moment, so this polls for up to 100 times 20 ms, about two seconds.
  for (int i = 0; i < 100 && processRunning(grandchild); ++i) ::Sleep(20);
  EXPECT_FALSE(processRunning(grandchild));
}

TEST(ChildProcessWindows, SaysWhyAProgramCannotStart) {
  struct Row {
    const char* label;
    std::string program;
    const char* error;
  };
  // Cut before the backslash, so that the folder itself can serve as a program in the second row.
  const std::string folder = helper().substr(0, helper().find_last_of('\\'));
  const Row rows[] = {
      {"missing", folder + "\\no-such-program.exe", "No such file or directory"},
      {"a folder", folder, "not an executable file"},
      {"a device", "NUL", "not an executable file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ChildResult r = runChild(row.program, {}, {}, 1024);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.startError, row.error);
  }
}

}  // namespace
}  // namespace z8
