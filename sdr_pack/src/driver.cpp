/*
 * Turns one HEIF image into a tile packet stream or a reject line, and the outcome into an exit
 * status. runPacketizer reads or maps the input, lets a Packetizer run its checks in a fixed order
 * and only then writes, so an image refused by a check leaves no stream bytes behind. The checks
 * hand their findings on through members: the parse fills the document, the grid step the tile
 * list, the tile step the records and the shared format that the geometry checks need. Records
 * point into the input bytes, which must therefore outlive the writing.
 */
#include "z8/sdr_pack/driver.h"

#include <algorithm>
#include <map>
#include <span>
#include <utility>
#include <optional>
#include <set>

#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/hif/document.h"
#include "z8/hif/hevc.h"
#include "z8/hif/payload.h"
#include "z8/hif/properties.h"
#include "z8/sdr_pack/property_checks.h"
#include "z8/sdr_pack/reject.h"
#include "z8/sdr_pack/sdr_stream.h"

namespace z8::sdr_pack {
namespace {

using namespace hif::code;

constexpr uint32_t kMaxGridCells = 4096;

// The format all tiles of a run share. A tileWidth of 0 means that no tile has been read yet.
struct TileFormat {
  uint32_t tileWidth = 0;
  uint32_t tileHeight = 0;
  uint32_t bitDepth = 0;
  uint32_t chromaFormatIdc = 0;
};

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

class Packetizer {
 public:
  explicit Packetizer(std::span<const uint8_t> input) : span_{input.data(), input.size()} {}

  // Steps from the parse to the chroma phase; leaves the header and records ready to write.
  void check() {
    parse();
    checkPrimaryType();
    checkGainAndAux();
    if (primaryType_ == kGrid)
      readGrid();
    else
      tiles_ = {doc_.primaryItemId};
    // The context keeps a reference to doc_ and a copy of the primary id, so it can be built only
    // after the parse, and this object must not be copied or moved afterwards.
    context_.emplace(doc_, span_, doc_.primaryItemId);
    // The primary goes first because buildTileRecords reads its summary, both for the colour
    // fallback and as the summary of a single picture.
    context_->primary = context_->checkItemProperties(doc_.primaryItemId);
    buildTileRecords();
    // Without a grid descriptor the image size is that of the only tile, known once the records
    // are built.
    if (primaryType_ != kGrid) image_ = {format_.tileWidth, format_.tileHeight};
    checkPrimaryPixi();
    if (primaryType_ == kGrid && context_->primary.hasIspe) checkGridPrimaryGeometry();
    checkGeometry();
    if (primaryType_ == kGrid) checkChromaPhase();
  }

  // Valid only after check() has returned, since context_ is empty before that.
  std::vector<uint8_t> header() const {
    const SdrColour& colour = context_->colour;
    return wire::encodeSdrHeader({image_.width, image_.height, format_.tileWidth, format_.tileHeight, columns_, rows_,
                                  colour.transferCharacteristics, colour.fullRange, context_->rotation,
                                  format_.chromaFormatIdc, format_.bitDepth, colour.matrixCoefficients});
  }
  const std::vector<TileRecord>& tiles() const { return records_; }

 private:
  void parse() {
    if (!hif::parseDocument(span_.data, span_.length, hif::ParseMode::strict, doc_)) throw Reject{reason::kHeifParse};
  }

  void checkPrimaryType() {
    primaryType_ = hif::itemTypeOf(doc_, doc_.primaryItemId);
    if (primaryType_ != kGrid && !isHevcItem(primaryType_)) throw Reject{reason::kPrimary};
  }

  // Anywhere in the file, linked to the primary or not.
  void checkGainAndAux() const {
    for (const auto& item : doc_.items)
      if (item.itemType == kTmap) throw Reject{reason::kGainOrAux};
    for (const auto& ref : doc_.references)
      if (ref.type == kAuxl) throw Reject{reason::kGainOrAux};
  }

  void readGrid() {
    hif::ReferenceLookup dimg = hif::findSingleReference(doc_, kDimg, doc_.primaryItemId);
    if (dimg.status == hif::ReferenceLookup::Status::duplicate) throw Reject{reason::kGridDimg};

    std::vector<uint8_t> descriptor;
    if (!hif::extractItemPayload(doc_, span_, doc_.primaryItemId, descriptor, hif::kGridDescriptorCap))
      throw Reject{reason::kGridDimg};
    auto grid = hif::parseGridDescriptor({descriptor.data(), descriptor.size()});
    if (!grid) throw Reject{reason::kGridDimg};
    rows_ = grid->rows;
    columns_ = grid->columns;
    image_ = {grid->outputWidth, grid->outputHeight};

    uint32_t cells = rows_ * columns_;  // at most 256 * 256
    // The null test must stay ahead of the two size tests, which read through the pointer. A 4 by
    // 4 grid, for instance, needs exactly 16 targets.
    if (image_.width == 0 || image_.height == 0 || cells > kMaxGridCells || dimg.reference == nullptr ||
        dimg.reference->toItemIds.size() != cells || dimg.reference->toItemIds.size() > wire::kMaxTiles)
      throw Reject{reason::kGridDimg};
    tiles_ = dimg.reference->toItemIds;
  }

