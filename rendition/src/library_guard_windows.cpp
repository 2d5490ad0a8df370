// The library guard on Windows. A crash is an exception no handler takes (an access violation,
// say) or abort(); a hang is a call past its deadline, which one watchdog thread sees for every
// call under way on any thread; an exit is the process ending while a call is under way. A library
// with a C run time of its own ends the process by ExitProcess, past the program's atexit: the
// ending is seen where the system reports it to the program itself, in the fiber-local data of
// the thread that ends it (whose callback runs as the process ends, under Wine too) and in the
// program's TLS callback (which Windows calls with DLL_PROCESS_DETACH; Wine does not).
#include <windows.h>
#include <io.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "z8/rendition/library_guard.h"
#include "z8/base/exit_status.h"
#include "z8/base/stop_signals.h"

namespace z8::rendition {
namespace {

using Clock = std::chrono::steady_clock;

// Calls may run at once on several threads (one per handle of the library): each has a slot of
// its own, taken for the call and given back after it. What to write should it hang or end the
// program is made before it starts, so that the process's ending writes only fixed bytes.
constexpr size_t kSlots = 32;
struct Slot {
  bool taken = false, armed = false;  // under State::lock
  Clock::time_point until;            // under State::lock
  std::atomic<bool> inCall{false};
  const char* library = "";
  const char* call = "";
  std::string hangErr, hangOut, exitErr, exitOut;
};

// Never destroyed: a library that calls the shared run time's exit runs the program's static
// destructors while its call is still under way.
struct State {
  std::mutex lock;
  std::condition_variable changed;  // a slot armed, disarmed or given back
  Slot slots[kSlots];
  std::function<std::string(int, const std::string&)> answerText;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  // Where the library's image lay once loaded: a crash between calls whose instruction is there is
  // the library's, also once it is unloaded (a thread of its own left running returns into it).
  std::atomic<uintptr_t> libraryBegin{0}, libraryEnd{0};
  const char* libraryName = "";
  BOOLEAN(WINAPI* shutdownInProgress)() = nullptr;
};
State& state() {
  static State* s = new State;
  return *s;
}

// Every thread's fiber-local value: kKnownThread, or kInCall plus the slot of the call it makes.
// Set on every thread as it starts (the TLS callback below), so that the callback at the ending
// runs on whichever thread ends the process.
std::atomic<DWORD> fiberIndex{FLS_OUT_OF_INDEXES};
constexpr uintptr_t kKnownThread = 1, kInCall = 2;

// Set once the process ends by our own doing (a failure reported, a stop request carried out,
// the program's own exit): its ending is then no library's.
std::atomic<bool> ending{false};

// The call the current thread makes, from its fiber-local value, else (a library's own thread)
// any call under way; null when none is.
const Slot* callUnderWay(uintptr_t value) {
  State& s = state();
  if (value >= kInCall && value - kInCall < kSlots && s.slots[value - kInCall].inCall.load())
    return &s.slots[value - kInCall];
  for (const Slot& slot : s.slots)
    if (slot.inCall.load()) return &slot;
  return nullptr;
}

uintptr_t ownValue() {
  const DWORD index = fiberIndex.load();
  return index == FLS_OUT_OF_INDEXES ? 0 : reinterpret_cast<uintptr_t>(::FlsGetValue(index));
}

void put(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    int n = ::_write(fd, text.data() + done, unsigned(text.size() - done));
    if (n <= 0) return;
    done += size_t(n);
  }
}

void texts(const std::string& message, std::string& err, std::string& out) {
  err = "z8_host: " + message + "\n";
  out = state().answerText ? state().answerText(code(ExitStatus::libraryFailed), message) : std::string();
}

// The run's temporary files go (their lock waited for a little: a library's thread that watches
// for a file fires while it is being made and registered).
void removeTemporaries() { runCleanupsBeforeEnding(); }

// The run's temporary files go, the line is written, and the process ends at once: nothing of
// the library's runs any more.
[[noreturn]] void finish(const std::string& err, const std::string& out) {
  // One failure is reported: a second thread's waits for the end, a second one on this thread
  // (a fault while reporting) ends at once.
  static std::atomic<DWORD> finisher{0};
  DWORD none = 0;
  if (!finisher.compare_exchange_strong(none, ::GetCurrentThreadId())) {
    if (none != ::GetCurrentThreadId())
      for (;;) ::Sleep(INFINITE);
    ::TerminateProcess(::GetCurrentProcess(), UINT(code(ExitStatus::libraryFailed)));
  }
  ending = true;
  removeTemporaries();
  put(1, out);
  put(2, err);
  ::TerminateProcess(::GetCurrentProcess(), UINT(code(ExitStatus::libraryFailed)));
  std::_Exit(code(ExitStatus::libraryFailed));  // not reached
}

[[noreturn]] void finish(const std::string& message) {
  std::string err, out;
  texts(message, err, out);
  finish(err, out);
}

// The process ends (exit, ExitProcess) on the thread whose fiber-local value is `value`: while a
// call is under way, that is the library's doing.
void onEnding(uintptr_t value) {
  if (ending.exchange(true)) return;
  if (const Slot* slot = callUnderWay(value)) finish(slot->exitErr, slot->exitOut);
}

void WINAPI onFiberDataFreed(void* value) {
  // Also called as each thread ends, which is no ending of the process.
  State& s = state();
  if (s.shutdownInProgress && s.shutdownInProgress()) onEnding(reinterpret_cast<uintptr_t>(value));
}

void NTAPI onTlsEvent(PVOID, DWORD reason, PVOID reserved) {
  if (reason == DLL_THREAD_ATTACH) {
    if (const DWORD index = fiberIndex.load(); index != FLS_OUT_OF_INDEXES)
      ::FlsSetValue(index, reinterpret_cast<void*>(kKnownThread));
  } else if (reason == DLL_PROCESS_DETACH && reserved && fiberIndex.load() != FLS_OUT_OF_INDEXES) {
    onEnding(ownValue());
  }
}

void atExit() { onEnding(ownValue()); }

std::string exceptionText(const EXCEPTION_RECORD* record) {
  char text[32];
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(record->ExceptionCode));
  return text;
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* info) {
  State& s = state();
  const std::string exception = exceptionText(info->ExceptionRecord);
  if (const Slot* slot = callUnderWay(ownValue()))
    finish(std::string(slot->library) + " crashed in " + slot->call + " (" + exception + ").");
  // Outside any call: the library's own thread, if the faulting instruction is in its code.
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  if (at >= s.libraryBegin.load() && at < s.libraryEnd.load())
    finish(std::string(s.libraryName) + " crashed between calls, on a thread of its own (" + exception + ").");
  // Not the library's: its temporary files go, one line names the exception, and the course it
  // took before (a handler of the program's) is kept. Else the process ends at once with the
  // exception as its status, as Windows would end it, without the system's report, which lets the
  // other threads run on (and write files again) while it is made.
  ending = true;
  removeTemporaries();
  put(2, "z8_host: ended by " + exception + ".\n");
  const LONG course = s.previousFilter ? s.previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
  if (course == EXCEPTION_CONTINUE_SEARCH)
    ::TerminateProcess(::GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return course;
}

void onAbort(int) {
  if (const Slot* slot = callUnderWay(ownValue()))
    finish(std::string(slot->library) + " crashed in " + slot->call + " (abort).");
  ending = true;
  removeTemporaries();
  put(2, "z8_host: ended by abort.\n");
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

// Ends z8_host when the call with the nearest deadline passes it.
void watch() {
  State& s = state();
  std::unique_lock<std::mutex> guard(s.lock);
  for (;;) {
    const Slot* first = nullptr;
    for (const Slot& slot : s.slots)
      if (slot.armed && (!first || slot.until < first->until)) first = &slot;
    if (!first) {
      s.changed.wait(guard);
      continue;
    }
    if (Clock::now() >= first->until) finish(first->hangErr, first->hangOut);
    s.changed.wait_until(guard, first->until);
  }
}

// A stop request carried out ends the process with its own status and line.
void endingByStop() {
  static StopCleanup* stop = new StopCleanup;
  stop->hold([] { ending = true; });
}

void start() {
  static std::once_flag once;
  std::call_once(once, [] {
    State& s = state();
    s.shutdownInProgress = reinterpret_cast<BOOLEAN(WINAPI*)()>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
    const DWORD index = ::FlsAlloc(onFiberDataFreed);
    if (index != FLS_OUT_OF_INDEXES) {
      ::FlsSetValue(index, reinterpret_cast<void*>(kKnownThread));
      fiberIndex = index;
    }
    std::atexit(atExit);
    endingByStop();
    s.previousFilter = ::SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
    std::thread(watch).detach();  // never joined: it outlives main
  });
}

size_t takeSlot() {
  State& s = state();
  std::unique_lock<std::mutex> guard(s.lock);
  for (;;) {
    for (size_t i = 0; i < kSlots; ++i)
      if (!s.slots[i].taken) {
        s.slots[i].taken = true;
        return i;
      }
    s.changed.wait(guard);
  }
}

}  // namespace

}  // namespace z8::rendition

