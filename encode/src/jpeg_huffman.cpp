#include "jpeg_huffman.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace z8::encode {
namespace {

// Position in the block of each coefficient in the order the coder takes them.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Bits of a coefficient's magnitude: its symbol's size category.
int category(int v) { return std::bit_width(unsigned(std::abs(v))); }

constexpr int kLongestCode = 16;
// The pure Huffman code of up to 257 symbols is at most 256 bits deep before it is limited.
constexpr int kDeepestCode = 257;

}  // namespace

void SymbolCounts::add(const SymbolCounts& other) {
  for (int t = 0; t < 2; ++t)
    for (int s = 0; s < 256; ++s) dc[t][s] += other.dc[t][s], ac[t][s] += other.ac[t][s];
}

void countSymbols(j_decompress_ptr info, jvirt_barray_ptr* coefficients, SymbolCounts& counts) {
  for (int c = 0; c < info->num_components; ++c) {
    const jpeg_component_info& component = info->comp_info[c];
    auto& dc = counts.dc[c == 0 ? 0 : 1];
    auto& ac = counts.ac[c == 0 ? 0 : 1];
    int previousDc = 0;  // each part is one restart interval: its prediction starts at 0
    for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
      JBLOCKARRAY blocks = (*info->mem->access_virt_barray)(j_common_ptr(info), coefficients[c], row, 1, FALSE);
      for (JDIMENSION col = 0; col < component.width_in_blocks; ++col) {
        const JCOEF* block = blocks[0][col];
        ++dc[size_t(category(block[0] - previousDc))];
        previousDc = block[0];
        int run = 0;
        for (int k = 1; k < 64; ++k) {
          const int v = block[kZigzag[k]];
          if (v == 0) {
            ++run;
            continue;
          }
          for (; run > 15; run -= 16) ++ac[0xF0];
          ++ac[size_t(run << 4 | category(v))];
          run = 0;
        }
        if (run > 0) ++ac[0x00];
      }
    }
  }
}

HuffmanTable optimalTable(const std::array<uint64_t, 256>& counts) {
  // Symbol 256 is reserved with a count of one, so that no real symbol gets the code of all ones.
  std::array<uint64_t, 257> frequency{};
  std::copy(counts.begin(), counts.end(), frequency.begin());
  frequency[256] = 1;
  std::array<int, 257> codeSize{}, next{};
  next.fill(-1);
  for (;;) {
    // The two smallest counts; of equal ones the larger symbol.
    int v1 = -1, v2 = -1;
    for (int i = 0; i <= 256; ++i)
      if (frequency[size_t(i)] && (v1 < 0 || frequency[size_t(i)] <= frequency[size_t(v1)])) v1 = i;
    for (int i = 0; i <= 256; ++i)
      if (frequency[size_t(i)] && i != v1 && (v2 < 0 || frequency[size_t(i)] <= frequency[size_t(v2)])) v2 = i;
    if (v2 < 0) break;
    frequency[size_t(v1)] += frequency[size_t(v2)];
    frequency[size_t(v2)] = 0;
    for (int i = v1;; i = next[size_t(i)]) {
      ++codeSize[size_t(i)];
      if (next[size_t(i)] < 0) {
        next[size_t(i)] = v2;
        break;
      }
    }
    for (int i = v2; i >= 0; i = next[size_t(i)]) ++codeSize[size_t(i)];
  }
  std::array<int, kDeepestCode + 1> bits{};
  for (int i = 0; i <= 256; ++i)
    if (codeSize[size_t(i)]) ++bits[size_t(codeSize[size_t(i)])];
  // Codes longer than 16 bits: a pair of the longest moves up one length, as a prefix of a
  // shorter code splits to make room for them.
  for (int i = kDeepestCode; i > kLongestCode; --i)
    while (bits[size_t(i)] > 0) {
      int j = i - 2;
      while (bits[size_t(j)] == 0) --j;
      bits[size_t(i)] -= 2;
      ++bits[size_t(i - 1)];
      bits[size_t(j + 1)] += 2;
      --bits[size_t(j)];
    }
  int longest = kLongestCode;
  while (longest > 0 && bits[size_t(longest)] == 0) --longest;
  if (longest > 0) --bits[size_t(longest)];  // the reserved symbol's code; none where nothing was counted
  HuffmanTable table;
  for (int i = 1; i <= kLongestCode; ++i) table.bits[size_t(i)] = uint8_t(bits[size_t(i)]);
  size_t p = 0;
  for (int length = 1; length <= kDeepestCode; ++length)
    for (int s = 0; s < 256; ++s)
      if (codeSize[size_t(s)] == length) table.symbols[p++] = uint8_t(s);
  return table;
}

}  // namespace z8::encode
