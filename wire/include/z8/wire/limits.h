// Limits every stream between the programs shares.
#pragma once

#include <cstdint>

namespace z8::wire {

// The largest input a program or the host reads whole; exactly this many bytes are accepted.
inline constexpr uint64_t kMaxInputBytes = 67'108'864;

// Tiles of one image, and records of one decode run.
inline constexpr uint32_t kMaxTiles = 256;
// What one decode may produce: the decoder's largest picture.
inline constexpr uint64_t kMaxTilePixels = 16'000'000;
inline constexpr uint64_t kMaxImagePixels = 64'000'000;
// One tile's start-code bitstream.
inline constexpr uint32_t kMaxTileBitstreamBytes = 33'554'432;

}  // namespace z8::wire
