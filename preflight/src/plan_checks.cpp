/*
 * Decides whether a HEIF buffer holds an HDR still image and fills the plan along the way. The
 * primary item is judged first, then the grid descriptor if it has one, then each tile in turn,
 * and the output size last; a single image passes as a grid of one tile. The first tile fixes the
 * codec format and tile size for the others, while one running colour is shared by the primary and
 * its tiles. A refusal ends the run at once and leaves the plan partly filled.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/hif/hevc.h"
#include "z8/hif/payload.h"
#include "z8/hif/properties.h"
#include "z8/preflight/plan.h"
#include "z8/wire/hif_packets.h"
#include "z8/hif/cicp.h"

namespace z8::preflight {
namespace {

using namespace hif::code;

using hif::PropertyLookup;

using hif::cicp::kMatrixBt2020;
using hif::cicp::kPrimariesBt2020;
using hif::cicp::kTransferHlg;
using hif::cicp::kTransferPq;

// The tiles' 10-bit forms: Main 10 with 4:2:0, range extensions with 4:2:2.
bool isSupportedHevc(const hif::HevcConfig& config) {
  // An hvcC without parameter sets is refused as well, since the packet writer takes them from
  // this configuration.
  if (config.bitDepthLuma != 10 || config.bitDepthChroma != 10 || config.parameterSets.empty()) return false;
  return (config.profileIdc == 2 && config.chromaFormatIdc == 1) ||
         (config.profileIdc == 4 && config.chromaFormatIdc == 2);
}

// Two columns of 512 cover widths 513 to 1024: for 1000, 512 is below it and 1024 reaches it,
// while 512 fails the first test and 1025 the second. A count of 0 is refused too, because 0
// pixels never reach a non-zero side.
bool coversOutput(uint64_t count, uint64_t tileSide, uint64_t outputSide) {
  // The last column or row must hold at least one output pixel.
  return (count - 1) * tileSide < outputSide && count * tileSide >= outputSide;
}

// Zero needs its own test because it would pass as even.
bool isTileSide(uint32_t side) { return side != 0 && side % 2 == 0 && side <= wire::kHifMaxTileSide; }

// Every association counts, so one irot associated twice is a second rotation.
bool isFreeOfTransform(const hif::Document& doc, hif::ByteSpan span, uint32_t itemId, uint32_t primaryId, Plan& plan) {
  // Local to one walk: a single image is walked twice, as primary and as its own tile, and its one
  // irot must not count as a second.
  bool rotationSeen = false;
  for (const auto& a : doc.associations) {
    // An index past the property list is skipped rather than refused, which also keeps the lookup
    // below in bounds.
    if (a.itemId != itemId || a.propertyIndex >= doc.properties.size()) continue;
    const hif::Property& p = doc.properties[a.propertyIndex];
    if (p.type == kIrot) {
      if (itemId != primaryId || rotationSeen) return false;
      auto content = hif::propertyContent(span, p);
      auto angle = content ? hif::parseIrot(*content) : std::nullopt;
      if (!angle) return false;
      rotationSeen = true;
      plan.rotation = *angle;
    } else if (p.type == kImir || p.type == kClap || p.type == kAuxC) {
      return false;
    }
  }
  return true;
}

// Either end of the reference counts, the source item as well as any target.
bool inAuxlReference(const hif::Document& doc, uint32_t itemId) {
  for (const auto& ref : doc.references) {
    if (ref.type != kAuxl) continue;
    if (ref.fromItemId == itemId) return true;
    if (std::find(ref.toItemIds.begin(), ref.toItemIds.end(), itemId) != ref.toItemIds.end()) return true;
  }
  return false;
}

// Which of a grid's tiles take part in an auxl reference, found in one walk over the references
// instead of one walk per tile: a file may hold millions of them.
class AuxlTiles {
 public:
  AuxlTiles(const hif::Document& doc, const std::vector<uint32_t>& tiles) : tiles_(tiles) {
    // Sorted and without repeats, an id's position here is also its index in marked_. Repeats can
    // occur, since tileItem compares a tile only with those before it and this is built at the
    // first tile.
    std::sort(tiles_.begin(), tiles_.end());
    tiles_.erase(std::unique(tiles_.begin(), tiles_.end()), tiles_.end());
    marked_.assign(tiles_.size(), false);
    for (const auto& ref : doc.references) {
      if (ref.type != kAuxl) continue;
      mark(ref.fromItemId);
      for (uint32_t id : ref.toItemIds) mark(id);
    }
  }
  bool contains(uint32_t id) const {
    auto at = std::lower_bound(tiles_.begin(), tiles_.end(), id);
    return at != tiles_.end() && *at == id && marked_[size_t(at - tiles_.begin())];
  }

 private:
  void mark(uint32_t id) {
    // front() and back() need a non-empty list, which holds because tileItem builds this object
    // while it visits a tile.
    if (id < tiles_.front() || id > tiles_.back()) return;  // most ids, at the cost of two compares
    auto at = std::lower_bound(tiles_.begin(), tiles_.end(), id);
    if (at != tiles_.end() && *at == id) marked_[size_t(at - tiles_.begin())] = true;
  }

  std::vector<uint32_t> tiles_;
  std::vector<bool> marked_;
};

// One run of the checks over one buffer. Each check returns its refusal or nothing, and they run
// in the order the refusals are defined, so the first failing check decides.
class PlanChecks {
 public:
  PlanChecks(hif::ByteSpan span, Plan& plan, const hif::PayloadReader& reader, std::vector<TilePacket>* packets)
      : span_(span), plan_(plan), reader_(reader), packets_(packets) {}

  Refusal run() {
    if (Refusal r = parse()) return r;
    if (Refusal r = primaryFreeOfTransformOrAux()) return r;
    if (Refusal r = primaryColour()) return r;
    if (primaryType_ == kGrid) {
      if (Refusal r = gridLayout()) return r;
    }
    for (size_t i = 0; i < tileIds_.size(); ++i) {
      if (Refusal r = tileItem(i)) return r;
      if (Refusal r = tileColour()) return r;
      hif::HevcConfig config;
      if (Refusal r = tileCodec(i, config)) return r;
      if (Refusal r = tileGeometry(i)) return r;
      if (Refusal r = tileSample(config)) return r;
      // Only counted up, so the caller must pass a fresh plan; on acceptance it equals the number
      // of listed tiles.
      ++plan_.tiles;
    }
    // Must precede outputGeometry: a single image gets its width and height here, and a width of 0
    // would be refused.
    settleColour();
    return outputGeometry();
  }

 private:
  Refusal parse() {
    if (!hif::parseDocument(span_.data, span_.length, hif::ParseMode::lenient, doc_) || doc_.primaryItemId == 0)
      return reason::kParse;
    primary_ = doc_.primaryItemId;
    plan_.primary = primary_;
    primaryType_ = hif::itemTypeOf(doc_, primary_);
    // Stands for a single image, with the plan's default of one column and one row; gridLayout
    // replaces it for a grid.
    tileIds_ = {primary_};
    return {};
  }

  Refusal primaryFreeOfTransformOrAux() {
    if (!isFreeOfTransformOrAux(doc_, span_, primary_, primary_, plan_)) return reason::kPrimaryTransformOrAux;
    return {};
  }

  // A grid may leave its colour to its tiles; a single image must state it.
  Refusal primaryColour() {
    const int colour = classifyNclx(doc_, span_, primary_);
    if (colour == kInvalidColour) return reason::kPrimaryNotExplicitHdr;
    if (colour == kNoColour && primaryType_ != kGrid) return reason::kPrimaryNotExplicitHdr;
    // Stays kNoColour only for a grid without a colour of its own, until its first tile supplies
    // one.
    runningColour_ = colour;
    plan_.colorFromTiles = primaryType_ == kGrid && colour == kNoColour;
    return {};
  }

  Refusal gridLayout() {
    hif::ReferenceLookup dimg = hif::findSingleReference(doc_, kDimg, primary_);
    if (dimg.status == hif::ReferenceLookup::Status::duplicate) return reason::kDuplicateGridDimg;
    if (dimg.status == hif::ReferenceLookup::Status::absent) return reason::kGridTopology;

    std::vector<uint8_t> descriptor;
    // In headers-only use the span is a copy of the meta box with the idat content left zero, so
    // the descriptor has to come from the file through the reader.
    bool fetched = reader_ ? reader_(doc_, primary_, descriptor)
                           : hif::extractItemPayload(doc_, span_, primary_, descriptor, hif::kGridDescriptorCap);
    if (!fetched) return reason::kGridTopology;
    auto grid = hif::parseGridDescriptor({descriptor.data(), descriptor.size()});
    if (!grid || grid->outputWidth == 0 || grid->outputHeight == 0) return reason::kGridTopology;
    const std::vector<uint32_t>& tiles = dimg.reference->toItemIds;
    // Widened first, so the product is formed in 64 bits. The dimg reference must then list
    // exactly this many tiles: 2 rows of 3 columns need 6 ids.
    uint64_t cells = uint64_t(grid->rows) * grid->columns;
    if (cells > kMaxGridCells || tiles.size() != cells || cells > wire::kMaxTiles) return reason::kGridTopology;
    plan_.width = grid->outputWidth;
    plan_.height = grid->outputHeight;
    plan_.rows = grid->rows;
    plan_.cols = grid->columns;
    tileIds_ = tiles;
    return {};
  }

  Refusal tileItem(size_t i) {
    // The other tile checks read tile_, so this one has to run first for each tile.
    tile_ = tileIds_[i];
    if (!isHevcItem(hif::itemTypeOf(doc_, tile_))) return reason::kNotHevcTile;
    // Looks only at earlier tiles, so in 5, 6, 5 the third is refused. The cap on grid cells
    // bounds this repeated search.
    if (std::find(tileIds_.begin(), tileIds_.begin() + i, tile_) != tileIds_.begin() + i)
      return reason::kTileMetaConflict;
    if (!isFreeOfTransform(doc_, span_, tile_, primary_, plan_)) return reason::kTileMetaConflict;
    // Built once, after gridLayout has settled the tile list; a list changed later would not be
    // seen.
    if (!auxlTiles_) auxlTiles_.emplace(doc_, tileIds_);
    if (auxlTiles_->contains(tile_)) return reason::kTileMetaConflict;
    return {};
  }

  // Every tile that states a colour states the one the image has.
  Refusal tileColour() {
    // For a grid without a colour, tiles of PQ full, PQ full and none go as follows: the first
    // sets 5, the second matches, the third is refused as lacking its nclx. If the grid states a
    // colour, a silent tile passes.
    const int colour = classifyNclx(doc_, span_, tile_);
    if (colour == kInvalidColour) return reason::kTileMetaConflict;
    if (colour == kNoColour) {
      if (plan_.colorFromTiles) return reason::kTileNclxRequired;
    } else if (runningColour_ == kNoColour) {
      runningColour_ = colour;
    } else if (colour != runningColour_) {
      return reason::kTileMetaConflict;
    }
    return {};
  }

  Refusal tileCodec(size_t i, hif::HevcConfig& config) {
    PropertyLookup hvcc = hif::findSingleProperty(doc_, span_, tile_, kHvcC);
    // A missing, unreadable or unsupported configuration all end in the same token.
    if (hvcc.status != PropertyLookup::Status::present || !hif::parseHevcConfig(hvcc.data, hvcc.length, config) ||
        !isSupportedHevc(config))
      return reason::kHdrNotSupportedHevc10Bit;
    if (i == 0) {
      plan_.chromaIdc = config.chromaFormatIdc;
      plan_.hevcProfile = config.profileIdc;
    } else if (config.chromaFormatIdc != plan_.chromaIdc || config.profileIdc != plan_.hevcProfile) {
      return reason::kMixedTileHevcFormat;
    }
    return {};
  }

  Refusal tileGeometry(size_t i) {
    PropertyLookup size = hif::findSingleProperty(doc_, span_, tile_, kIspe);
    if (size.status != PropertyLookup::Status::present) return reason::kTileGeometry;
    auto extents = hif::parseIspe({size.data, size.length});
    // The area has a limit of its own besides the one on each side.
    if (!extents || !isTileSide(extents->width) || !isTileSide(extents->height) ||
        uint64_t(extents->width) * extents->height > wire::kMaxTilePixels)
      return reason::kTileGeometry;
    if (i == 0) {
      plan_.tileWidth = extents->width;
      plan_.tileHeight = extents->height;
    } else if (extents->width != plan_.tileWidth || extents->height != plan_.tileHeight) {
      return reason::kMixedTileDimensions;
    }
    return {};
  }

  // With a payload reader no tile data is read. The payload is judged where it lies, without
  // building the bitstream; with a packet list, the tile's place in the buffer is kept for the
  // writer, which walks it again.
  Refusal tileSample(const hif::HevcConfig& config) {
    // An accepted headers-only plan therefore says nothing about the tiles' coded data.
    if (reader_) return {};
    auto payload = hif::itemExtentsInPlace(doc_, span_, tile_, hif::kTilePayloadCap);
    std::optional<uint64_t> size = payload ? sizes_.sizeOf(config, *payload) : std::nullopt;
    if (!size) return reason::kTileSample;
    if (packets_ != nullptr) {
      // keptBytes_ never exceeds the budget, so the subtraction cannot wrap. With a budget of 100
      // and 90 kept, a tile of 10 passes and one of 11 is refused. Without a packet list no total
      // is kept.
      if (*size > wire::kHifPacketBudget - keptBytes_) return reason::kTilePacketBudget;
      keptBytes_ += *size;
      // The configuration is copied but the payload spans still point into the checked buffer,
      // which must outlive the packet list.
      packets_->push_back({tile_, config, std::move(*payload), *size});
    }
    return {};
  }

  void settleColour() {
    plan_.fullRange = runningColour_ == kHlgFull || runningColour_ == kPqFull;
    // Once a tile has passed, the running colour is set, so whatever is not PQ here is HLG.
    plan_.transfer = (runningColour_ == kPqLimited || runningColour_ == kPqFull) ? kTransferPq : kTransferHlg;
    // Zero means a single image, since gridLayout refuses a grid with a zero output side.
    if (plan_.width == 0) {
      plan_.width = plan_.tileWidth;
      plan_.height = plan_.tileHeight;
    }
  }

  Refusal outputGeometry() {
    // For a single image the output is the tile itself, so both cover tests hold and only the
    // pixel limit can refuse it.
    if (uint64_t(plan_.width) * plan_.height > wire::kMaxImagePixels ||
        !coversOutput(plan_.cols, plan_.tileWidth, plan_.width) ||
        !coversOutput(plan_.rows, plan_.tileHeight, plan_.height))
      return reason::kOutputGeometry;
    return {};
  }

  hif::ByteSpan span_;
  Plan& plan_;
  // Kept as a reference, so the caller's reader must live until run() returns.
  const hif::PayloadReader& reader_;
  std::vector<TilePacket>* packets_;

  hif::Document doc_;
  uint32_t primary_ = 0;
  uint32_t primaryType_ = 0;
  int runningColour_ = kNoColour;
  std::vector<uint32_t> tileIds_;
  uint32_t tile_ = 0;
  uint64_t keptBytes_ = 0;
  std::optional<AuxlTiles> auxlTiles_;
  hif::TileBitstreamSizes sizes_;
};

}  // namespace

int classifyNclx(const hif::Document& doc, hif::ByteSpan span, uint32_t itemId) {
  PropertyLookup colr = hif::findSingleProperty(doc, span, itemId, kColr);
  // An error is kept apart from absence: a grid or a tile may lack a colour, but a faulty one is
  // refused everywhere.
  if (colr.status == PropertyLookup::Status::error) return kInvalidColour;
  if (colr.status == PropertyLookup::Status::absent) return kNoColour;
  auto nclx = hif::parseNclx({colr.data, colr.length});
  if (!nclx || nclx->colourPrimaries != kPrimariesBt2020 ||
      (nclx->transferCharacteristics != kTransferPq && nclx->transferCharacteristics != kTransferHlg) ||
      nclx->matrixCoefficients != kMatrixBt2020)
    return kInvalidColour;
  // Relies on each full-range code following its limited one and on fullRange being 0 or 1: PQ at
  // full range gives 4 + 1 = 5, HLG at limited range 2 + 0 = 2.
  return nclx->fullRange + (nclx->transferCharacteristics == kTransferPq ? kPqLimited : kHlgLimited);
}

bool isFreeOfTransformOrAux(const hif::Document& doc, hif::ByteSpan span, uint32_t itemId, uint32_t primaryId,
                            Plan& plan) {
  // The transform walk comes first, so the rotation may already be stored when an auxl reference
  // refuses the item.
  return isFreeOfTransform(doc, span, itemId, primaryId, plan) && !inAuxlReference(doc, itemId);
}

Refusal checkHdrPlan(hif::ByteSpan span, Plan& plan, const hif::PayloadReader& reader,
                     std::vector<TilePacket>* packets) {
  return PlanChecks(span, plan, reader, packets).run();
}

}  // namespace z8::preflight
