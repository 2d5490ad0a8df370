// Deflate (RFC 1951) without back-references: each block codes its bytes with a Huffman code
// made for them, or stores them where that is smaller. It runs several times faster than zlib's
// fastest level and loses little on the filtered rows of a picture, whose repeats are rarely
// longer than a few bytes. Pieces compressed apart join into one stream, so the rows of one
// picture can be compressed on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace z8::encode {

// The most bytes huffmanDeflate writes for `inputSize` bytes.
size_t huffmanDeflateBound(size_t inputSize);

// Writes `input` as whole deflate blocks to `out`, which holds at least
// huffmanDeflateBound(input.size()) bytes, and returns the number of bytes written. A piece that
// is not `last` ends on a byte boundary with an empty stored block (as a zlib sync flush does),
// so the next piece follows it directly; the last piece ends the stream.
size_t huffmanDeflate(std::span<const uint8_t> input, bool last, uint8_t* out);

}  // namespace z8::encode
