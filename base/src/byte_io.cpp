#include "z8/base/byte_io.h"

#include <algorithm>
#include <cstring>

namespace z8 {

size_t MemorySource::read(uint8_t* data, size_t n) {
  size_t count = std::min({n, maxPiece_, bytes_.size() - position_});
  if (count > 0) std::memcpy(data, bytes_.data() + position_, count);
  position_ += count;
  if (count < n && position_ == bytes_.size() && failAtEnd_) failed_ = true;
  return count;
}

size_t MemorySink::write(const uint8_t* data, size_t n) {
  size_t count = std::min(n, capacity_ - bytes.size());
  bytes.insert(bytes.end(), data, data + count);
  return count;
}

}  // namespace z8
