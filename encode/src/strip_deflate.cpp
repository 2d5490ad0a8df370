#include "z8/encode/strip_deflate.h"

#include <algorithm>
#include <new>

namespace z8::encode {
namespace {

constexpr size_t kWindow = 32 * 1024;
// zlib's largest memory level: a larger hash table, a little faster and smaller on pictures.
constexpr int kMemLevel = 9;
// deflate() takes at most this many bytes per call (its counters are 32-bit).
constexpr size_t kCallBytes = size_t(1) << 30;

}  // namespace

StripDeflater::StripDeflater(int level, bool runsOnly) : runsOnly_(runsOnly) {
  if (deflateInit2(&stream_, std::clamp(level, 1, 9), Z_DEFLATED, -15, kMemLevel,
                   runsOnly ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  ready_ = true;
}

StripDeflater::~StripDeflater() {
  if (ready_) deflateEnd(&stream_);
}

size_t StripDeflater::bound(size_t inputSize, bool runsOnly) {
  const size_t n = inputSize;
  // The run-length strategy does not always fall back to stored blocks: bytes without runs can
  // come out as literals of up to 9 bits (zlib 1.2.13's deflateBound misses this). Then each
  // block's header and end, and the closing flush.
  if (runsOnly) return n + (n >> 3) + (n >> 6) + 5 + 64;
  // compressBound's sum for any size (stored blocks at worst), and the closing flush's empty
  // stored block with the bits before it.
  return n + (n >> 12) + (n >> 14) + (n >> 25) + 13 + 64;
}

size_t StripDeflater::deflate(std::span<const uint8_t> input, std::span<const uint8_t> before, bool last,
                              uint8_t* out) {
  if (deflateReset(&stream_) != Z_OK) return 0;
  if (!before.empty()) {
    const size_t n = std::min(before.size(), kWindow);
    if (deflateSetDictionary(&stream_, before.data() + before.size() - n, uInt(n)) != Z_OK) return 0;
  }
  const size_t capacity = bound(input.size(), runsOnly_);
  size_t in = 0, written = 0;
  for (;;) {
    const size_t take = std::min(input.size() - in, kCallBytes);
    const bool end = in + take == input.size();
    stream_.next_in = const_cast<Bytef*>(input.data() + in);
    stream_.avail_in = uInt(take);
    stream_.next_out = out + written;
    stream_.avail_out = uInt(std::min(capacity - written, kCallBytes));
    const int rc = ::deflate(&stream_, end ? (last ? Z_FINISH : Z_FULL_FLUSH) : Z_NO_FLUSH);
    in += take - stream_.avail_in;
    written = size_t(stream_.next_out - out);
    if (rc == Z_STREAM_ERROR) return 0;
    if (end && stream_.avail_in == 0) {
      // A flush is complete once zlib leaves room unused; the last strip, once the stream ends.
      if (last ? rc == Z_STREAM_END : stream_.avail_out > 0) return written;
    }
    if (written == capacity) return 0;
  }
}

void StripDeflater::header(int level, uint8_t out[2]) {
  // The header's level field is advice to a recompressor: 0 fastest ... 3 slowest.
  const unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  out[0] = 0x78;
  unsigned flg = flevel << 6;
  flg += (31 - (0x7800u + flg) % 31) % 31;
  out[1] = uint8_t(flg);
}

}  // namespace z8::encode
