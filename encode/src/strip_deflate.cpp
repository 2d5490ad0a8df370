#include "z8/encode/strip_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace z8::encode {
namespace {

constexpr unsigned kMaxBits = 15;
constexpr unsigned kTableBits = 10;

// Reads bits least significant first, as deflate packs them. Past the end it reads zeros and
// says so, which the walk treats as a broken stream.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> in) : in_(in) {}

  uint64_t position() const { return consumed_; }
  bool overrun() const { return consumed_ > 8 * uint64_t(in_.size()); }

  // At least 57 bits in `buf_`; past the end, zeros.
  void refill() {
    const uint64_t byteAt = (consumed_ + count_) >> 3;  // bits are loaded in whole bytes
    const unsigned room = (63 - count_) >> 3;           // at least 5: called below 17 bits
    if (byteAt + 8 <= in_.size()) {
      uint64_t word;
      std::memcpy(&word, in_.data() + byteAt, 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      buf_ |= (word & (~uint64_t(0) >> (64 - 8 * room))) << count_;
      count_ += 8 * room;
      return;
    }
    for (unsigned k = 0; k < room; ++k) {
      const uint64_t b = byteAt + k < in_.size() ? in_[byteAt + k] : 0;
      buf_ |= b << count_;
      count_ += 8;
    }
  }
  // Only on a byte boundary: skips whole bytes without reading them.
  void skipBytes(uint64_t n) {
    consumed_ += 8 * n;
    buf_ = 0;
    count_ = 0;
  }
  uint32_t peek(unsigned n) {
    if (count_ < n) refill();
    return uint32_t(buf_ & ((uint64_t(1) << n) - 1));
  }
  void skip(unsigned n) {
    if (count_ < n) refill();
    buf_ >>= n;
    count_ -= n;
    consumed_ += n;
  }
  uint32_t take(unsigned n) {
    const uint32_t v = peek(n);
    skip(n);
    return v;
  }
  void toByte() { skip(unsigned((8 - consumed_ % 8) % 8)); }

 private:
  std::span<const uint8_t> in_;
  uint64_t buf_ = 0;
  unsigned count_ = 0;     // valid bits in buf_
  uint64_t consumed_ = 0;  // bits taken from the input
};

// A canonical prefix code: a table for codes of up to kTableBits bits, and for longer ones
// the counts per length, decoded a bit at a time.
class Code {
 public:
  // False for lengths that do not make a usable code (oversubscribed, or incomplete beyond
  // the one-code case RFC 1951 allows for distances).
  bool build(const uint8_t* lengths, unsigned n) {
    count_.fill(0);
    for (unsigned s = 0; s < n; ++s) ++count_[lengths[s]];
    count_[0] = 0;
    int left = 1;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      left = (left << 1) - int(count_[len]);
      if (left < 0) return false;
    }
    std::array<uint16_t, kMaxBits + 2> offset{};
    for (unsigned len = 1; len <= kMaxBits; ++len) offset[len + 1] = uint16_t(offset[len] + count_[len]);
    for (unsigned s = 0; s < n; ++s)
      if (lengths[s]) sorted_[offset[lengths[s]]++] = uint16_t(s);
    // The table: every kTableBits-bit pattern whose first bits are a short code.
    table_.fill(0);
    unsigned code = 0, index = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      for (unsigned k = 0; k < count_[len]; ++k, ++code, ++index) {
        if (len > kTableBits) continue;
        unsigned reversed = 0;
        for (unsigned i = 0; i < len; ++i) reversed |= ((code >> i) & 1u) << (len - 1 - i);
        for (unsigned fill = reversed; fill < (1u << kTableBits); fill += 1u << len)
          table_[fill] = uint16_t(sorted_[index] << 4 | len);
      }
      code <<= 1;
    }
    return true;
  }

  // The next symbol, or -1 for a pattern that is no code.
  int decode(BitReader& in) const {
    const uint16_t e = table_[in.peek(kTableBits)];
    if (e) {
      in.skip(e & 15);
      return e >> 4;
    }
    int code = 0, first = 0, index = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      code |= int(in.take(1));
      const int count = count_[len];
      if (code - count < first) return sorted_[size_t(index + (code - first))];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  std::array<uint16_t, kMaxBits + 1> count_{};
  std::array<uint16_t, 288> sorted_{};
  std::array<uint16_t, 1u << kTableBits> table_{};
};

constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Skips a block's coded symbols up to its end-of-block code.
bool skipSymbols(BitReader& in, const Code& literals, const Code& distances) {
  for (;;) {
    const int s = literals.decode(in);
    if (s < 0 || s > 285) return false;
    if (s < 256) continue;
    if (s == 256) return !in.overrun();
    in.skip(kLengthExtra[size_t(s - 257)]);
    const int d = distances.decode(in);
    if (d < 0 || d > 29) return false;
    in.skip(kDistanceExtra[size_t(d)]);
    if (in.overrun()) return false;
  }
}

bool dynamicCodes(BitReader& in, Code& literals, Code& distances) {
  const unsigned nLiterals = in.take(5) + 257, nDistances = in.take(5) + 1, nLengths = in.take(4) + 4;
  if (nLiterals > 286 || nDistances > 30) return false;
  std::array<uint8_t, 19> lengthLengths{};
  for (unsigned k = 0; k < nLengths; ++k) lengthLengths[kCodeLengthOrder[k]] = uint8_t(in.take(3));
  Code lengthCode;
  if (!lengthCode.build(lengthLengths.data(), 19)) return false;
  std::array<uint8_t, 286 + 30> lengths{};
  for (unsigned k = 0; k < nLiterals + nDistances;) {
    const int s = lengthCode.decode(in);
    if (s < 0) return false;
    if (s < 16) {
      lengths[k++] = uint8_t(s);
      continue;
    }
    unsigned repeat = 0;
    uint8_t value = 0;
    if (s == 16) {
      if (k == 0) return false;
      value = lengths[k - 1], repeat = 3 + in.take(2);
    } else if (s == 17) {
      repeat = 3 + in.take(3);
    } else {
      repeat = 11 + in.take(7);
    }
    if (k + repeat > nLiterals + nDistances) return false;
    while (repeat--) lengths[k++] = value;
  }
  if (lengths[256] == 0) return false;
  return literals.build(lengths.data(), nLiterals) && distances.build(lengths.data() + nLiterals, nDistances) &&
         !in.overrun();
}

void fixedCodes(Code& literals, Code& distances) {
  std::array<uint8_t, 288> lengths{};
  for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  literals.build(lengths.data(), 288);
  std::array<uint8_t, 30> d;
  d.fill(5);
  distances.build(d.data(), 30);
}

}  // namespace

StripDeflater::StripDeflater(int level) : compressor_(libdeflate_alloc_compressor(level)) {
  if (!compressor_) throw std::bad_alloc();
}

StripDeflater::~StripDeflater() { libdeflate_free_compressor(compressor_); }

size_t StripDeflater::bound(size_t inputSize) {
  // Above libdeflate 1.14's own bound (5 bytes a block of at least 5,000 bytes, and 9 more),
  // and the empty stored block that continues a strip.
  const size_t n = inputSize;
  return n + 5 * (n / 4096 + 2) + 16 + 8;
}

size_t StripDeflater::deflate(std::span<const uint8_t> input, bool last, uint8_t* out) {
  const size_t capacity = bound(input.size());
  // Five bytes stay free for the stored block that continues the strip.
  const size_t size = libdeflate_deflate_compress(compressor_, input.data(), input.size(), out, capacity - 5);
  if (size == 0) return 0;
  if (last) return size;
  return continueAfter(out, size, capacity).value_or(0);
}

