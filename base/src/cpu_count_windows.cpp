// Processor counts on Windows: the process's affinity mask (one processor group, as the mask a
// process starts with covers). A thread confined to a slice gives that slice to the children it
// starts, through their job (running_children_windows.h).
#include <windows.h>

#include <algorithm>
#include <thread>

#include "running_children_windows.h"
#include "usable_cpus.h"
#include "z8/base/cpu_count.h"

namespace z8 {
namespace {

constexpr int kMaskBits = int(sizeof(DWORD_PTR) * 8);

thread_local DWORD_PTR confinedTo = 0;

}  // namespace

bool confineThreadTo(const CpuSlice& slice) {
  DWORD_PTR mask = 0;
  for (int cpu : slice)
    if (cpu >= 0 && cpu < kMaskBits) mask |= DWORD_PTR(1) << cpu;
  if (mask == 0 || ::SetThreadAffinityMask(::GetCurrentThread(), mask) == 0) return false;
  confinedTo = mask;
  return true;
}

namespace detail {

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

DWORD_PTR childAffinity() { return confinedTo; }

}  // namespace detail
}  // namespace z8
