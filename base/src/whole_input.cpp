#include "z8/base/whole_input.h"

#include <array>

namespace z8 {

WholeInput readWholeInput(ByteSource& source, uint64_t cap, std::vector<uint8_t>& out) {
  out.clear();
  std::array<uint8_t, kInputChunk> chunk;
  for (;;) {
    size_t n = source.read(chunk.data(), chunk.size());
    if (n == 0) break;
    if (n > cap - out.size()) return WholeInput::tooLarge;
    out.insert(out.end(), chunk.data(), chunk.data() + n);
  }
  if (source.failed() || out.empty()) return WholeInput::failed;
  return WholeInput::ok;
}

}  // namespace z8