// The program's TLS callback, between the run time's own (.CRT$XLA) and the end (.CRT$XLZ).
extern "C" {
extern const IMAGE_TLS_DIRECTORY _tls_used;
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK z8_library_guard_tls = z8::rendition::onTlsEvent;
}

namespace z8::rendition {

void answerLibraryFailuresWith(std::function<std::string(int status, const std::string& message)> answer) {
  state().answerText = std::move(answer);
}

void noteLibraryCode(const char* library, const void* symbol) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(symbol), &module))
    return;
  // The image's extent, from its own headers.
  const auto base = reinterpret_cast<uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + uintptr_t(dos->e_lfanew));
  State& s = state();
  s.libraryName = library;
  s.libraryEnd = 0;
  s.libraryBegin = base;
  s.libraryEnd = base + nt->OptionalHeader.SizeOfImage;
  start();
}

void guardedCall(const char* library, const char* call, double seconds, const std::function<void()>& body) {
  (void)&_tls_used;  // the TLS directory, and so the callback, is linked in
  start();
  State& s = state();
  const size_t i = takeSlot();
  Slot& slot = s.slots[i];
  slot.library = library;
  slot.call = call;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  texts(std::string(library) + " did not return from " + call + " within " + limit +
            " s (z8_host --help gives the time it allows).",
        slot.hangErr, slot.hangOut);
  texts(std::string(library) + " ended the program in " + call + " (it called exit).", slot.exitErr, slot.exitOut);
  const DWORD index = fiberIndex.load();
  void* const before = index == FLS_OUT_OF_INDEXES ? nullptr : ::FlsGetValue(index);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    slot.until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    slot.armed = true;
    s.changed.notify_all();
  }
  if (index != FLS_OUT_OF_INDEXES) ::FlsSetValue(index, reinterpret_cast<void*>(kInCall + i));
  slot.inCall = true;
  // Given back on every way out of the body, an exception's too.
  struct Forget {
    Slot& slot;
    DWORD index;
    void* before;
    ~Forget() {
      slot.inCall = false;
      if (index != FLS_OUT_OF_INDEXES) ::FlsSetValue(index, before ? before : reinterpret_cast<void*>(kKnownThread));
      State& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      slot.armed = false;
      slot.taken = false;
      s.changed.notify_all();
    }
  } forget{slot, index, before};
  body();
}

}  // namespace z8::rendition
