// The clock of the stage times.
#pragma once

#include <chrono>

namespace z8 {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace z8
