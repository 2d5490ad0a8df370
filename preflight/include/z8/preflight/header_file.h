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

// `in` is open in binary mode and `fileSize` was measured by the caller. `bytesRead` counts
// every byte charged to the budget, also on a refusal.
Reason headerFile(std::istream& in, uint64_t fileSize, Plan& plan, uint64_t& bytesRead);

}  // namespace z8::preflight
