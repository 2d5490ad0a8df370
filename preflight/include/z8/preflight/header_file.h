// Judges a file from its meta box alone, reading at most a fixed budget of bytes.
#pragma once

#include <cstdint>
#include <istream>

#include "z8/preflight/plan.h"

namespace z8::preflight {

inline constexpr uint64_t kReadBudget = 524864;
inline constexpr uint64_t kMaxMetaBytes = 524288;
inline constexpr unsigned kMaxTopLevelBoxes = 32;
inline constexpr unsigned kMaxMetaChildren = 128;
inline constexpr uint64_t kHeadersOnlyPayloadCap = 64;

// Reads byte ranges of a file of known size, charging each to the shared counter.
class BoundedReader {
 public:
  BoundedReader(std::istream& in, uint64_t fileSize, uint64_t& bytesRead)
      : in_(in), fileSize_(fileSize), bytesRead_(bytesRead) {}

  // Reads `count` bytes at `offset` into `destination`. A range outside the file or over the
  // budget is refused before anything is charged; otherwise the count is charged first, so a
  // read that then fails stays charged.
  bool read(uint64_t offset, uint64_t count, uint8_t* destination);

  uint64_t fileSize() const { return fileSize_; }

 private:
  std::istream& in_;
  uint64_t fileSize_;
  uint64_t& bytesRead_;
};

// `in` is open in binary mode and `fileSize` was measured by the caller. `bytesRead` counts
// every byte charged to the budget, also on a refusal.
Refusal headerFile(std::istream& in, uint64_t fileSize, Plan& plan, uint64_t& bytesRead);

}  // namespace z8::preflight
