// Deflate through libdeflate in strips that are compressed apart, on any thread, and joined in
// order into one stream. libdeflate ends every stream with a final block: for every strip but
// the last, that block is found by walking the strip's blocks, its final bit cleared, and an
// empty stored block added after it (as a full flush ends a piece), so that the next strip
// follows on a byte boundary. Strips are not primed with the bytes before them (libdeflate
// takes no dictionary); at about 1 MiB a strip that costs a fraction of a per cent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct libdeflate_compressor;

namespace z8::encode {

class StripDeflater {
 public:
  // `level`: libdeflate's 1 to 12.
  explicit StripDeflater(int level);
  ~StripDeflater();
  StripDeflater(const StripDeflater&) = delete;
  StripDeflater& operator=(const StripDeflater&) = delete;

  // The most bytes deflate() writes for `inputSize` bytes.
  static size_t bound(size_t inputSize);

  // Writes `input` as raw deflate to `out` (at least bound(input.size()) bytes) and returns the
  // number of bytes written, or 0 if the coder failed. A strip that is not `last` ends on a
  // byte boundary with an empty stored block; the last one ends the stream.
  size_t deflate(std::span<const uint8_t> input, bool last, uint8_t* out);

  // The zlib stream header for this level (deflate, 32 KiB window, no dictionary).
  static void header(int level, uint8_t out[2]);

 private:
  libdeflate_compressor* compressor_;
};

// The same through zlib, whose level 9 codes runs (near-black 8-bit rows, say) a little smaller
// than libdeflate does and as fast, and whose search can be set: a long chain finds the matches
// of a few repeated grey levels in half the time libdeflate's near-optimal levels take.
class ZlibStripDeflater {
 public:
  // zlib's search at a level, as deflateTune sets it: a match this long or longer cuts the
  // chain to a quarter (good), or takes no lazy search (lazy), or ends the search (nice); and
  // the most candidates followed (chain).
  struct Search {
    int good, lazy, nice, chain;
  };
  // `level`: zlib's 1 to 9; `search`, if given, in place of the level's own.
  explicit ZlibStripDeflater(int level, std::optional<Search> search = std::nullopt);
  ~ZlibStripDeflater();
  ZlibStripDeflater(const ZlibStripDeflater&) = delete;
  ZlibStripDeflater& operator=(const ZlibStripDeflater&) = delete;

  // As StripDeflater::deflate, into at least StripDeflater::bound(input.size()) bytes.
  size_t deflate(std::span<const uint8_t> input, bool last, uint8_t* out);

 private:
  void* stream_;  // a z_stream
  std::optional<Search> search_;
};

// Bit positions (from the first byte's least significant bit) of a stream's final block
// header and of the bit just after the block's end.
struct FinalBlock {
  uint64_t startBit = 0;
  uint64_t endBit = 0;
};

// The final block of a whole deflate stream; none if the stream is broken or ends early.
std::optional<FinalBlock> findFinalBlock(std::span<const uint8_t> stream);

// Rewrites the whole deflate stream `stream[0, size)` in place so that it no longer ends the
// data but ends on a byte boundary after an empty stored block, and returns its new size (at
// most size + 5 bytes, which `capacity` must allow); none if the stream is broken.
std::optional<size_t> continueAfter(uint8_t* stream, size_t size, size_t capacity);

}  // namespace z8::encode
