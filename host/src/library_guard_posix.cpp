#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "library_guard.h"
#include "z8/host/exit_status.h"

namespace z8::host {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The call under way, for the signal handler: only lock-free atomics and fixed texts.
std::atomic<bool> inCall{false};
std::atomic<const char*> callLibrary{""};
std::atomic<const char*> callName{""};
struct sigaction previous[65];

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "SIGABRT";
  }
}

void put(const char* text) {
  ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

// Runs in the signal handler: writes and exits only.
[[noreturn]] void endForCrash(int signal) {
  char digits[4] = {char('0' + signal / 10 % 10), char('0' + signal % 10), 0, 0};
  put("z8_host: ");
  put(callLibrary.load());
  put(" crashed in ");
  put(callName.load());
  put(" (signal ");
  put(signal >= 10 ? digits : digits + 1);
  put(", ");
  put(signalName(signal));
  put(").\n");
  ::_exit(code(ExitStatus::libraryFailed));
}

void onFatalSignal(int signal) {
  if (inCall.load()) endForCrash(signal);
  // Not the library's: the signal takes its earlier course (a sanitizer's report, or the end).
  ::sigaction(signal, &previous[signal], nullptr);
  ::raise(signal);
}

// Each thread that calls into the library gets a stack for the handler, so that even a stack
// overflow in the library is reported.
void ensureSignalStack() {
  thread_local std::vector<char> stack;
  if (!stack.empty()) return;
  stack.resize(64 * 1024);
  stack_t alternate{};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  ::sigaltstack(&alternate, nullptr);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : kFatalSignals) {
      struct sigaction action {};
      action.sa_handler = onFatalSignal;
      action.sa_flags = SA_ONSTACK;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, &previous[signal]);
    }
  });
}

// One watchdog thread: it ends z8_host when a call outlives its deadline.
class Watchdog {
 public:
  static Watchdog& instance() {
    static Watchdog* w = new Watchdog;  // never destroyed: its thread outlives main
    return *w;
  }
  void arm(double seconds) {
    std::lock_guard<std::mutex> guard(lock_);
    ++call_;
    armed_ = true;
    seconds_ = seconds;
    until_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    wake_.notify_one();
  }
  void disarm() {
    std::lock_guard<std::mutex> guard(lock_);
    armed_ = false;
    wake_.notify_one();
  }

 private:
  using Clock = std::chrono::steady_clock;
  Watchdog() {
    std::thread([this] { watch(); }).detach();
  }
  void watch() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [&] { return armed_; });
      const unsigned long call = call_;
      if (!wake_.wait_until(guard, until_, [&] { return !armed_ || call_ != call; })) {
        std::fprintf(stderr,
                     "z8_host: %s did not return from %s within %g s (z8_host --help gives the time it allows).\n",
                     callLibrary.load(), callName.load(), seconds_);
        std::fflush(stderr);
        ::_exit(code(ExitStatus::libraryFailed));
      }
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  bool armed_ = false;
  unsigned long call_ = 0;
  double seconds_ = 0;
  Clock::time_point until_;
};

}  // namespace

void guardedCall(const char* library, const char* call, double seconds, const std::function<void()>& body) {
  installHandlers();
  ensureSignalStack();
  Watchdog& watchdog = Watchdog::instance();
  callLibrary = library;
  callName = call;
  watchdog.arm(seconds);
  inCall = true;
  body();
  inCall = false;
  watchdog.disarm();
}

}  // namespace z8::host
