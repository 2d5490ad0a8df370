// A caller that keeps the library for hours: many dispatches on one handle, then handles opened
// and closed in turn. What the process holds after a warm-up must stay level. The byte bound is
// loose on purpose: it is there to catch memory that grows with every call (a driver that kept a
// compiled shader per dispatch grew by 200 KiB each), not to measure.
#include <malloc.h>

#include <cstddef>
#include <vector>

#include "compute_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own books (gcc ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace z8::compute::testing {
namespace {

double heapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return double(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd);
#endif
}

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kHeapSlackMiB = 24.0;

class LongLived : public ComputeTest {
 protected:
  // The batches of a real image vary: peak pass, PQ and HLG conversions, both shaders, changing
  // counts and peaks, so every value the parameter block carries changes from call to call.
  void dispatchMixed(z8_hdr_context* handle, unsigned step) {
    const auto count = 512u - (step % 5) * 100u;
    const float peak = 600.0f + float(step % 19) * 450.0f;
    int r = 0;
    switch (step % 4) {
      case 0: r = z8_hdr_dispatch(handle, codes_.data(), count, 1, 1, peak, out_.data(), &timings_); break;
      case 1: r = z8_hdr_dispatch(handle, codes_.data(), count, 1, 0, peak, out_.data(), &timings_); break;
      case 2: r = z8_hdr_dispatch(handle, codes_.data(), count, 0, 0, peak, out_.data(), &timings_); break;
      default: r = z8_hdr_dispatch_p3(handle, codes_.data(), count, 1, 0, peak, out_.data(), &timings_); break;
    }
    ASSERT_EQ(r, Z8_HDR_OK) << "step " << step;
  }

  std::vector<float> codes_ = std::vector<float>(3 * 512, 0.6f);
  std::vector<float> out_ = std::vector<float>(4 * 512);
};

TEST_F(LongLived, ManyDispatchesAndHandlesKeepWhatTheProcessHoldsLevel) {
  Z8_NEED_GPU();
  open();
  for (unsigned i = 0; i < 100; ++i) ASSERT_NO_FATAL_FAILURE(dispatchMixed(handle_, i));
  const std::size_t objectsWithHandle = standin::liveGpuObjects();
  const std::size_t comWithHandle = standin::liveComObjects();
  const double heapWarm = heapBytes();

  for (unsigned i = 0; i < 1500; ++i) ASSERT_NO_FATAL_FAILURE(dispatchMixed(handle_, i));
  EXPECT_EQ(standin::liveGpuObjects(), objectsWithHandle);
  EXPECT_EQ(standin::liveComObjects(), comWithHandle);
  EXPECT_LT((heapBytes() - heapWarm) / kMiB, kHeapSlackMiB) << "after 1,500 dispatches on one handle";

  z8_hdr_close(handle_);
  handle_ = nullptr;
  const std::size_t objectsClosed = standin::liveGpuObjects();
  for (unsigned cycle = 0; cycle < 30; ++cycle) {
    z8_hdr_device_info info{};
    z8_hdr_context* handle = z8_hdr_open(&info);
    ASSERT_NE(handle, nullptr) << "cycle " << cycle;
    for (unsigned i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(dispatchMixed(handle, cycle + i));
    EXPECT_EQ(standin::liveGpuObjects(), objectsWithHandle) << "cycle " << cycle;
    z8_hdr_close(handle);
    EXPECT_EQ(standin::liveGpuObjects(), objectsClosed) << "cycle " << cycle;
  }
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_LT((heapBytes() - heapWarm) / kMiB, kHeapSlackMiB) << "after 30 handles opened and closed";
}

}  // namespace
}  // namespace z8::compute::testing
