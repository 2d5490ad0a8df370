#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "running_children.h"
#include "stop_state.h"
#include "z8/base/stop_signals.h"

namespace z8 {
namespace {

using Clock = std::chrono::steady_clock;

// A child ended without a grace period when the rest of the stop waits that long at most.
constexpr double kLongestGraceSeconds = 10;

using detail::StopState;

// The children a stop must end: pid (= process group) and grace period, under the stop lock.
std::map<pid_t, double>& children() {
  static auto* c = new std::map<pid_t, double>;
  return *c;
}

StopState& state() { return detail::stopState(); }

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

bool noChildren() {
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  return children().empty();
}

// Waits until every child was reaped by its runner, or `seconds` passed.
void awaitChildren(double seconds) {
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!noChildren() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "SIGHUP";
  }
}

[[noreturn]] void carryOut(const char* program, int signal) {
  StopState& s = state();
  // Children that were given a grace period are asked to end (a worker ends its own children and
  // removes its own files); the others are ended at once.
  double grace = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.stopping = true;
    for (const auto& [pid, seconds] : children()) {
      ::kill(detail::killTargetOf(pid), seconds > 0 ? SIGTERM : SIGKILL);
      grace = std::max(grace, std::min(seconds, kLongestGraceSeconds));
    }
  }
  awaitChildren(grace);
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    for (const auto& entry : children()) ::kill(detail::killTargetOf(entry.first), SIGKILL);
  }
  // A killed child may still be finishing a call that makes a file: its clean-up comes after.
  awaitChildren(2);
  s.lock.lock();  // held until the end: nothing finishes or starts from here on
  // The latest first, as destructors run.
  for (auto entry = s.cleanups.rbegin(); entry != s.cleanups.rend(); ++entry) entry->second();
  const std::string line =
      detail::stopLine(program, std::string(signalName(signal)) + " (signal " + std::to_string(signal) + ")");
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
  ::_exit(128 + signal);
}

}  // namespace

void handleStopSignals(const char* program) {
  sigset_t set = stopSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    std::thread([program, set] {
      int signal = 0;
      while (::sigwait(&set, &signal) != 0) {}
      carryOut(program, signal);
    }).detach();
  } catch (const std::system_error& e) {
    // Without the watcher a stop request would leave children and temporary files behind.
    const std::string line = std::string(program) + ": cannot start a thread (" + e.code().message() +
                             "): the system allows this process no more threads or no memory for one.\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
    ::_exit(1);
  }
}

void exitProcess(int status) {
  state().lock.lock();
  if (state().stopping) {
    // The watcher thread ends the program; it needs the lock for that.
    state().lock.unlock();
    for (;;) ::pause();
  }
  std::exit(status);
}

namespace detail {

int startRegisteredChild(const std::function<int(pid_t&)>& spawn, double graceSeconds, pid_t& pid) {
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  if (state().stopping) return ECANCELED;
  int rc = spawn(pid);
  if (rc == 0) children().emplace(pid, graceSeconds);
  return rc;
}

void forgetChild(pid_t pid) {
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  children().erase(pid);
}

}  // namespace detail
}  // namespace z8
