// The part of z8/base/stop_signals.h that is the same on every platform.
#include "stop_state.h"
#include "z8/base/stop_signals.h"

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
  std::unique_lock<std::recursive_mutex> guard(s.lock, std::try_to_lock);
  if (!guard.owns_lock()) return false;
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
