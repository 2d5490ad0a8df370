// The processors this process may run on, one implementation per platform; cpu_count.cpp builds
// the counts and slices of z8/base/cpu_count.h on it.
#pragma once

#include "z8/base/cpu_count.h"

namespace z8::detail {

// At least one processor: all of the machine's when the system does not say.
CpuSlice usableCpus();

}  // namespace z8::detail
