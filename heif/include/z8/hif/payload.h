// Assembly of an item's bytes from its extents.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "z8/hif/document.h"

namespace z8::hif {

inline constexpr uint64_t kGridDescriptorCap = 64;
inline constexpr uint64_t kTilePayloadCap = 33554432;

// Fetches an item's complete bytes into the vector; used where the parsed buffer is not the
// whole file. May be empty; callers test for that.
using PayloadReader = std::function<bool(const Document&, uint32_t itemId, std::vector<uint8_t>& out)>;

// Where an extent's bytes begin: construction method 0 names a file offset; method 1 an offset
// into the parsed buffer, inside its idat content, which must hold the whole extent.
struct ExtentStart {
  uint64_t offset = 0;
  bool inParsedBuffer = false;  // method 1
};

// Nothing for other construction methods, offsets that overflow, or an extent outside the idat
// content or the idat content outside the parsed buffer of `parsedLength` bytes.
std::optional<ExtentStart> resolveExtent(const Document& doc, const ItemExtent& extent, uint64_t parsedLength);

// The item's extents, in listed order, where they lie in the parsed buffer: nothing exactly
// where extractItemPayload would fail with the same cap, so a caller can judge and use the
// bytes without copying them.
std::optional<std::vector<std::span<const uint8_t>>> itemExtentsInPlace(const Document& doc, ByteSpan span,
                                                                        uint32_t itemId, uint64_t cap);

// Gathers the item's extents, in listed order, from the parsed buffer, at most `cap` bytes.
// The output is emptied first; on success it holds exactly the item's bytes.
bool extractItemPayload(const Document& doc, ByteSpan span, uint32_t itemId, std::vector<uint8_t>& out, uint64_t cap);

}  // namespace z8::hif
