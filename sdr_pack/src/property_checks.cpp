/*
 * Judges the properties of one item at a time and throws Reject at the first rule that fails.
 * checkItemProperties validates the item's associations, then visits its properties in order and
 * leaves colour, rotation and pixel depth to helpers. What concerns one item lands in the returned
 * summary, which also reveals duplicates. Colour and rotation stay in the context, so the items of
 * a run are held to the same colour.
 */
#include "z8/sdr_pack/property_checks.h"

#include <set>

#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/hif/properties.h"
#include "z8/sdr_pack/reject.h"
#include "z8/hif/cicp.h"

namespace z8::sdr_pack {
namespace {

using namespace hif::code;

constexpr size_t kPixiChannels = 3;

bool acceptedCodePoints(uint16_t primaries, uint16_t transfer, uint16_t matrix) {
  using namespace hif::cicp;
  return primaries == kPrimariesBt709 && (transfer == kTransferBt709 || transfer == kTransferSrgb) &&
         (matrix == kMatrixBt709 || matrix == kMatrixBt601);
}

}  // namespace

// checkItemProperties refused every property outside the buffer before its rule runs.
hif::ByteSpan SdrContext::content(const hif::Property& property) const {
  return {span_.data + property.offset, property.length};
}

PropertySummary SdrContext::checkItemProperties(uint32_t itemId) {
  PropertySummary summary;

  // A parsed Document never holds a bad slot; the check keeps this routine safe on its own.
  std::set<uint32_t> essential;
  // All of the item's associations are read before a property is judged, so a slot linked twice,
  // once as essential and once not, counts as essential.
  for (const auto& a : doc_.associations) {
    if (a.itemId != itemId) continue;
    if (a.propertyIndex == 0 || a.propertyIndex >= doc_.properties.size()) throw Reject{reason::kPropIndex};
    if (a.essential) essential.insert(a.propertyIndex);
  }

  // Slots in order of first association, so the first offending property decides.
  for (uint32_t slot : hif::propertyIndicesOf(doc_, itemId)) {
    const hif::Property& property = doc_.properties[slot];
    // Must precede the switch, since content() forms a pointer from this offset without a check of
    // its own.
    if (!fitsIn(span_.length, property.offset, property.length)) throw Reject{reason::kPropBounds};
    switch (property.type) {
      case kImir:
      case kClap:
      case kAuxC: throw Reject{reason::kTransformOrAux};
      case kColr: checkColour(property, summary); break;
      case kHvcC:
        if (summary.hasHevcConfig) throw Reject{reason::kDuplicateConfig};
        summary.hasHevcConfig = 1;
        break;
      case kIrot: checkRotation(itemId, property, summary); break;
      case kIspe:
        if (summary.hasIspe) throw Reject{reason::kDuplicateIspe};
        summary.hasIspe = 1;
        break;
      case kPixi: checkPixi(property, summary); break;
      default:
        // Unknown properties are passed over unless marked essential, while the transform and
        // auxiliary types refused above fail either way.
        if (essential.count(slot) != 0) throw Reject{reason::kUnknownEssential};
        break;
    }
  }
  return summary;
}

void SdrContext::checkColour(const hif::Property& property, PropertySummary& summary) {
  // A second colour property of any kind is refused, so is anything but an nclx.
  auto nclx = summary.hasColr ? std::nullopt : hif::parseNclx(content(property));
  if (!nclx) throw Reject{reason::kColrUnsupported};
  summary.hasColr = 1;
  const uint16_t primaries = nclx->colourPrimaries;
  const uint16_t transfer = nclx->transferCharacteristics;
  const uint16_t matrix = nclx->matrixCoefficients;
  const uint8_t fullRange = nclx->fullRange;

  if (!acceptedCodePoints(primaries, transfer, matrix)) throw Reject{reason::kColorNotProven};
  // The first colour seen becomes the reference for the run. A grid with sRGB transfer and a tile
  // with BT.709 transfer fail here, although each passes acceptedCodePoints alone.
  if (colour.seen && (colour.colourPrimaries != primaries || colour.transferCharacteristics != transfer ||
                      colour.matrixCoefficients != matrix || colour.fullRange != fullRange))
    throw Reject{reason::kColrConflict};
  colour = {1, primaries, transfer, matrix, fullRange};
}

void SdrContext::checkRotation(uint32_t itemId, const hif::Property& property, PropertySummary& summary) {
  // Only a rotation of the whole image is shown; a tile's own rotation is not.
  if (itemId != primaryItemId_ || summary.hasRotation) throw Reject{reason::kTransform};
  auto angle = hif::parseIrot(content(property));
  if (!angle) throw Reject{reason::kTransform};
  summary.hasRotation = 1;
  rotation = *angle;
}

void SdrContext::checkPixi(const hif::Property& property, PropertySummary& summary) const {
  if (summary.hasPixi) throw Reject{reason::kPixi};
  auto pixi = hif::parsePixi(content(property));
  // The count is tested before channels 0 to 2 are indexed. Depths 10, 10, 10 pass the rules; 8,
  // 8, 10 do not.
  if (!pixi || pixi->bitsPerChannel.size() != kPixiChannels) throw Reject{reason::kPixi};
  const uint8_t depth = pixi->bitsPerChannel[0];
  if ((depth != 8 && depth != 10) || pixi->bitsPerChannel[1] != depth || pixi->bitsPerChannel[2] != depth)
    throw Reject{reason::kPixi};
  summary.hasPixi = 1;
  // Kept for the driver, which compares it with the bit depth in the codec configuration.
  summary.pixiDepth = depth;
}

}  // namespace z8::sdr_pack
