// Processor counts on Windows: the process's affinity mask (one processor group, as the mask a
// process starts with covers). A thread confined to a slice gives that slice to the children it
// starts, through their job (running_children_windows.h).
#include <windows.h>

#include <algorithm>
#include <thread>

#include "running_children_windows.h"
#include "z8/base/cpu_count.h"

namespace z8 {
namespace {

constexpr int kMaskBits = int(sizeof(DWORD_PTR) * 8);

thread_local DWORD_PTR confinedTo = 0;

CpuSlice usableCpus() {
  DWORD_PTR process = 0, system = 0;
  CpuSlice cpus;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
    for (int cpu = 0; cpu < kMaskBits; ++cpu)
      if (process & (DWORD_PTR(1) << cpu)) cpus.push_back(cpu);
  if (cpus.empty()) {
    cpus.resize(std::max(1u, std::thread::hardware_concurrency()));
    for (size_t i = 0; i < cpus.size(); ++i) cpus[i] = int(i);
  }
  return cpus;
}

}  // namespace

unsigned usableCpuCount() { return unsigned(usableCpus().size()); }

std::vector<CpuSlice> splitUsableCpus(unsigned parts) {
  CpuSlice cpus = usableCpus();
  const size_t n = std::clamp<size_t>(parts, 1, cpus.size());
  std::vector<CpuSlice> slices(n);
  for (size_t k = 0; k < n; ++k)
    slices[k].assign(cpus.begin() + std::ptrdiff_t(k * cpus.size() / n),
                     cpus.begin() + std::ptrdiff_t((k + 1) * cpus.size() / n));
  return slices;
}

bool confineThreadTo(const CpuSlice& slice) {
  DWORD_PTR mask = 0;
  for (int cpu : slice)
    if (cpu >= 0 && cpu < kMaskBits) mask |= DWORD_PTR(1) << cpu;
  if (mask == 0 || ::SetThreadAffinityMask(::GetCurrentThread(), mask) == 0) return false;
  confinedTo = mask;
  return true;
}

namespace detail {

DWORD_PTR childAffinity() { return confinedTo; }

}  // namespace detail
}  // namespace z8
