/*
 * Serves the next bytes of a memory buffer; position_ never passes size_, so the subtraction
 * cannot wrap.
 */
#include "z8/sdr_pack/byte_io.h"

#include <algorithm>
#include <cstring>

namespace z8::sdr {

size_t MemorySource::read(uint8_t* buffer, size_t capacity) {
  size_t n = std::min({capacity, maxPiece_, size_ - position_});
  if (n > 0) std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

}  // namespace z8::sdr
