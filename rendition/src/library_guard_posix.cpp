#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "z8/rendition/library_guard.h"
#include "z8/base/exit_status.h"
#include "z8/base/stop_signals.h"

namespace z8::rendition {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// What to write when a call under way fails, made before it starts, so that the signal handler
// only writes fixed bytes and exits. Replaced only between calls.
struct FailureTexts {
  std::string crashErr[std::size(kFatalSignals)], crashOut[std::size(kFatalSignals)];
  std::string hangErr, hangOut;
  std::string exitErr, exitOut;
};

// Calls may run at once on several threads (one per handle of the library): each has a slot of
// its own, taken for the call and given back after it. The handler reads only slots whose call
// is under way; their texts are not touched until the call has ended.
constexpr size_t kSlots = 32;
struct Slot {
  bool taken = false;  // under slotLock
  std::atomic<bool> inCall{false};
  FailureTexts texts;
};
Slot slots[kSlots];
std::mutex slotLock;
std::condition_variable slotFreed;
thread_local int ownSlot = -1;

std::function<std::string(int, const std::string&)> answerText;

// The library's executable segments, and what to write when one of them crashes outside a call.
struct CodeRange {
  uintptr_t begin, end;
};
constexpr size_t kRanges = 16;
CodeRange codeRanges[kRanges];
std::atomic<size_t> rangeCount{0};
FailureTexts outsideTexts;  // its crash texts name no call
std::atomic<bool> outsideReady{false};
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

[[noreturn]] void end(const std::string& err, const std::string& out) {
  // Best effort: the temporary files of this run go too, where their lock can be had.
  runCleanupsBeforeEnding();
  put(1, out);
  put(2, err);
  ::_exit(code(ExitStatus::libraryFailed));
}

void prepareTexts(FailureTexts& texts, const char* library, const char* call, double seconds) {
  auto set = [&](std::string& err, std::string& out, const std::string& message) {
    err = "z8_host: " + message + "\n";
    out = answerText ? answerText(code(ExitStatus::libraryFailed), message) : std::string();
  };
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    set(texts.crashErr[i], texts.crashOut[i],
        std::string(library) + " crashed " +
            (call ? std::string("in ") + call : "between calls, on a thread of its own") + " (signal " +
            std::to_string(kFatalSignals[i]) + ", " + signalName(kFatalSignals[i]) + ").");
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  if (!call) return;
  set(texts.hangErr, texts.hangOut,
      std::string(library) + " did not return from " + call + " within " + limit +
          " s (z8_host --help gives the time it allows).");
  set(texts.exitErr, texts.exitOut, std::string(library) + " ended the program in " + call + " (it called exit).");
}

// The call the signal belongs to: the one of the thread that took it, else (a library's own
// thread) any call under way.
const Slot* slotOfSignal() {
  if (ownSlot >= 0 && slots[ownSlot].inCall.load()) return &slots[ownSlot];
  for (const Slot& slot : slots)
    if (slot.inCall.load()) return &slot;
  return nullptr;
}

uintptr_t instructionOf(void* context) {
#if defined(__x86_64__)
  return uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
  (void)context;
  return 0;
#endif
}

bool inLibrary(uintptr_t at) {
  for (size_t i = 0, n = rangeCount.load(); i < n; ++i)
    if (at >= codeRanges[i].begin && at < codeRanges[i].end) return true;
  return false;
}

void onFatalSignal(int signal, siginfo_t*, void* context) {
  size_t which = 0;
  while (which + 1 < std::size(kFatalSignals) && kFatalSignals[which] != signal) ++which;
  if (const Slot* slot = slotOfSignal()) end(slot->texts.crashErr[which], slot->texts.crashOut[which]);
  if (outsideReady.load() && inLibrary(instructionOf(context)))
    end(outsideTexts.crashErr[which], outsideTexts.crashOut[which]);
  // Not the library's: its temporary files go, one line names the signal, and the signal takes
  // its earlier course (a sanitizer's report, or the end).
  runCleanupsBeforeEnding();
  char line[64];
  const int n = std::snprintf(line, sizeof line, "z8_host: ended by signal %d (%s).\n", signal, signalName(signal));
  if (n > 0) put(2, std::string(line, size_t(n)));
  ::sigaction(signal, &previous[signal], nullptr);
  ::raise(signal);
}

// Each thread that calls into the library gets a stack for the handler, so that even a stack
// overflow in the library is reported. A thread that ends puts back the stack it had before (a
// sanitizer frees its own one then, and must not be handed ours).
struct SignalStack {
  std::vector<char> memory;
  stack_t previous{};
  bool set = false;
  ~SignalStack() {
    if (set) ::sigaltstack(&previous, nullptr);
  }
};

void ensureSignalStack() {
  thread_local SignalStack stack;
  if (stack.set) return;
  stack.memory.resize(64 * 1024);
  stack_t alternate{};
  alternate.ss_sp = stack.memory.data();
  alternate.ss_size = stack.memory.size();
  stack.set = ::sigaltstack(&alternate, &stack.previous) == 0;
}

// A library that calls exit (or quick_exit) in a call would end z8_host as if all went well.
void onExitInCall() {
  if (const Slot* slot = slotOfSignal()) end(slot->texts.exitErr, slot->texts.exitOut);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(onExitInCall);
    std::at_quick_exit(onExitInCall);
    for (int signal : kFatalSignals) {
      struct sigaction action {};
      action.sa_sigaction = onFatalSignal;
      action.sa_flags = SA_ONSTACK | SA_SIGINFO;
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
  void arm(size_t slot, double seconds) {
    std::lock_guard<std::mutex> guard(lock_);
    armed_[slot] = true;
    until_[slot] = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    wake_.notify_one();
  }
  void disarm(size_t slot) {
    std::lock_guard<std::mutex> guard(lock_);
    armed_[slot] = false;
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
      const Clock::time_point now = Clock::now();
      std::optional<Clock::time_point> next;
      for (size_t i = 0; i < kSlots; ++i) {
        if (!armed_[i]) continue;
        if (until_[i] <= now) end(slots[i].texts.hangErr, slots[i].texts.hangOut);
        if (!next || until_[i] < *next) next = until_[i];
      }
      // Woken by every arming and disarming, so that the earliest deadline is always the one waited for.
      if (next)
        wake_.wait_until(guard, *next);
      else
        wake_.wait(guard);
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  bool armed_[kSlots] = {};
  Clock::time_point until_[kSlots];
};

size_t takeSlot() {
  std::unique_lock<std::mutex> guard(slotLock);
  for (;;) {
    for (size_t i = 0; i < kSlots; ++i)
      if (!slots[i].taken) {
        slots[i].taken = true;
        return i;
      }
    slotFreed.wait(guard);
  }
}

void giveSlot(size_t slot) {
  std::lock_guard<std::mutex> guard(slotLock);
  slots[slot].taken = false;
  slotFreed.notify_one();
}

}  // namespace

void answerLibraryFailuresWith(std::function<std::string(int status, const std::string& message)> answer) {
  answerText = std::move(answer);
}

void noteLibraryCode(const char* library, const void* symbol) {
  Dl_info info{};
  if (!::dladdr(symbol, &info) || !info.dli_fbase) return;
  if (!outsideReady.load()) {
    prepareTexts(outsideTexts, library, nullptr, 0);
    outsideReady = true;
  }
  struct Search {
    uintptr_t base;
  } search{uintptr_t(info.dli_fbase)};
  ::dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* data) {
        if (object->dlpi_addr != static_cast<Search*>(data)->base) return 0;
        for (int i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = object->dlpi_phdr[i];
          const size_t n = rangeCount.load();
          if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X) || n == kRanges) continue;
          codeRanges[n] = {object->dlpi_addr + segment.p_vaddr, object->dlpi_addr + segment.p_vaddr + segment.p_memsz};
          rangeCount = n + 1;
        }
        return 1;
      },
      &search);
  installHandlers();
}

void guardedCall(const char* library, const char* call, double seconds, const std::function<void()>& body) {
  installHandlers();
  ensureSignalStack();
  Watchdog& watchdog = Watchdog::instance();
  const size_t slot = takeSlot();
  prepareTexts(slots[slot].texts, library, call, seconds);
  watchdog.arm(slot, seconds);
  ownSlot = int(slot);
  slots[slot].inCall = true;
  body();
  slots[slot].inCall = false;
  ownSlot = -1;
  watchdog.disarm(slot);
  giveSlot(slot);
}

}  // namespace z8::rendition
