// Huffman tables made for the picture: the symbol counts of baseline sequential JPEG coding,
// gathered from a picture's quantised coefficients, and the tables of code lengths built from
// them, as the JPEG standard's annex K builds them.
#pragma once

#include <array>
#include <cstdint>

#include <cstdio>
#include <jpeglib.h>

namespace z8::encode {

// The counts of one picture part: DC and AC symbols, for luminance (0) and chrominance (1).
// Counts add up: the sum of the parts' counts is the whole picture's, whatever the split.
struct SymbolCounts {
  std::array<std::array<uint64_t, 256>, 2> dc{}, ac{};
  void add(const SymbolCounts& other);
};

// Counts the symbols of a decompressor's coefficients (jpeg_read_coefficients), as one restart
// interval coded with table 0 for the first component and table 1 for the others.
void countSymbols(j_decompress_ptr info, jvirt_barray_ptr* coefficients, SymbolCounts& counts);

// The code lengths (bits[1..16]) and symbols in order of length that code `counts` in the
// fewest bits, with no code of all ones and none longer than 16 bits.
struct HuffmanTable {
  std::array<uint8_t, 17> bits{};
  std::array<uint8_t, 256> symbols{};
};
HuffmanTable optimalTable(const std::array<uint64_t, 256>& counts);

}  // namespace z8::encode
