// The library guard on Windows: a crash is an exception no handler takes (an access violation,
// say) or abort() while a call is under way; a hang is a call past its deadline, which one
// watchdog thread sees for every call under way on any thread.
#include <windows.h>
#include <io.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "z8/rendition/library_guard.h"
#include "z8/base/exit_status.h"

namespace z8::rendition {
namespace {

using Clock = std::chrono::steady_clock;

// A call under way: what to write should it fail, made before it starts, and its deadline.
struct Call {
  std::string library, call, hangErr, hangOut;
  Clock::time_point until;
};

std::mutex lock;
std::condition_variable changed;
std::map<unsigned long, Call> calls;  // by call number
unsigned long nextCall = 1;
thread_local unsigned long ownCall = 0;
std::function<std::string(int, const std::string&)> answerText;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

void put(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    int n = ::_write(fd, text.data() + done, unsigned(text.size() - done));
    if (n <= 0) return;
    done += size_t(n);
  }
}

void texts(const std::string& message, std::string& err, std::string& out) {
  err = "z8_host: " + message + "\n";
  out = answerText ? answerText(code(ExitStatus::libraryFailed), message) : std::string();
}

[[noreturn]] void end(const std::string& message) {
  std::string err, out;
  texts(message, err, out);
  put(1, out);
  put(2, err);
  ::ExitProcess(UINT(code(ExitStatus::libraryFailed)));
}

// The call a crash on this thread belongs to: its own, else one under way (the library's own
// threads crash outside any call of ours). Nothing when no call is under way.
const Call* crashedCall() {
  std::unique_lock<std::mutex> guard(lock, std::try_to_lock);  // a crash may come with the lock held
  if (!guard.owns_lock() || calls.empty()) return nullptr;
  auto own = calls.find(ownCall);
  return own != calls.end() ? &own->second : &calls.begin()->second;
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* info) {
  const Call* call = crashedCall();
  if (!call) return previousFilter ? previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
  char exception[16];
  std::snprintf(exception, sizeof exception, "0x%08lX",
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
  end(call->library + " crashed in " + call->call + " (exception " + exception + ").");
}

void onAbort(int) {
  if (const Call* call = crashedCall()) end(call->library + " crashed in " + call->call + " (abort).");
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

// Ends z8_host when the call with the nearest deadline passes it.
void watch() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    if (calls.empty()) {
      changed.wait(guard);
      continue;
    }
    auto first = calls.begin();
    for (auto c = calls.begin(); c != calls.end(); ++c)
      if (c->second.until < first->second.until) first = c;
    if (Clock::now() >= first->second.until) {
      put(1, first->second.hangOut);
      put(2, first->second.hangErr);
      ::ExitProcess(UINT(code(ExitStatus::libraryFailed)));
    }
    changed.wait_until(guard, first->second.until);
  }
}

void start() {
  static std::once_flag once;
  std::call_once(once, [] {
    previousFilter = ::SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
    std::thread(watch).detach();  // never joined: it outlives main
  });
}

}  // namespace

void answerLibraryFailuresWith(std::function<std::string(int status, const std::string& message)> answer) {
  answerText = std::move(answer);
}

// Crashes outside a call take the system's course on Windows for now.
void noteLibraryCode(const char*, const void*) {}

void guardedCall(const char* library, const char* call, double seconds, const std::function<void()>& body) {
  start();
  Call c{library,
         call,
         {},
         {},
         Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))};
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  texts(std::string(library) + " did not return from " + call + " within " + limit +
            " s (z8_host --help gives the time it allows).",
        c.hangErr, c.hangOut);
  unsigned long id;
  {
    std::lock_guard<std::mutex> guard(lock);
    id = nextCall++;
    calls.emplace(id, std::move(c));
    changed.notify_one();
  }
  // Forgotten on every way out of the body, an exception's too.
  struct Forget {
    unsigned long id;
    ~Forget() {
      ownCall = 0;
      std::lock_guard<std::mutex> guard(lock);
      calls.erase(id);
      changed.notify_one();
    }
  } forget{id};
  ownCall = id;
  body();
}

}  // namespace z8::rendition
