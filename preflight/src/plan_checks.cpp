#include <algorithm>

#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/hif/hevc.h"
#include "z8/preflight/plan.h"
#include "z8/wire/hif_packets.h"

namespace z8::preflight {
namespace {

using namespace hif::code;

using hif::PropertyLookup;

constexpr uint16_t kBt2020 = 9;
constexpr uint16_t kPq = 16;
constexpr uint16_t kHlg = 18;

struct GridLayout {
  uint32_t rows = 0;
  uint32_t cols = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

bool readGridDescriptor(const std::vector<uint8_t>& d, GridLayout& grid) {
  ByteCursor c(d.data(), 0, d.size());
  uint8_t version = c.u8();
  uint8_t flags = c.u8();
  grid.rows = uint32_t(c.u8()) + 1;
  grid.cols = uint32_t(c.u8()) + 1;
  bool wide = (flags & 1) != 0;
  grid.width = wide ? c.u32() : c.u16();
  grid.height = wide ? c.u32() : c.u16();
  return c.ok() && version == 0 && grid.width != 0 && grid.height != 0;
}

// The tiles' 10-bit forms: Main 10 with 4:2:0, range extensions with 4:2:2.
bool isSupportedHevc(const hif::HevcConfig& config) {
  if (config.bitDepthLuma != 10 || config.bitDepthChroma != 10 || config.parameterSets.empty()) return false;
  return (config.profileIdc == 2 && config.chromaFormatIdc == 1) ||
         (config.profileIdc == 4 && config.chromaFormatIdc == 2);
}

bool coversOutput(uint64_t count, uint64_t tileSide, uint64_t outputSide) {
  // The last column or row must hold at least one output pixel.
  return (count - 1) * tileSide < outputSide && count * tileSide >= outputSide;
}

}  // namespace

int classifyNclx(const hif::Document& doc, hif::ByteSpan span, uint32_t itemId) {
  PropertyLookup colr = hif::findSingleProperty(doc, span, itemId, kColr);
  if (colr.status == PropertyLookup::Status::error) return kInvalidColour;
  if (colr.status == PropertyLookup::Status::absent) return kNoColour;
  if (colr.length != 11) return kInvalidColour;
  ByteCursor c(colr.data, 0, colr.length);
  uint32_t colourType = c.u32();
  uint16_t primaries = c.u16();
  uint16_t transfer = c.u16();
  uint16_t matrix = c.u16();
  uint8_t rangeByte = c.u8();
  if (colourType != kNclx || (rangeByte & 0x7F) != 0 || primaries != kBt2020 ||
      (transfer != kPq && transfer != kHlg) || matrix != kBt2020)
    return kInvalidColour;
  int full = rangeByte >> 7;
  return full + (transfer == kPq ? kPqLimited : kHlgLimited);
}

bool isFreeOfTransformOrAux(const hif::Document& doc, hif::ByteSpan span, uint32_t itemId, uint32_t primaryId,
                            Plan& plan) {
  bool rotationSeen = false;
  for (const auto& a : doc.associations) {
    if (a.itemId != itemId || a.propertyIndex >= doc.properties.size()) continue;
    const hif::Property& p = doc.properties[a.propertyIndex];
    if (p.type == kIrot) {
      if (itemId != primaryId || rotationSeen || p.length != 1 || !fitsIn(span.length, p.offset, 1)) return false;
      uint8_t angle = span.data[p.offset];
      if (angle > 3) return false;
      rotationSeen = true;
      plan.rotation = angle;
    } else if (p.type == kImir || p.type == kClap || p.type == kAuxC) {
      return false;
    }
  }
  for (const auto& ref : doc.references) {
    if (ref.type != kAuxl) continue;
    if (ref.fromItemId == itemId) return false;
    if (std::find(ref.toItemIds.begin(), ref.toItemIds.end(), itemId) != ref.toItemIds.end()) return false;
  }
  return true;
}

Reason checkHdrPlan(hif::ByteSpan span, Plan& plan, const hif::PayloadReader& reader,
                    std::vector<TilePacket>* packets) {
  hif::Document doc;
  if (!hif::parseDocument(span.data, span.length, hif::ParseMode::lenient, doc) || doc.primaryItemId == 0)
    return reason::kParse;
  const uint32_t primary = doc.primaryItemId;
  plan.primary = primary;

  if (!isFreeOfTransformOrAux(doc, span, primary, primary, plan)) return reason::kPrimaryTransformOrAux;

  const uint32_t primaryType = hif::itemTypeOf(doc, primary);
  const int primaryColour = classifyNclx(doc, span, primary);
  if (primaryColour == kInvalidColour) return reason::kPrimaryNotExplicitHdr;
  if (primaryColour == kNoColour && primaryType != kGrid) return reason::kPrimaryNotExplicitHdr;
  int runningColour = primaryColour;
  plan.colorFromTiles = primaryType == kGrid && primaryColour == kNoColour;

  std::vector<uint32_t> tileIds{primary};
  if (primaryType == kGrid) {
    const hif::ItemReference* dimg = nullptr;
    for (const auto& ref : doc.references) {
      if (ref.type != kDimg || ref.fromItemId != primary) continue;
      if (dimg != nullptr) return reason::kDuplicateGridDimg;
      dimg = &ref;
    }
    if (dimg == nullptr) return reason::kGridTopology;

    std::vector<uint8_t> descriptor;
    bool fetched = reader ? reader(doc, primary, descriptor)
                          : hif::extractItemPayload(doc, span, primary, descriptor, hif::kGridDescriptorCap);
    GridLayout grid;
    if (!fetched || !readGridDescriptor(descriptor, grid)) return reason::kGridTopology;
    uint64_t cells = uint64_t(grid.rows) * grid.cols;
    if (cells > kMaxGridCells || dimg->toItemIds.size() != cells || cells > wire::kMaxTiles)
      return reason::kGridTopology;
    plan.width = grid.width;
    plan.height = grid.height;
    plan.rows = grid.rows;
    plan.cols = grid.cols;
    tileIds = dimg->toItemIds;
  }

  uint64_t keptBytes = 0;
  std::vector<uint8_t> payload;
  std::vector<uint8_t> bitstream;
  for (size_t i = 0; i < tileIds.size(); ++i) {
    const uint32_t tile = tileIds[i];
    const uint32_t tileType = hif::itemTypeOf(doc, tile);
    if (!isHevcItem(tileType)) return reason::kNotHevcTile;
    if (std::find(tileIds.begin(), tileIds.begin() + i, tile) != tileIds.begin() + i)
      return reason::kTileMetaConflict;
    if (!isFreeOfTransformOrAux(doc, span, tile, primary, plan)) return reason::kTileMetaConflict;

    const int tileColour = classifyNclx(doc, span, tile);
    if (tileColour == kInvalidColour) return reason::kTileMetaConflict;
    if (tileColour == kNoColour) {
      if (plan.colorFromTiles) return reason::kTileNclxRequired;
    } else if (runningColour == kNoColour) {
      runningColour = tileColour;
    } else if (tileColour != runningColour) {
      return reason::kTileMetaConflict;
    }

    PropertyLookup hvcc = hif::findSingleProperty(doc, span, tile, kHvcC);
    hif::HevcConfig config;
    if (hvcc.status != PropertyLookup::Status::present || !hif::parseHevcConfig(hvcc.data, hvcc.length, config) ||
        !isSupportedHevc(config))
      return reason::kHdrNotSupportedHevc10Bit;
    if (i == 0) {
      plan.chromaIdc = config.chromaFormatIdc;
      plan.hevcProfile = config.profileIdc;
    } else if (config.chromaFormatIdc != plan.chromaIdc || config.profileIdc != plan.hevcProfile) {
      return reason::kMixedTileHevcFormat;
    }

    PropertyLookup size = hif::findSingleProperty(doc, span, tile, kIspe);
    if (size.status != PropertyLookup::Status::present || size.length < 12) return reason::kTileGeometry;
    const uint32_t tileWidth = loadBe32(size.data + 4);
    const uint32_t tileHeight = loadBe32(size.data + 8);
    if (tileWidth == 0 || tileHeight == 0 || tileWidth % 2 != 0 || tileHeight % 2 != 0 || tileWidth > wire::kHifMaxTileSide ||
        tileHeight > wire::kHifMaxTileSide || uint64_t(tileWidth) * tileHeight > wire::kMaxTilePixels)
      return reason::kTileGeometry;
    if (i == 0) {
      plan.tileWidth = tileWidth;
      plan.tileHeight = tileHeight;
    } else if (tileWidth != plan.tileWidth || tileHeight != plan.tileHeight) {
      return reason::kMixedTileDimensions;
    }

    if (!reader) {
      if (!hif::extractItemPayload(doc, span, tile, payload, hif::kTilePayloadCap) ||
          !hif::buildTileBitstream(config, payload.data(), payload.size(), bitstream, hif::kTileBitstreamCap))
        return reason::kTileSample;
      if (packets != nullptr) {
        if (bitstream.size() > wire::kHifPacketBudget - keptBytes) return reason::kTilePacketBudget;
        keptBytes += bitstream.size();
        packets->push_back({tile, std::move(bitstream)});
        bitstream = {};
      }
    }
    ++plan.tiles;
  }

  plan.fullRange = runningColour == kHlgFull || runningColour == kPqFull;
  plan.transfer = (runningColour == kPqLimited || runningColour == kPqFull) ? kPq : kHlg;
  if (plan.width == 0) {
    plan.width = plan.tileWidth;
    plan.height = plan.tileHeight;
  }
  if (uint64_t(plan.width) * plan.height > wire::kMaxImagePixels || !coversOutput(plan.cols, plan.tileWidth, plan.width) ||
      !coversOutput(plan.rows, plan.tileHeight, plan.height))
    return reason::kOutputGeometry;
  return nullptr;
}

}  // namespace z8::preflight
