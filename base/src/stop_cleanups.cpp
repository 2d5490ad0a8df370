// The part of z8/base/stop_signals.h that is the same on every platform.
#include "stop_state.h"
#include "z8/base/stop_signals.h"

#include <chrono>
#include <thread>

namespace z8 {

namespace detail {

StopState& stopState() {
  static StopState* s = new StopState;
  return *s;
}

std::string stopLine(const char* program, const std::string& cause) {
  return std::string(program) + ": stopped by " + cause + ".\n";
}

}  // namespace detail

bool stopRequested() {
  std::lock_guard<std::recursive_mutex> guard(detail::stopState().lock);
  return detail::stopState().stopping;
}

void holdingStop(const std::function<void()>& step) {
  std::lock_guard<std::recursive_mutex> guard(detail::stopState().lock);
  step();
}

bool StopCleanup::hold(std::function<void()> undo) {
  release();
  detail::StopState& s = detail::stopState();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.stopping) return false;
  id_ = s.nextCleanup++;
  s.cleanups.emplace(id_, std::move(undo));
  return true;
}

bool runCleanupsBeforeEnding() {
  detail::StopState& s = detail::stopState();
  std::unique_lock<std::recursive_mutex> guard(s.lock, std::defer_lock);
  // Polled, not waited on: this runs in a fatal signal's handler too.
  for (int tries = 0; !guard.try_lock(); ++tries) {
    if (tries == 1000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  s.stopping = true;
  // The latest first, as destructors run.
  for (auto entry = s.cleanups.rbegin(); entry != s.cleanups.rend(); ++entry) entry->second();
  s.cleanups.clear();
  return true;
}

void StopCleanup::release() {
  if (id_ == 0) return;
  std::lock_guard<std::recursive_mutex> guard(detail::stopState().lock);
  detail::stopState().cleanups.erase(id_);
  id_ = 0;
}

}  // namespace z8
