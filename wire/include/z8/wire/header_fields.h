// A stream header as a magic and 32-bit big-endian fields: one list of fields, in stream order,
// drives both writing and reading, so the two cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "z8/bytes.h"

namespace z8::wire {

inline constexpr size_t kMagicBytes = 8;
using Magic = std::array<char, kMagicBytes>;

template <typename Header, size_t N>
using FieldList = std::array<uint32_t Header::*, N>;

template <typename Header, size_t N>
constexpr size_t bytesOf(const FieldList<Header, N>&) {
  return 4 * N;
}

inline void appendMagic(std::vector<uint8_t>& out, const Magic& magic) {
  out.insert(out.end(), magic.begin(), magic.end());
}

inline bool startsWith(std::span<const uint8_t> bytes, const Magic& magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

template <typename Header, size_t N>
void appendFields(std::vector<uint8_t>& out, const FieldList<Header, N>& fields, const Header& header) {
  for (auto field : fields) appendBe32(out, header.*field);
}

// False when the cursor ran out before the last field.
template <typename Header, size_t N>
bool readFields(ByteCursor& cursor, const FieldList<Header, N>& fields, Header& header) {
  for (auto field : fields) header.*field = cursor.u32();
  return cursor.ok();
}

}  // namespace z8::wire
