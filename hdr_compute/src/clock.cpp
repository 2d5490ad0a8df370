#include "context.h"
#include "z8/platform/kernel.h"

namespace z8::compute {

std::int64_t clockNs() {
  LARGE_INTEGER counter{}, frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  const std::int64_t ticks = counter.QuadPart;
  const std::int64_t perSecond = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  // Split so that ticks x 1e9 cannot overflow at any uptime.
  return ticks / perSecond * 1'000'000'000 + ticks % perSecond * 1'000'000'000 / perSecond;
}

}  // namespace z8::compute
