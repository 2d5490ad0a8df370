// Bounds-checked byte reading shared by every parser of untrusted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace z8 {

// Sum of two 64-bit offsets, or nothing when it would wrap.
constexpr std::optional<uint64_t> checkedAdd(uint64_t a, uint64_t b) {
  if (b > UINT64_MAX - a) return std::nullopt;
  return a + b;
}

// True when `count` bytes starting at `offset` lie inside a buffer of `size` bytes.
constexpr bool fitsIn(uint64_t size, uint64_t offset, uint64_t count) {
  return offset <= size && count <= size - offset;
}

// Unsigned big-endian value of `width` (0 to 8) bytes at p; the caller checked the range.
constexpr uint64_t loadBe(const uint8_t* p, unsigned width) {
  uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}

inline uint16_t loadBe16(const uint8_t* p) { return static_cast<uint16_t>(loadBe(p, 2)); }
inline uint32_t loadBe32(const uint8_t* p) { return static_cast<uint32_t>(loadBe(p, 4)); }
inline uint64_t loadBe64(const uint8_t* p) { return loadBe(p, 8); }

// Big-endian values written in place; the caller checked the range.
inline void storeBe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
inline void storeBe32(uint8_t* p, uint32_t v) { storeBe16(p, v >> 16), storeBe16(p + 2, v & 0xffff); }

// Four-character code as its 32-bit big-endian value.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// A forward cursor over [begin, end) of a buffer. Every read checks that its bytes are
// there; once a read fails the cursor stays failed and later reads return 0.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, uint64_t begin, uint64_t end)
      : data_(data), pos_(begin), end_(end), ok_(data != nullptr && begin <= end) {}

  bool ok() const { return ok_; }
  uint64_t position() const { return pos_; }
  uint64_t end() const { return end_; }
  uint64_t remaining() const { return ok_ ? end_ - pos_ : 0; }
  bool has(uint64_t n) const { return ok_ && n <= end_ - pos_; }

  uint64_t be(unsigned width) {
    if (width > 8 || !has(width)) {
      ok_ = false;
      return 0;
    }
    uint64_t v = loadBe(data_ + pos_, width);
    pos_ += width;
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(be(1)); }
  uint16_t u16() { return static_cast<uint16_t>(be(2)); }
  uint32_t u24() { return static_cast<uint32_t>(be(3)); }
  uint32_t u32() { return static_cast<uint32_t>(be(4)); }
  uint64_t u64() { return be(8); }

  // Pointer to the next n bytes, consumed; null when they are not there.
  const uint8_t* take(uint64_t n) {
    if (!has(n)) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool skip(uint64_t n) { return take(n) != nullptr; }

 private:
  const uint8_t* data_;
  uint64_t pos_;
  uint64_t end_;
  bool ok_;
};

// Appends big-endian integers; the one writer of every stream integer.
inline void appendBe32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

}  // namespace z8
