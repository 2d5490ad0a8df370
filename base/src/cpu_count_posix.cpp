/*
 * Reads the calling thread's affinity mask to list the processors it may use, and narrows that
 * same mask on request, so a confined thread afterwards counts its own slice. When the mask cannot
 * be read, processors are numbered from 0 up to the hardware's count.
 */
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "usable_cpus.h"
#include "z8/base/cpu_count.h"

namespace z8 {
namespace {

// A mask sized for far more processors than any machine has; doubled until the call fits.
class AffinityMask {
 public:
  AffinityMask() {
    for (size_t cpus = 1024; cpus <= size_t(1) << 20; cpus *= 2) {
      storage_.assign(CPU_ALLOC_SIZE(cpus), 0);
      if (::sched_getaffinity(0, storage_.size(), set()) == 0) return;
      // EINVAL means the kernel's mask is larger than this buffer; growing it would not cure
      // another error.
      if (errno != EINVAL) break;
    }
    storage_.clear();
  }
  bool known() const { return !storage_.empty(); }
  CpuSlice cpus() {
    CpuSlice all;
    for (size_t cpu = 0; cpu < storage_.size() * 8; ++cpu)
      if (CPU_ISSET_S(cpu, storage_.size(), set())) all.push_back(int(cpu));
    return all;
  }

 private:
  cpu_set_t* set() { return reinterpret_cast<cpu_set_t*>(storage_.data()); }
  std::vector<unsigned char> storage_;
};

}  // namespace

bool confineThreadTo(const CpuSlice& slice) {
  if (slice.empty()) return false;
  const size_t highest = size_t(*std::max_element(slice.begin(), slice.end()));
  // Sized by the highest number, not the count: a slice of only processor 70 needs 71 bits.
  std::vector<unsigned char> storage(CPU_ALLOC_SIZE(highest + 1), 0);
  auto* set = reinterpret_cast<cpu_set_t*>(storage.data());
  for (int cpu : slice) CPU_SET_S(size_t(cpu), storage.size(), set);
  return ::pthread_setaffinity_np(::pthread_self(), storage.size(), set) == 0;
}

namespace detail {

CpuSlice usableCpus() {
  AffinityMask mask;
  if (mask.known()) {
    CpuSlice cpus = mask.cpus();
    if (!cpus.empty()) return cpus;
  }
  // hardware_concurrency may return 0; one processor is then assumed, so the list is not empty.
  CpuSlice all(std::max(1u, std::thread::hardware_concurrency()));
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  return all;
}

}  // namespace detail
}  // namespace z8
