// Judges a HEIF buffer as an HDR still image and describes its layout.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "z8/hif/document.h"
#include "z8/hif/hevc.h"
#include "z8/hif/payload.h"
#include "z8/preflight/reasons.h"
#include "z8/wire/image_layout.h"

namespace z8::preflight {

struct Plan {
  uint32_t primary = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t cols = 1;
  uint32_t rows = 1;
  uint32_t tiles = 0;
  uint32_t chromaIdc = 0;
  uint32_t hevcProfile = 0;
  uint32_t transfer = 0;
  uint32_t tileWidth = 0;
  uint32_t tileHeight = 0;
  uint32_t rotation = 0;
  uint8_t fullRange = 0;
  uint8_t colorFromTiles = 0;
};

// The plan's layout, as both the plan line and the packet stream's header give it.
inline wire::ImageLayout layoutOf(const Plan& plan) {
  return {.primary = plan.primary,
          .width = plan.width,
          .height = plan.height,
          .cols = plan.cols,
          .rows = plan.rows,
          .tileWidth = plan.tileWidth,
          .tileHeight = plan.tileHeight,
          .tiles = plan.tiles,
          .chromaIdc = plan.chromaIdc,
          .hevcProfile = plan.hevcProfile,
          .transfer = plan.transfer,
          .fullRange = plan.fullRange};
}

// A tile's bitstream as the checks found it: its payload where it lies in the checked buffer,
// walked again with the configuration when the stream is written.
struct TilePacket {
  uint32_t itemId = 0;
  hif::HevcConfig config;
  std::vector<std::span<const uint8_t>> payload;
  uint64_t size = 0;  // of the start-code bitstream
};

// Colour codes of classifyNclx.
enum ColourCode : int {
  kNoColour = 0,
  kInvalidColour = 1,
  kHlgLimited = 2,
  kHlgFull = 3,
  kPqLimited = 4,
  kPqFull = 5,
};

inline constexpr uint32_t kMaxGridCells = 4096;

int classifyNclx(const hif::Document& doc, hif::ByteSpan span, uint32_t itemId);

// May set the plan's rotation (primary only).
bool isFreeOfTransformOrAux(const hif::Document& doc, hif::ByteSpan span, uint32_t itemId, uint32_t primaryId,
                            Plan& plan);

// With a reader set, the grid descriptor comes through it and no tile data is read; with a
// packet list, every tile's bitstream is described in it, pointing into `span`.
Refusal checkHdrPlan(hif::ByteSpan span, Plan& plan, const hif::PayloadReader& reader,
                     std::vector<TilePacket>* packets);

}  // namespace z8::preflight
