// MD5 (RFC 1321).
#include <array>
#include <cmath>
#include <cstring>

#include "z8/base/md5.h"

namespace z8 {
namespace {

// Left-rotation amounts for the 64 steps: each row serves one round of sixteen and repeats its
// four values.
constexpr std::array<uint32_t, 64> kShift = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Entry i is the integer part of 2^32 times |sin(i + 1)|, in radians: i = 0 gives 0.84147... *
// 2^32, which is 0xd76aa478.
std::array<uint32_t, 64> sineTable() {
  std::array<uint32_t, 64> k{};
  for (size_t i = 0; i < 64; ++i)
    k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
  return k;
}

// c must be 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
uint32_t rotl(uint32_t x, uint32_t c) { return (x << c) | (x >> (32 - c)); }

void block(std::array<uint32_t, 4>& h, const uint8_t* p, const std::array<uint32_t, 64>& k) {
  uint32_t m[16];
  // Assembled low byte first, so neither the host's byte order nor the alignment of p matters.
  for (int i = 0; i < 16; ++i)
    m[i] =
        uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 | uint32_t(p[4 * i + 3]) << 24;
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f, g;
    if (i < 16)
      f = (b & c) | (~b & d), g = i;
    else if (i < 32)
      f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
    else if (i < 48)
      f = b ^ c ^ d, g = (3 * i + 5) % 16;
    else
      f = c ^ (b | ~d), g = (7 * i) % 16;
    // a is replaced last because the new b still needs its old value; t keeps the old d for it.
    uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + k[i] + m[g], kShift[i]);
    a = t;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d;
}

}  // namespace

std::string md5Hex(const uint8_t* data, size_t size) {
  static const auto k = sineTable();
  std::array<uint32_t, 4> h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  size_t full = size / 64 * 64;
  for (size_t i = 0; i < full; i += 64) block(h, data + i, k);
  uint8_t tail[128] = {};
  size_t rest = size - full;
  // Skipped when nothing is left, so a null data with size 0 never reaches memcpy.
  if (rest) std::memcpy(tail, data + full, rest);
  tail[rest] = 0x80;
  // The 0x80 marker and the length take nine bytes: a rest of 55 just fills one block (55 + 1 +
  // 8), while 56 needs a second.
  size_t tailSize = rest < 56 ? 64 : 128;
  uint64_t bits = uint64_t(size) * 8;
  for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = uint8_t(bits >> (8 * i));
  for (size_t i = 0; i < tailSize; i += 64) block(h, tail + i, k);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (uint32_t w : h)
    for (int i = 0; i < 4; ++i) {
      uint8_t byte = uint8_t(w >> (8 * i));
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  return out;
}

}  // namespace z8
