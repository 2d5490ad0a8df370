// Streams as the programs write them, through the shared stream definitions, for tests of the
// host's readers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "z8/wire/hif_packets.h"
#include "z8/wire/sdr_packets.h"

namespace z8::road::testing {

using Bytes = std::vector<uint8_t>;

// Grows the vector first and then copies: g++ 12 at -O2 misreads a ranged insert into a
// freshly allocated vector as an overflow (-Wstringop-overflow).
inline void text(Bytes& b, std::string_view s) {
  const size_t at = b.size();
  b.resize(at + s.size());
  std::copy(s.begin(), s.end(), b.begin() + std::ptrdiff_t(at));
}

// A 2 x 2 grid of 32 x 24 tiles over 53 x 37, Main 10 4:2:0 PQ.
inline wire::HifPacketHeader hifHeader() { return {{1, 53, 37, 2, 2, 32, 24, 4, 1, 2, 16, 0}, 0}; }

inline Bytes hifStream(const wire::HifPacketHeader& h, const std::vector<Bytes>& tiles, uint32_t firstId = 10) {
  Bytes b = wire::encodeHifHeader(h);
  uint32_t id = firstId;
  for (const auto& t : tiles) {
    Bytes record = wire::encodeHifRecordHeader({id++, uint32_t(t.size())});
    b.insert(b.end(), record.begin(), record.end());
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

// One 46 x 30 tile, 10-bit 4:2:0, BT.709 limited range.
inline wire::SdrPacketHeader sdrHeader() { return {46, 30, 46, 30, 1, 1, 1, 0, 0, 1, 10, 1}; }

inline Bytes sdrStream(const wire::SdrPacketHeader& h, const std::vector<Bytes>& tiles) {
  Bytes b = wire::encodeSdrHeader(h);
  for (const auto& t : tiles) {
    appendBe32(b, uint32_t(t.size()));
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

inline Bytes fakeBitstream(uint8_t fill, size_t size = 12) {
  Bytes b(size, fill);
  b[0] = 0, b[1] = 0, b[2] = 0, b[3] = 1;
  return b;
}

}  // namespace z8::road::testing
