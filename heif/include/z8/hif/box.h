// The one rule by which every reader recognises a box.
#pragma once

#include <cstdint>
#include <optional>

namespace z8::hif {

struct BoxHeader {
  uint32_t type = 0;
  uint64_t start = 0;
  uint64_t size = 0;  // header included
  uint64_t contentOffset = 0;
  uint64_t contentSize = 0;
};

// Reads the box that starts at `start` and must end by `end`. Offsets are relative to `data`.
std::optional<BoxHeader> readBoxHeader(const uint8_t* data, uint64_t length, uint64_t start, uint64_t end);

// Applies the header rule to header bytes already read: `shortSize` and, when it is 1,
// `largeSize`; `remaining` is how far the enclosing range reaches from the box start.
// Returns the header length (8 or 16) and the size, or nothing.
struct SizeRule {
  uint64_t size;
  uint64_t headerLength;
};
std::optional<SizeRule> applySizeRule(uint32_t shortSize, uint64_t largeSize, uint64_t remaining);

// Walks the boxes of [begin, end), calling visit(header) for each; visit returns false to
// fail the walk. Stray bytes after the last box fail it; an empty range succeeds.
template <typename Visit>
bool walkBoxes(const uint8_t* data, uint64_t length, uint64_t begin, uint64_t end, Visit&& visit) {
  uint64_t pos = begin;
  while (pos < end) {
    auto header = readBoxHeader(data, length, pos, end);
    if (!header || !visit(*header)) return false;
    pos += header->size;  // size >= header length >= 8, and pos + size <= end
  }
  return true;
}

}  // namespace z8::hif
