// Collects the pieces of an output stream and hands them to a sink in batches of vectored
// writes: large pieces stay where they are (in the input buffer), small ones (record headers)
// are copied into a staging area that lives until their batch is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "z8/base/byte_io.h"

namespace z8 {

class GatherWriter {
 public:
  explicit GatherWriter(ByteSink& sink) : sink_(sink) { pieces_.reserve(kBatch); }

  // The bytes must stay valid until the next flush.
  bool inPlace(const uint8_t* data, size_t n);
  // At most 64 bytes, copied.
  bool copy(const uint8_t* data, size_t n);
  // Writes what is collected; false once any write came up short.
  bool flush();
  // Bytes the sink took.
  uint64_t written() const { return written_; }

 private:
  static constexpr size_t kBatch = 1024;
  static constexpr size_t kStaging = 16384;

  ByteSink& sink_;
  std::vector<ConstBytes> pieces_;
  std::array<uint8_t, kStaging> staging_;
  size_t staged_ = 0;
  uint64_t pending_ = 0;
  uint64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace z8