  // Each tile's payload is judged where it lies; its record is written from there later.
  void buildTileRecords() {
    std::set<uint32_t> seen;
    uint64_t recordBytes = 0;
    records_.reserve(tiles_.size());
    for (size_t i = 0; i < tiles_.size(); ++i) {
      uint32_t id = tiles_[i];
      if (!seen.insert(id).second) throw Reject{reason::kTileItem};
      if (!isHevcItem(hif::itemTypeOf(doc_, id))) throw Reject{reason::kTileItem};
      PropertySummary summary = id == doc_.primaryItemId ? context_->primary : context_->checkItemProperties(id);
      // Grid tiles may rely on the grid item's colour.
      if (!context_->primary.hasColr && !summary.hasColr) throw Reject{reason::kColorUnknown};

      hif::HevcConfig config;
      TileFormat tile = readTileCodec(id, config);
      if (summary.hasPixi && summary.pixiDepth != tile.bitDepth) throw Reject{reason::kPixiCodecConflict};
      // The first tile sets the format and the others must match it in all four fields, because
      // the header carries only one.
      if (format_.tileWidth == 0) {
        format_ = tile;
      } else if (tile.tileWidth != format_.tileWidth || tile.tileHeight != format_.tileHeight ||
                 tile.bitDepth != format_.bitDepth || tile.chromaFormatIdc != format_.chromaFormatIdc) {
        throw Reject{reason::kTileConflict};
      }

      auto payload = hif::itemExtentsInPlace(doc_, span_, id, hif::kTilePayloadCap);
      std::optional<uint64_t> size = payload ? sizes_.sizeOf(config, *payload) : std::nullopt;
      if (!size || !fitsRecordsBudget(recordBytes, *size)) throw Reject{reason::kTileBytes};
      // The 4 is the length field in front of each bitstream: a 100-byte bitstream adds 104 bytes
      // to the total.
      recordBytes += 4 + *size;
      records_.push_back({std::move(config), std::move(*payload), *size});
    }
  }

  // The item's one property of `type`. The property rules already refused a second one and
  // content outside the buffer, so only an absent or empty property comes back empty here.
  hif::ByteSpan property(uint32_t itemId, uint32_t type) const {
    hif::PropertyLookup found = hif::findSingleProperty(doc_, span_, itemId, type);
    if (found.status != hif::PropertyLookup::Status::present) return {};
    return {found.data, found.length};
  }

  // Width and height of the item's ispe; false unless both are there and non-zero.
  bool readIspe(uint32_t itemId, ImageSize& size) const {
    auto extents = hif::parseIspe(property(itemId, kIspe));
    // Zero sides must stop here: tile sides become divisors in checkGeometry, and a width of 0
    // marks an unset format_.
    if (!extents || extents->width == 0 || extents->height == 0) return false;
    size = {extents->width, extents->height};
    return true;
  }

  // Profiles 1 to 3 go with 4:2:0 only and profile 4 with 4:2:2 only. Luma and chroma depth must
  // agree, so 10-bit luma with 8-bit chroma is refused.
  static bool acceptedConfig(const hif::HevcConfig& config) {
    bool mainProfiles = config.profileIdc >= 1 && config.profileIdc <= 3 && config.chromaFormatIdc == 1;
    bool rangeExtensions = config.profileIdc == 4 && config.chromaFormatIdc == 2;
    return (mainProfiles || rangeExtensions) && (config.bitDepthLuma == 8 || config.bitDepthLuma == 10) &&
           config.bitDepthChroma == config.bitDepthLuma && config.nalLengthSize >= 1 && config.nalLengthSize <= 4;
  }

  TileFormat readTileCodec(uint32_t id, hif::HevcConfig& config) const {
    ImageSize size;
    hif::ByteSpan hvcC = property(id, kHvcC);
    // The configuration is parsed before acceptedConfig looks at it. The product is taken in 64
    // bits because 65536 by 65536 would come out as 0 in 32.
    if (!readIspe(id, size) || hvcC.data == nullptr || !hif::parseHevcConfig(hvcC.data, hvcC.length, config) ||
        !acceptedConfig(config) || uint64_t(size.width) * size.height > wire::kMaxTilePixels)
      throw Reject{reason::kTileCodec};
    return {size.width, size.height, config.bitDepthLuma, config.chromaFormatIdc};
  }

  // Matters for a grid, whose own pixi is in no tile's summary; for a single picture
  // buildTileRecords already made this comparison.
  void checkPrimaryPixi() const {
    const PropertySummary& primary = context_->primary;
    if (primary.hasPixi && primary.pixiDepth != format_.bitDepth) throw Reject{reason::kPixiCodecConflict};
  }

