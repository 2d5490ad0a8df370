/*
 * Lists the usable processors and cuts them into consecutive slices of near-equal size.
 */
#include "z8/base/cpu_count.h"

#include <algorithm>

#include "usable_cpus.h"

namespace z8 {

unsigned usableCpuCount() { return unsigned(detail::usableCpus().size()); }

std::vector<CpuSlice> splitUsableCpus(unsigned parts) {
  CpuSlice cpus = detail::usableCpus();
  // Ten processors in 4 parts give bounds 0, 2, 5, 7, 10; the clamp keeps slices from being empty.
  const size_t n = std::clamp<size_t>(parts, 1, cpus.size());
  std::vector<CpuSlice> slices(n);
  for (size_t k = 0; k < n; ++k)
    slices[k].assign(cpus.begin() + std::ptrdiff_t(k * cpus.size() / n),
                     cpus.begin() + std::ptrdiff_t((k + 1) * cpus.size() / n));
  return slices;
}

}  // namespace z8
