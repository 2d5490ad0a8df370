// Windows kernel calls on Linux: the monotonic clock in nanoseconds and a plain sleep.
#include "z8/standin/kernel.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "z8/standin/kernel_clock.h"

namespace {

// The held counter's value, or -1 while it runs.
std::atomic<std::int64_t> held{-1};

std::int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

namespace z8::standin {

void holdClock() { held = monotonicNs(); }
void advanceClock(std::int64_t nanoseconds) { held += nanoseconds; }
void releaseClock() { held = -1; }

}  // namespace z8::standin

void WINAPI Sleep(DWORD milliseconds) {
  timespec delay{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {}
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) return FALSE;
  const std::int64_t at = held;
  count->QuadPart = at >= 0 ? at : monotonicNs();
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = 1000000000;
  return TRUE;
}

// The kernel's own identifiers, so every copy of this code in a process agrees on them.
DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