  // Called only when the grid item has an ispe, which must then be readable and equal the
  // descriptor's output size.
  void checkGridPrimaryGeometry() const {
    ImageSize declared;
    if (!readIspe(doc_.primaryItemId, declared) || declared.width != image_.width || declared.height != image_.height)
      throw Reject{reason::kGridPrimaryGeometry};
  }

  // The tiles cover the image; the last column and row may overhang by less than a tile.
  void checkGeometry() const {
    bool sidesInRange = image_.width >= 1 && image_.width <= wire::kSdrMaxImageSide && image_.height >= 1 &&
                        image_.height <= wire::kSdrMaxImageSide;
    // The divisions round up: with tiles 1024 wide, width 4096 gives 4095 / 1024 + 1 = 4 columns
    // and width 4097 gives 5. The range test comes first because a side of 0 would wrap in the
    // subtraction.
    if (!sidesInRange || uint64_t(image_.width) * image_.height > wire::kMaxImagePixels ||
        columns_ != (image_.width - 1) / format_.tileWidth + 1 || rows_ != (image_.height - 1) / format_.tileHeight + 1)
      throw Reject{reason::kGeometry};
  }

  // Chroma samples of neighbouring tiles must line up: 4:2:0 and 4:2:2 halve the width, only
  // 4:2:0 halves the height.
  void checkChromaPhase() const {
    // Tiles 1025 wide would start the second column at luma sample 1025, in the middle of a chroma
    // pair. The width needs no format test since both accepted formats halve it; a single column
    // or row has no inner seam.
    if (columns_ != 1 && format_.tileWidth % 2 != 0) throw Reject{reason::kGridChromaPhase};
    if (rows_ != 1 && format_.chromaFormatIdc == 1 && format_.tileHeight % 2 != 0)
      throw Reject{reason::kGridChromaPhase};
  }

  // A view of the caller's bytes, not a copy.
  hif::ByteSpan span_;
  hif::Document doc_;
  uint32_t primaryType_ = 0;
  // A single picture keeps these defaults and counts as a 1 by 1 grid.
  uint32_t columns_ = 1;
  uint32_t rows_ = 1;
  ImageSize image_;
  std::vector<uint32_t> tiles_;
  std::optional<SdrContext> context_;
  TileFormat format_;
  std::vector<TileRecord> records_;
  hif::TileBitstreamSizes sizes_;
};

// A line that cannot be written or flushed gives kStatusRejectFailed, whether or not stream bytes
// went out before it.
int printReject(ByteSink& sink, const Reject& reject, uint64_t streamBytesWritten) {
  const std::string line = wire::sdrRejectLineText(reject.reason);
  if (sink.write(reinterpret_cast<const uint8_t*>(line.data()), line.size()) < line.size() || !sink.flush())
    return kStatusRejectFailed;
  // Part of a stream went out before the line: its first bytes say "accepted", so success
  // must not be reported.
  return streamBytesWritten > 0 ? kStatusStreamFailed : kStatusDone;
}

}  // namespace

void readInput(ByteSource& source, std::FILE* mappable, WholeInputBytes& input) {
  const WholeInput read = mappable ? mapOrReadWholeInput(mappable, source, kMaxInputBytes, input)
                                   : readWholeInput(source, kMaxInputBytes, input.buffer);
  switch (read) {
    case WholeInput::ok: return;
    case WholeInput::tooLarge: throw Reject{reason::kInputBounds};
    case WholeInput::failed: break;
  }
  throw Reject{reason::kInputRead};
}

int runPacketizer(ByteSource& source, ByteSink& sink, std::FILE* mappable) {
  // Passed by reference to writeStream, so the count survives a throw and tells printReject
  // whether part of a stream is already out.
  uint64_t streamBytesWritten = 0;
  // The outer handler also catches what is thrown while the reject line is being printed.
  try {
    // Declared outside the inner try because its handler still asks whether the input is intact.
    WholeInputBytes input;
    try {
      readInput(source, mappable, input);
      Packetizer packetizer(input.bytes());
      packetizer.check();
      // Last look before the first byte goes out: a shrunken input can still be refused here with
      // a reject line alone.
      if (!input.intact()) throw Reject{reason::kInputRead};
      writeStream(sink, packetizer.header(), packetizer.tiles(), streamBytesWritten);
      // By now the stream has gone out, so the reject line follows it and the status is
      // kStatusStreamFailed.
      if (input.faulted()) throw Reject{reason::kInputRead};
      return sink.flush() ? kStatusDone : kStatusStreamFailed;
    } catch (const Reject& reject) {
      // A mapped input that shrank was checked, or written from in place, with bytes it no
      // longer has: whatever that refused, it is a failed read.
      return printReject(sink, input.intact() ? reject : Reject{reason::kInputRead}, streamBytesWritten);
    }
  } catch (...) { return kStatusOtherError; }
}

}  // namespace z8::sdr_pack
