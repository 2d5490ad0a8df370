// Deflate through zlib in strips that are compressed apart, on any thread, and joined in order
// into one stream, as parallel gzip tools do: every strip but the last ends with a full flush
// (an empty stored block on a byte boundary) instead of a final block, and each is primed with
// the 32 KiB of input before it, so that joining costs almost nothing in size.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace z8::encode {

class StripDeflater {
 public:
  // `level`: zlib's 1 to 9. `runsOnly`: zlib's run-length strategy, which looks back one byte
  // only; on filtered 8-bit picture rows it is several times faster than the search, and
  // about as small.
  explicit StripDeflater(int level, bool runsOnly = false);
  ~StripDeflater();
  StripDeflater(const StripDeflater&) = delete;
  StripDeflater& operator=(const StripDeflater&) = delete;

  // The most bytes deflate() writes for `inputSize` bytes.
  static size_t bound(size_t inputSize, bool runsOnly = false);

  // Writes `input` as raw deflate to `out` (at least bound(input.size()) bytes) and returns the
  // number of bytes written, or 0 if zlib failed. `before`: the input just before this strip
  // (at most its last 32 KiB are used), empty for the first.
  size_t deflate(std::span<const uint8_t> input, std::span<const uint8_t> before, bool last, uint8_t* out);

  // The zlib stream header for this level (deflate, 32 KiB window, no dictionary).
  static void header(int level, uint8_t out[2]);

 private:
  z_stream stream_{};
  bool ready_ = false;
  bool runsOnly_ = false;
};

}  // namespace z8::encode
