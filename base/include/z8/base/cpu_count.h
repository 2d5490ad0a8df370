// How many processors this process may run on, and slices of them for threads and children.
#pragma once

#include <vector>

namespace z8 {

// The processors of the affinity mask the process was started with (at least 1), which is
// what every count of threads and child processes is sized to: the number of processors the
// machine has says nothing about a process pinned to a few of them.
unsigned usableCpuCount();

// Processor numbers, as the affinity mask counts them.
using CpuSlice = std::vector<int>;

// The usable processors dealt into `parts` slices of near-equal size, none empty: `parts` is
// taken as at most the number of usable processors.
std::vector<CpuSlice> splitUsableCpus(unsigned parts);

// Confines the calling thread, and every child it starts from then on, to `slice`; false when the
// system refuses.
bool confineThreadTo(const CpuSlice& slice);

}  // namespace z8
