// Reading a whole input under a cap, in fixed chunks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "z8/base/byte_io.h"
#include "z8/base/input_buffer.h"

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

}  // namespace z8