ZlibStripDeflater::ZlibStripDeflater(int level, std::optional<Search> search)
    : stream_(new z_stream{}), search_(search) {
  // Raw deflate (negative window bits), the 32 KiB window the zlib header names.
  if (deflateInit2(static_cast<z_stream*>(stream_), level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete static_cast<z_stream*>(stream_);
    throw std::bad_alloc();
  }
}

ZlibStripDeflater::~ZlibStripDeflater() {
  deflateEnd(static_cast<z_stream*>(stream_));
  delete static_cast<z_stream*>(stream_);
}

size_t ZlibStripDeflater::deflate(std::span<const uint8_t> input, bool last, uint8_t* out) {
  z_stream& z = *static_cast<z_stream*>(stream_);
  const size_t capacity = StripDeflater::bound(input.size());
  if (deflateReset(&z) != Z_OK) return 0;
  // A reset restores the level's own search.
  if (search_ && deflateTune(&z, search_->good, search_->lazy, search_->nice, search_->chain) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(input.data());
  z.next_out = out;
  // Five bytes stay free for the stored block that continues the strip; its input and the room
  // are bounded by uInt, which a strip of rows stays far below.
  const size_t room = capacity - 5;
  if (input.size() > UINT32_MAX || room > UINT32_MAX) return 0;
  z.avail_in = uInt(input.size());
  z.avail_out = uInt(room);
  if (::deflate(&z, Z_FINISH) != Z_STREAM_END) return 0;
  const size_t size = room - z.avail_out;
  if (last) return size;
  return continueAfter(out, size, capacity).value_or(0);
}

void StripDeflater::header(int level, uint8_t out[2]) {
  // The header's level field is advice to a recompressor: 0 fastest ... 3 slowest.
  const unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  out[0] = 0x78;
  unsigned flg = flevel << 6;
  flg += (31 - (0x7800u + flg) % 31) % 31;
  out[1] = uint8_t(flg);
}

std::optional<FinalBlock> findFinalBlock(std::span<const uint8_t> stream) {
  BitReader in(stream);
  Code literals, distances;
  for (;;) {
    const uint64_t start = in.position();
    const bool final = in.take(1) != 0;
    const unsigned type = in.take(2);
    if (type == 0) {
      in.toByte();
      const uint32_t len = in.take(16), nlen = in.take(16);
      if ((len ^ 0xffff) != nlen) return std::nullopt;
      const uint64_t at = in.position() / 8;
      if (in.overrun() || at + len > stream.size()) return std::nullopt;
      in.skipBytes(len);
    } else if (type == 1) {
      fixedCodes(literals, distances);
      if (!skipSymbols(in, literals, distances)) return std::nullopt;
    } else if (type == 2) {
      if (!dynamicCodes(in, literals, distances) || !skipSymbols(in, literals, distances)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (in.overrun()) return std::nullopt;
    if (final) return FinalBlock{start, in.position()};
  }
}

std::optional<size_t> continueAfter(uint8_t* stream, size_t size, size_t capacity) {
  const std::optional<FinalBlock> last = findFinalBlock({stream, size});
  if (!last) return std::nullopt;
  const uint64_t end = last->endBit;
  // An empty stored block at the end bit: three zero bits, zeros up to the byte boundary,
  // then LEN 0 and NLEN 0xffff.
  const size_t aligned = size_t((end + 3 + 7) / 8);
  if (aligned + 4 > capacity) return std::nullopt;
  stream[last->startBit / 8] &= uint8_t(~(1u << (last->startBit % 8)));
  const size_t endByte = size_t(end / 8);
  if (end % 8) stream[endByte] &= uint8_t((1u << (end % 8)) - 1);
  for (size_t k = endByte + (end % 8 ? 1 : 0); k < aligned; ++k) stream[k] = 0;
  const uint8_t empty[4] = {0x00, 0x00, 0xff, 0xff};
  std::memcpy(stream + aligned, empty, 4);
  return aligned + 4;
}

}  // namespace z8::encode
