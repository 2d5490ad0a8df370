/*
 * Runs one library call at a time under two guards, signal handlers for a crash and a watchdog
 * thread for a deadline. guardedCall installs the handlers, gives the calling thread its signal
 * stack, prepares the failure texts, arms the watchdog and then runs the body. If a guard fires,
 * it leaves through end() with the matching text; otherwise the body returns and both guards are
 * switched off. The texts, the flag and the watchdog are shared by the whole process, so calls
 * must not overlap.
 */
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "library_guard.h"
#include "z8/host/exit_status.h"

namespace z8::host {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// What to write when the call under way fails, made before it starts, so that the signal handler
// only writes fixed bytes and exits. Replaced only between calls.
struct FailureTexts {
  std::string crashErr[std::size(kFatalSignals)], crashOut[std::size(kFatalSignals)];
  std::string hangErr, hangOut;
};
FailureTexts texts;
// Set around the body; tells the handler whether a signal falls within a guarded call.
std::atomic<bool> inCall{false};
std::function<std::string(int, const std::string&)> answerText;
// Indexed by signal number, so 65 entries cover the numbers 0 to 64.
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

void put(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Keeps to write and _exit, which a signal handler may call; _exit also skips atexit handlers and
// static destructors, which could block on what the failed call left behind.
[[noreturn]] void end(const std::string& err, const std::string& out) {
  put(1, out);
  put(2, err);
  ::_exit(code(ExitStatus::libraryFailed));
}

// Builds the strings ahead because allocating in the handler could deadlock when the crash
// happened inside the allocator.
void prepareTexts(const char* library, const char* call, double seconds) {
  auto set = [&](std::string& err, std::string& out, const std::string& message) {
    err = "z8_host: " + message + "\n";
    out = answerText ? answerText(code(ExitStatus::libraryFailed), message) : std::string();
  };
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    set(texts.crashErr[i], texts.crashOut[i],
        std::string(library) + " crashed in " + call + " (signal " + std::to_string(kFatalSignals[i]) + ", " +
            signalName(kFatalSignals[i]) + ").");
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  set(texts.hangErr, texts.hangOut,
      std::string(library) + " did not return from " + call + " within " + limit +
          " s (z8_host --help gives the time it allows).");
}

// While this handler runs, its signal is blocked, so the raise at the end takes effect on return,
// under the restored action.
void onFatalSignal(int signal) {
  if (inCall.load())
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
      if (kFatalSignals[i] == signal) end(texts.crashErr[i], texts.crashOut[i]);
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
  // Installing twice would save onFatalSignal as its own predecessor, and passing a signal on
  // would loop.
  std::call_once(once, [] {
    for (int signal : kFatalSignals) {
      struct sigaction action {};
      action.sa_handler = onFatalSignal;
      // Without this flag the handler would run on the overflowed stack, whatever
      // ensureSignalStack set up.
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
    // Tells back-to-back calls apart: if one ends and the next begins before the watchdog wakes,
    // armed_ is true again but the number differs, so it takes up the new deadline.
    ++call_;
    armed_ = true;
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
      if (!wake_.wait_until(guard, until_, [&] { return !armed_ || call_ != call; })) end(texts.hangErr, texts.hangOut);
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  bool armed_ = false;
  unsigned long call_ = 0;
  Clock::time_point until_;
};

}  // namespace

void answerLibraryFailuresWith(std::function<std::string(int status, const std::string& message)> answer) {
  answerText = std::move(answer);
}

void guardedCall(const char* library, const char* call, double seconds, const std::function<void()>& body) {
  installHandlers();
  ensureSignalStack();
  Watchdog& watchdog = Watchdog::instance();
  prepareTexts(library, call, seconds);
  // Comes after prepareTexts because the watchdog may read the texts from here on.
  watchdog.arm(seconds);
  inCall = true;
  body();
  inCall = false;
  watchdog.disarm();
}

}  // namespace z8::host
