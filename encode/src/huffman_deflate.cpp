#include "z8/encode/huffman_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace z8::encode {
namespace {

// Small enough that a block's code follows changes across a picture, large enough that the
// block header (about 150 bytes) costs nothing.
constexpr size_t kBlockBytes = 128 * 1024;
constexpr size_t kMaxStored = 65535;
constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kLiteralSymbols = 257;  // bytes and the end of block; no lengths are used
constexpr unsigned kLiteralLimit = 15;
constexpr unsigned kCodeLengthSymbols = 19;
constexpr unsigned kCodeLengthLimit = 7;
// The order in which a dynamic block header lists the code lengths of the code-length code.
constexpr std::array<uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}

  // `value` has no bits at or above `count`; count is at most 16.
  void put(uint32_t value, unsigned count) {
    acc_ |= uint64_t(value) << bits_;
    bits_ += count;
    if (bits_ >= 32) {
      for (int i = 0; i < 4; ++i) out_[pos_++] = uint8_t(acc_ >> (8 * i));
      acc_ >>= 32;
      bits_ -= 32;
    }
  }

  void alignToByte() {
    while (bits_ > 0) {
      out_[pos_++] = uint8_t(acc_);
      acc_ >>= 8;
      bits_ = bits_ >= 8 ? bits_ - 8 : 0;
    }
  }

  // Leaves fewer than 8 bits pending.
  void alignPending() {
    while (bits_ >= 8) {
      out_[pos_++] = uint8_t(acc_);
      acc_ >>= 8;
      bits_ -= 8;
    }
  }

  // Only on a byte boundary.
  void bytes(const uint8_t* data, size_t n) {
    std::memcpy(out_ + pos_, data, n);
    pos_ += n;
  }

  // Several codes at a time, then whole bytes out with one 8-byte store: at most 7 bits are
  // pending, and four codes of at most 14 bits (three of 15) add at most 56 (45), so nothing
  // falls off the top. The store may write up to 7 bytes past the end, which
  // huffmanDeflateBound leaves room for. The state lives in locals: stores through the output
  // pointer could otherwise alias it, and each code would reload it.
  void codes(const uint8_t* data, size_t n, const uint32_t* table, unsigned longest) {
    alignPending();
    uint64_t acc = acc_;
    unsigned bits = bits_;
    uint8_t* out = out_ + pos_;
    size_t k = 0;
    auto add = [&](uint32_t code) {
      acc |= uint64_t(code & 0xffff) << bits;
      bits += code >> 16;
    };
    auto flush = [&] {
      const uint64_t le = std::endian::native == std::endian::little ? acc : __builtin_bswap64(acc);
      std::memcpy(out, &le, 8);
      out += bits >> 3;
      acc >>= bits & ~7u;
      bits &= 7;
    };
    if (longest <= 14)
      for (; k + 4 <= n; k += 4) {
        add(table[data[k]]);
        add(table[data[k + 1]]);
        add(table[data[k + 2]]);
        add(table[data[k + 3]]);
        flush();
      }
    for (; k + 3 <= n; k += 3) {
      add(table[data[k]]);
      add(table[data[k + 1]]);
      add(table[data[k + 2]]);
      flush();
    }
    acc_ = acc;
    bits_ = bits;
    pos_ = size_t(out - out_);
    for (; k < n; ++k) put(table[data[k]] & 0xffff, table[data[k]] >> 16);
  }

  size_t size() const { return pos_; }

 private:
  uint8_t* out_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  unsigned bits_ = 0;
};

