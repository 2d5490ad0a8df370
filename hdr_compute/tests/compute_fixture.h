// A fresh GPU world per test, and a handle on it when the machine has a Vulkan device.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z8/hdr_compute.h"
#include "z8/standin/com_object.h"
#include "z8/standin/gpu_world.h"

namespace z8::compute::testing {

// Skips (or, with Z8_REQUIRE_GPU set as CI does, fails) when there is no Vulkan device.
#define Z8_NEED_GPU()                                                                                     \
  do {                                                                                                    \
    if (!::z8::compute::testing::gpuPresent()) {                                                          \
      if (::z8::compute::testing::gpuRequired()) FAIL() << "no Vulkan device, but Z8_REQUIRE_GPU is set"; \
      GTEST_SKIP() << "needs a Vulkan device with a compute queue (none found)";                          \
    }                                                                                                     \
  } while (0)

bool gpuPresent();
bool gpuRequired();

struct Pixel {
  float r, g, b;
};
struct Converted {
  float r, g, b, ratio;
};

class ComputeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the handle; asserts success.
  void open();
  int convert(const std::vector<Pixel>& pixels, bool pq, float pqPeak, bool p3, std::vector<Converted>& out);
  int peak(const std::vector<Pixel>& pixels, float& out);

  // Method names of the call log ("ID3D11Device::CreateBuffer"), details dropped.
  static std::vector<std::string> methods(std::size_t from = 0);

  z8_hdr_device_info info_{};
  z8_hdr_context* handle_ = nullptr;
  z8_hdr_timings timings_{};
};

}  // namespace z8::compute::testing
