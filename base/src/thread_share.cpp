/*
 * Runs work once for each index below count, index 0 on the calling thread, and joins the rest.
 * Indexes whose thread cannot start run on the caller.
 */
#include "z8/base/thread_share.h"

#include <system_error>
#include <thread>
#include <vector>

namespace z8 {

void runOnThreads(size_t count, const std::function<void(size_t)>& work) {
  if (count == 0) return;
  std::vector<std::thread> pool;
  std::vector<size_t> refused;
  pool.reserve(count - 1);
  for (size_t i = 1; i < count; ++i) {
    try {
      pool.emplace_back(work, i);
    } catch (const std::system_error&) { refused.push_back(i); }
  }
  work(0);
  for (size_t i : refused) work(i);
  for (auto& t : pool) t.join();
}

}  // namespace z8
