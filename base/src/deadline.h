// The point a child runner's wait may not pass, or none, for both platforms' runners.
#pragma once

#include <algorithm>
#include <chrono>

namespace z8::detail {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  // None where `seconds` is not above 0.
  explicit Deadline(double seconds)
      : limited_(seconds > 0),
        at_(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))) {}
  bool limited() const { return limited_; }
  bool passed() const { return limited_ && Clock::now() >= at_; }
  // Until it passes, at most `cap` (a wait call's own limit); 0 once passed.
  long long millisecondsLeft(long long cap) const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now()).count();
    return std::clamp<long long>(left, 0, cap);
  }

 private:
  bool limited_;
  Clock::time_point at_;
};

}  // namespace z8::detail
