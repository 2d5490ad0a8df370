/*
 * Decodes a box header and checks its size against the enclosing range, so a caller can step from
 * box to box without leaving that range.
 */
#include "z8/hif/box.h"

#include "z8/bytes.h"

namespace z8::hif {

std::optional<SizeRule> applySizeRule(uint32_t shortSize, uint64_t largeSize, uint64_t remaining) {
  SizeRule rule{};
  if (shortSize == 1) {
    rule = {largeSize, 16};
  } else if (shortSize == 0) {
    // Size 0 means that the box runs to the end of its enclosing range.
    rule = {remaining, 8};
  } else {
    rule = {shortSize, 8};
  }
  // Sizes 2 to 7 fail here, as does a large size below 16; this minimum keeps walkBoxes moving
  // forward.
  if (rule.size < rule.headerLength || rule.size > remaining) return std::nullopt;
  return rule;
}

std::optional<BoxHeader> readBoxHeader(const uint8_t* data, uint64_t length, uint64_t start, uint64_t end) {
  if (data == nullptr || end > length || start > end) return std::nullopt;
  ByteCursor cursor(data, start, end);
  uint32_t shortSize = cursor.u32();
  uint32_t type = cursor.u32();
  if (!cursor.ok()) return std::nullopt;
  uint64_t largeSize = shortSize == 1 ? cursor.u64() : 0;
  if (!cursor.ok()) return std::nullopt;
  auto rule = applySizeRule(shortSize, largeSize, end - start);
  if (!rule) return std::nullopt;
  return BoxHeader{type, start, rule->size, start + rule->headerLength, rule->size - rule->headerLength};
}

}  // namespace z8::hif
