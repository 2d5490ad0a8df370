#include "z8/sdr_pack/property_checks.h"

#include <set>

#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/sdr_pack/reject.h"

namespace z8::sdr {
namespace {

using namespace hif::code;

constexpr uint64_t kNclxLength = 11;
constexpr uint64_t kPixiLength = 8;  // version, flags, a channel count of 3 and three depths
constexpr uint8_t kMaxRotation = 3;

bool acceptedCodePoints(uint16_t primaries, uint16_t transfer, uint16_t matrix) {
  return primaries == 1 && (transfer == 1 || transfer == 13) && (matrix == 1 || matrix == 5);
}

}  // namespace

PropertySummary SdrContext::checkItemProperties(uint32_t itemId) {
  PropertySummary summary;

  // A parsed Document never holds a bad slot; the check keeps this routine safe on its own.
  std::set<uint32_t> essential;
  for (const auto& a : doc_.associations) {
    if (a.itemId != itemId) continue;
    if (a.propertyIndex == 0 || a.propertyIndex >= doc_.properties.size()) throw Reject{reason::kPropIndex};
    if (a.essential) essential.insert(a.propertyIndex);
  }

  // Slots in order of first association, so the first offending property decides.
  for (uint32_t slot : hif::propertyIndicesOf(doc_, itemId)) {
    const hif::Property& property = doc_.properties[slot];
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
        if (essential.count(slot) != 0) throw Reject{reason::kUnknownEssential};
        break;
    }
  }
  return summary;
}

void SdrContext::checkColour(const hif::Property& property, PropertySummary& summary) {
  // A second colour property of any kind is refused, so is anything but an nclx.
  if (summary.hasColr || property.length != kNclxLength) throw Reject{reason::kColrUnsupported};
  ByteCursor c(span_.data, property.offset, property.offset + property.length);
  uint32_t colourType = c.u32();
  uint16_t primaries = c.u16();
  uint16_t transfer = c.u16();
  uint16_t matrix = c.u16();
  uint8_t rangeAndReserved = c.u8();
  if (!c.ok() || colourType != kNclx || (rangeAndReserved & 0x7F) != 0) throw Reject{reason::kColrUnsupported};
  summary.hasColr = 1;
  uint8_t fullRange = rangeAndReserved >> 7;

  if (!acceptedCodePoints(primaries, transfer, matrix)) throw Reject{reason::kColorNotProven};
  if (colour.seen && (colour.colourPrimaries != primaries || colour.transferCharacteristics != transfer ||
                      colour.matrixCoefficients != matrix || colour.fullRange != fullRange))
    throw Reject{reason::kColrConflict};
  colour = {1, primaries, transfer, matrix, fullRange};
}

void SdrContext::checkRotation(uint32_t itemId, const hif::Property& property, PropertySummary& summary) {
  // Only a rotation of the whole image is shown; a tile's own rotation is not.
  if (itemId != primaryItemId_ || summary.hasRotation || property.length != 1) throw Reject{reason::kTransform};
  uint8_t angle = span_.data[property.offset];
  if (angle > kMaxRotation) throw Reject{reason::kTransform};  // the reserved high bits must be 0
  summary.hasRotation = 1;
  rotation = angle;
}

void SdrContext::checkPixi(const hif::Property& property, PropertySummary& summary) const {
  if (summary.hasPixi || property.length != kPixiLength) throw Reject{reason::kPixi};
  ByteCursor c(span_.data, property.offset, property.offset + property.length);
  uint32_t versionAndFlags = c.u32();
  uint8_t channels = c.u8();
  uint8_t depth0 = c.u8();
  uint8_t depth1 = c.u8();
  uint8_t depth2 = c.u8();
  if (!c.ok() || versionAndFlags != 0 || channels != 3 || (depth0 != 8 && depth0 != 10) || depth1 != depth0 ||
      depth2 != depth0)
    throw Reject{reason::kPixi};
  summary.hasPixi = 1;
  summary.pixiDepth = depth0;
}

}  // namespace z8::sdr
