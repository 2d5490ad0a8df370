// Stop requests on Windows: Ctrl+C and Ctrl+Break (as SIGINT) and closing the console, signing out
// or shutting down (as SIGHUP) end every child's job, run the clean-ups still registered, print
// one line naming what happened and exit with 128 plus the signal's number, as the POSIX handling
// does.
#include <windows.h>
#include <io.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "running_children_windows.h"
#include "stop_state.h"
#include "z8/base/stop_signals.h"

namespace z8 {
namespace {

constexpr int kSigHup = 1, kSigInt = 2;
using detail::kEndedCode;

using detail::StopState;

// The jobs of the children a stop must end, under the stop lock.
std::set<HANDLE>& jobs() {
  static auto* j = new std::set<HANDLE>;
  return *j;
}

StopState& state() { return detail::stopState(); }

const char* stopProgram = "";

// `cause` in the words a Windows user knows; the status is the POSIX one, 128 plus the signal.
[[noreturn]] void carryOut(int signal, const char* cause) {
  StopState& s = state();
  s.lock.lock();  // held until the end: nothing finishes or starts from here on
  s.stopping = true;
  // Every child's whole tree at once; a worker's files are among the clean-ups of its parent.
  for (HANDLE job : jobs()) ::TerminateJobObject(job, kEndedCode);
  // The latest first, as destructors run.
  for (auto entry = s.cleanups.rbegin(); entry != s.cleanups.rend(); ++entry) entry->second();
  const std::string line = detail::stopLine(stopProgram, cause);
  (void)::_write(2, line.data(), unsigned(line.size()));
  ::ExitProcess(UINT(128 + signal));
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: carryOut(kSigInt, "Ctrl+C");
    case CTRL_BREAK_EVENT: carryOut(kSigInt, "Ctrl+Break");
    case CTRL_CLOSE_EVENT: carryOut(kSigHup, "closing its console window");
    case CTRL_LOGOFF_EVENT: carryOut(kSigHup, "the user signing out");
    case CTRL_SHUTDOWN_EVENT: carryOut(kSigHup, "Windows shutting down");
    default: return FALSE;
  }
}

}  // namespace

void handleStopSignals(const char* program) {
  stopProgram = program;
  // A process started in a new process group ignores Ctrl-C until it asks for it again.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

void exitProcess(int status) {
  // Waits for a stop being carried out, which ends the program itself.
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  std::exit(status);
}

namespace detail {

bool startRegisteredChild(HANDLE job, const std::function<bool()>& start) {
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  if (state().stopping) {
    ::SetLastError(ERROR_CANCELLED);
    return false;
  }
  if (!start()) return false;
  jobs().insert(job);
  return true;
}

void forgetChild(HANDLE job) {
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  jobs().erase(job);
}

}  // namespace detail
}  // namespace z8
