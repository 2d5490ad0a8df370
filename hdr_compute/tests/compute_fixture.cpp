#include "compute_fixture.h"

#include "z8/standin/kernel_clock.h"

#include <cstdlib>

namespace z8::compute::testing {

bool gpuPresent() { return standin::gpuIdentity().has_value(); }

bool gpuRequired() {
  const char* value = std::getenv("Z8_REQUIRE_GPU");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

void ComputeTest::SetUp() { standin::resetGpuWorld(); }

// The handle must be closed before the live objects are counted, and the world is reset last
// because the checks read from it. A test that closed its own handle must have set handle_ to
// null.
void ComputeTest::TearDown() {
  standin::releaseClock();
  z8_hdr_close(handle_);
  handle_ = nullptr;
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_TRUE(standin::comMisuse().empty()) << standin::comMisuse().front();
  standin::resetGpuWorld();
}

void ComputeTest::open() {
  handle_ = z8_hdr_open(&info_);
  ASSERT_NE(handle_, nullptr);
}

int ComputeTest::convert(const std::vector<Pixel>& pixels, bool pq, float pqPeak, bool p3,
                         std::vector<Converted>& out) {
  out.assign(pixels.size(), Converted{});
  const auto* codes = reinterpret_cast<const float*>(pixels.data());
  const auto count = static_cast<uint32_t>(pixels.size());
  return p3 ? z8_hdr_dispatch_p3(handle_, codes, count, pq ? 1 : 0, 0, pqPeak, out.data(), &timings_)
            : z8_hdr_dispatch(handle_, codes, count, pq ? 1 : 0, 0, pqPeak, out.data(), &timings_);
}

int ComputeTest::peak(const std::vector<Pixel>& pixels, float& out) {
  return z8_hdr_dispatch(handle_, reinterpret_cast<const float*>(pixels.data()), static_cast<uint32_t>(pixels.size()),
                         1, 1, 1000.0f, &out, &timings_);
}

std::vector<std::string> ComputeTest::methods(std::size_t from) {
  std::vector<std::string> names;
  const auto& calls = standin::comCalls();
  for (std::size_t i = from; i < calls.size(); ++i) names.push_back(calls[i].substr(0, calls[i].find(' ')));
  return names;
}

}  // namespace z8::compute::testing