// Lengths of a complete prefix code, none longer than `limit`, for the symbols that occur.
// Where the Huffman code would be too deep, the counts are halved until it is not: all counts
// equal give a balanced code, which fits every limit used here.
void codeLengths(const uint32_t* counts, unsigned symbols, unsigned limit, uint8_t* lengths) {
  constexpr unsigned kMost = kLiteralSymbols;
  std::array<uint64_t, kMost> weight{};
  std::array<unsigned, kMost> used{};
  unsigned leaves = 0;
  std::fill(lengths, lengths + symbols, uint8_t(0));
  for (unsigned s = 0; s < symbols; ++s)
    if (counts[s] > 0) weight[s] = counts[s], used[leaves++] = s;
  if (leaves == 0) return;
  if (leaves == 1) {
    // One symbol alone still needs a complete code: pair it with an unused one.
    lengths[used[0]] = 1;
    lengths[used[0] == 0 ? 1 : 0] = 1;
    return;
  }
  std::array<unsigned, kMost> order{};
  std::array<uint64_t, 2 * kMost> nodeWeight{};
  std::array<unsigned, 2 * kMost> parent{}, depth{};
  for (;;) {
    // Leaves are nodes 0 .. leaves - 1; each merge adds a node. The two lightest nodes merge,
    // ties going to the lower node number, so the code depends on the counts alone. Merged
    // nodes come out in order of weight, so the lightest is at the front of either the sorted
    // leaves or the merged nodes; on a tie the leaf, whose number is lower.
    for (unsigned i = 0; i < leaves; ++i) nodeWeight[i] = weight[used[i]], order[i] = i;
    std::sort(order.begin(), order.begin() + leaves, [&](unsigned a, unsigned b) {
      return nodeWeight[a] != nodeWeight[b] ? nodeWeight[a] < nodeWeight[b] : a < b;
    });
    unsigned nextLeaf = 0, nextMerged = leaves, next = leaves;
    auto lightest = [&] {
      if (nextLeaf < leaves && (nextMerged == next || nodeWeight[order[nextLeaf]] <= nodeWeight[nextMerged]))
        return order[nextLeaf++];
      return nextMerged++;
    };
    while (next < 2 * leaves - 1) {
      const unsigned a = lightest(), b = lightest();
      parent[a] = parent[b] = next;
      nodeWeight[next++] = nodeWeight[a] + nodeWeight[b];
    }
    depth[next - 1] = 0;
    for (unsigned node = next - 1; node-- > 0;) depth[node] = depth[parent[node]] + 1;
    const unsigned deepest = *std::max_element(depth.begin(), depth.begin() + leaves);
    if (deepest <= limit) {
      for (unsigned i = 0; i < leaves; ++i) lengths[used[i]] = uint8_t(depth[i]);
      return;
    }
    for (unsigned i = 0; i < leaves; ++i) weight[used[i]] = (weight[used[i]] + 1) / 2;
  }
}

