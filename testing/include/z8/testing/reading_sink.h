// A sink for the decoders' frame records in their fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "z8/base/byte_io.h"

namespace z8::testing {

// Frame records can reach tens of MiB, so they are not kept; every byte is still read, so a row
// taken from outside a plane shows up under the address sanitizer.
class ReadingSink final : public ByteSink {
 public:
  size_t write(const uint8_t* data, size_t n) override {
    for (size_t i = 0; i < n; ++i) sum += data[i];
    return n;
  }
  bool flush() override { return true; }
  uint64_t sum = 0;
};

}  // namespace z8::testing
