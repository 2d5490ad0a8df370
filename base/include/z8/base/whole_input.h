// Reading a whole input under a cap, in fixed chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "z8/base/byte_io.h"
#include "z8/base/input_buffer.h"
#include "z8/base/mapped_file.h"

namespace z8 {

inline constexpr size_t kInputChunk = 65536;

enum class WholeInput {
  ok,        // every byte is in the buffer
  tooLarge,  // more than the cap; reading stopped at the chunk that crossed it
  failed,    // the source reported an error, or gave nothing at all
};

// Reads chunks until the source gives none, straight into the buffer (sized once from the
// source's hint where it has one). The cap is checked before a chunk is kept, so an input of
// exactly `cap` bytes is read whole.
WholeInput readWholeInput(ByteSource& source, uint64_t cap, InputBuffer& out);

// A whole input in place: a mapped file, or the bytes read into a buffer.
struct WholeInputBytes {
  MappedFile mapping;
  InputBuffer buffer;

  std::span<const uint8_t> bytes() const { return mapping.mapped() ? mapping.bytes() : buffer.bytes(); }
  // False once a mapped file shrank under the reader (see MappedFile): the run then ends as a
  // failed read does. A buffer, once read, cannot go bad.
  bool intact() const { return !mapping.mapped() || mapping.intact(); }
  bool faulted() const { return mapping.faulted(); }
};

// `stream` mapped from its position where it is a regular file, else read whole through
// `source`, which reads that stream, as readWholeInput does. The two end alike for every input.
WholeInput mapOrReadWholeInput(std::FILE* stream, ByteSource& source, uint64_t cap, WholeInputBytes& out);

}  // namespace z8
