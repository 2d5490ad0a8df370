/*
 * Loads a whole input of at most cap bytes, by mapping the stream or, when it stays unmapped, by
 * reading chunks into a buffer. The reading path reports an empty input as failed.
 */
#include "z8/base/whole_input.h"

#include <algorithm>

namespace z8 {

WholeInput readWholeInput(ByteSource& source, uint64_t cap, InputBuffer& out) {
  out.clear();
  // Room for the hinted size and one chunk more, which the read that finds the end needs.
  const uint64_t most = cap + kInputChunk;
  out.reserve(size_t(std::min(source.sizeHint(), cap) + kInputChunk));
  for (;;) {
    // Each read needs a whole free chunk. Doubling keeps the copying low, and most still leaves
    // that chunk because size never passes cap.
    if (out.capacity() - out.size() < kInputChunk)
      out.reserve(
          size_t(std::min<uint64_t>(most, std::max<uint64_t>(2 * uint64_t(out.capacity()), out.size() + kInputChunk))));
    size_t n = source.read(out.data() + out.size(), kInputChunk);
    if (n == 0) break;
    if (n > cap - out.size()) return WholeInput::tooLarge;
    out.setSize(out.size() + n);
  }
  if (source.failed() || out.empty()) return WholeInput::failed;
  return WholeInput::ok;
}

WholeInput mapOrReadWholeInput(std::FILE* stream, ByteSource& source, uint64_t cap, WholeInputBytes& out) {
  switch (out.mapping.mapRest(stream, cap)) {
    case Mapping::mapped: return WholeInput::ok;
    case Mapping::tooLarge: return WholeInput::tooLarge;
    case Mapping::unmapped: break;
  }
  return readWholeInput(source, cap, out.buffer);
}

}  // namespace z8