// Canonical codes for the lengths (RFC 1951, 3.2.2), bit-reversed because deflate sends a
// code's most significant bit first into a stream filled from the least significant bit.
void canonicalCodes(const uint8_t* lengths, unsigned symbols, uint16_t* codes) {
  std::array<unsigned, 16> count{};
  for (unsigned s = 0; s < symbols; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::array<unsigned, 16> next{};
  unsigned code = 0;
  for (unsigned len = 1; len < 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned s = 0; s < symbols; ++s) {
    unsigned len = lengths[s];
    if (len == 0) {
      codes[s] = 0;
      continue;
    }
    unsigned c = next[len]++, reversed = 0;
    for (unsigned i = 0; i < len; ++i) reversed |= ((c >> i) & 1u) << (len - 1 - i);
    codes[s] = uint16_t(reversed);
  }
}

// An upper bound of the bits stored blocks take for n bytes, which is what a Huffman block
// must beat.
uint64_t storedBits(size_t n) { return 8 * uint64_t(n) + 42 * ((n + kMaxStored - 1) / kMaxStored); }

void storedBlocks(BitWriter& w, const uint8_t* data, size_t n) {
  do {
    const size_t len = std::min(n, kMaxStored);
    w.put(0, 3);  // not final, stored
    w.alignToByte();
    const uint8_t header[4] = {uint8_t(len), uint8_t(len >> 8), uint8_t(~len), uint8_t(~len >> 8)};
    w.bytes(header, 4);
    w.bytes(data, len);
    data += len;
    n -= len;
  } while (n > 0);
}

void block(BitWriter& w, const uint8_t* data, size_t n) {
  // Four histograms side by side: a run of equal bytes does not wait on one counter.
  std::array<std::array<uint32_t, 256>, 4> parts{};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++parts[0][data[i]];
    ++parts[1][data[i + 1]];
    ++parts[2][data[i + 2]];
    ++parts[3][data[i + 3]];
  }
  for (; i < n; ++i) ++parts[0][data[i]];
  std::array<uint32_t, kLiteralSymbols> counts{};
  for (unsigned s = 0; s < 256; ++s) counts[s] = parts[0][s] + parts[1][s] + parts[2][s] + parts[3][s];
  counts[kEndOfBlock] = 1;

  std::array<uint8_t, kLiteralSymbols> lengths{};
  codeLengths(counts.data(), kLiteralSymbols, kLiteralLimit, lengths.data());
  std::array<uint16_t, kLiteralSymbols> codes{};
  canonicalCodes(lengths.data(), kLiteralSymbols, codes.data());

  // The header lists 257 literal/length code lengths, then two distance codes of one bit
  // each: never used, but a complete code that every inflater accepts.
  std::array<uint32_t, kCodeLengthSymbols> lengthCounts{};
  for (uint8_t len : lengths) ++lengthCounts[len];
  lengthCounts[1] += 2;
  std::array<uint8_t, kCodeLengthSymbols> lengthLengths{};
  codeLengths(lengthCounts.data(), kCodeLengthSymbols, kCodeLengthLimit, lengthLengths.data());
  std::array<uint16_t, kCodeLengthSymbols> lengthCodes{};
  canonicalCodes(lengthLengths.data(), kCodeLengthSymbols, lengthCodes.data());
  unsigned listed = kCodeLengthSymbols;
  while (listed > 4 && lengthLengths[kCodeLengthOrder[listed - 1]] == 0) --listed;

  uint64_t bits = 3 + 5 + 5 + 4 + 3 * uint64_t(listed);
  for (unsigned s = 0; s < kCodeLengthSymbols; ++s) bits += uint64_t(lengthCounts[s]) * lengthLengths[s];
  for (unsigned s = 0; s < kLiteralSymbols; ++s) bits += uint64_t(counts[s]) * lengths[s];
  if (bits >= storedBits(n)) {
    storedBlocks(w, data, n);
    return;
  }

  w.put(0, 1);  // not final
  w.put(2, 2);  // dynamic Huffman codes
  w.put(kLiteralSymbols - 257, 5);
  w.put(2 - 1, 5);
  w.put(listed - 4, 4);
  for (unsigned k = 0; k < listed; ++k) w.put(lengthLengths[kCodeLengthOrder[k]], 3);
  for (uint8_t len : lengths) w.put(lengthCodes[len], lengthLengths[len]);
  for (int d = 0; d < 2; ++d) w.put(lengthCodes[1], lengthLengths[1]);
  std::array<uint32_t, 256> table{};
  unsigned longest = 0;
  for (unsigned s = 0; s < 256; ++s) {
    table[s] = uint32_t(codes[s]) | uint32_t(lengths[s]) << 16;
    longest = std::max<unsigned>(longest, lengths[s]);
  }
  w.codes(data, n, table.data(), longest);
  w.put(codes[kEndOfBlock], lengths[kEndOfBlock]);
}

}  // namespace

size_t huffmanDeflateBound(size_t inputSize) {
  // Each block costs at most its stored form: 5.25 bytes of headers per 65,535 bytes and per
  // block, then the closing empty stored block, the last partial byte and the 7 bytes that
  // the code writer's last store may reach past the end.
  return inputSize + 6 * (inputSize / 32768 + 4) + 24;
}

size_t huffmanDeflate(std::span<const uint8_t> input, bool last, uint8_t* out) {
  BitWriter w(out);
  for (size_t at = 0; at < input.size(); at += kBlockBytes)
    block(w, input.data() + at, std::min(kBlockBytes, input.size() - at));
  w.put(last ? 1 : 0, 1);
  w.put(0, 2);  // an empty stored block: ends on a byte boundary
  w.alignToByte();
  const uint8_t empty[4] = {0x00, 0x00, 0xff, 0xff};
  w.bytes(empty, 4);
  return w.size();
}

}  // namespace z8::encode
