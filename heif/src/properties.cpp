/*
 * Turns the raw content of single HEIF properties, and the payloads of grid and overlay items,
 * into small structs. Each parser runs a ByteCursor over the span, reads the fields in stored
 * order and tests the cursor before handing out a result; refused input gives nullopt.
 * propertyContent cuts a property's bytes out of the file span for such parsers, and
 * cleanApertureRect turns the fractions read by parseClap into whole samples. Auxiliary types and
 * ICC profiles point into the caller's bytes, which must outlive them.
 */
#include "z8/hif/properties.h"

#include <utility>

#include "z8/bytes.h"
#include "z8/hif/codes.h"

namespace z8::hif {
namespace {

// Four bytes of colour type, three 16-bit codes and one range byte: 4 + 6 + 1.
constexpr uint64_t kNclxBytes = 11;
constexpr uint64_t kIspeBytes = 12;
// Three primaries and a white point of 4 bytes each, then two 32-bit luminances: 12 + 4 + 8.
constexpr uint64_t kMdcvBytes = 24;
constexpr uint64_t kClapBytes = 32;

// Products of two 32-bit fields and a third overflow 64 bits; the clean aperture is computed
// exactly in 128.
__extension__ using Wide = __int128;

// Rounds towards minus infinity; `den` is positive.
Wide floorDiv(Wide num, Wide den) {
  Wide q = num / den;
  // Division truncates towards zero, so an inexact negative quotient is one too high: -1 / 2 gives
  // 0 and must become -1, or an aperture starting half a sample outside the picture would pass as
  // starting at 0.
  return (num % den != 0 && num < 0) ? q - 1 : q;
}

// Positions count from the start of the content, which parseAuxC relies on when it adds them to
// content.data.
ByteCursor cursorOver(ByteSpan content) { return ByteCursor(content.data, 0, content.length); }

}  // namespace

std::optional<ByteSpan> propertyContent(ByteSpan span, const Property& property) {
  // The range is checked before the pointer is moved, so no address outside the span is formed.
  if (span.data == nullptr || !fitsIn(span.length, property.offset, property.length)) return std::nullopt;
  return ByteSpan{span.data + property.offset, property.length};
}

std::optional<Nclx> parseNclx(ByteSpan content) {
  if (content.length != kNclxBytes) return std::nullopt;
  ByteCursor c = cursorOver(content);
  const uint32_t colourType = c.u32();
  Nclx nclx;
  nclx.colourPrimaries = c.u16();
  nclx.transferCharacteristics = c.u16();
  nclx.matrixCoefficients = c.u16();
  const uint8_t rangeAndReserved = c.u8();
  // The low seven bits must be zero: 0x80 reads as full range, 0x81 is refused.
  if (!c.ok() || colourType != code::kNclx || (rangeAndReserved & 0x7F) != 0) return std::nullopt;
  nclx.fullRange = rangeAndReserved >> 7;
  return nclx;
}

// Bytes after the two extents are tolerated, unlike in the parsers that demand an exact length.
std::optional<ImageExtents> parseIspe(ByteSpan content) {
  if (content.length < kIspeBytes) return std::nullopt;
  ByteCursor c = cursorOver(content);
  // Version and flags are left unread: both programs have always taken the extents of any version,
  // and files that rely on that keep their verdicts.
  c.skip(4);
  ImageExtents extents;
  extents.width = c.u32();
  extents.height = c.u32();
  if (!c.ok()) return std::nullopt;
  return extents;
}

std::optional<uint8_t> parseIrot(ByteSpan content) {
  // The value lies in the low two bits, so 0 to 3 pass and 4 is refused.
  if (content.length != 1 || content.data == nullptr || (content.data[0] & 0xFC) != 0) return std::nullopt;
  return content.data[0];
}

std::optional<uint8_t> parseImir(ByteSpan content) {
  if (content.length != 1 || content.data == nullptr || (content.data[0] & 0xFE) != 0) return std::nullopt;
  return content.data[0];
}

std::optional<PixelInformation> parsePixi(ByteSpan content) {
  ByteCursor c = cursorOver(content);
  const uint32_t versionAndFlags = c.u32();
  const uint8_t channels = c.u8();
  // The channel count must match the bytes left exactly, so the reads in the loop below cannot run
  // out and need no check of their own.
  if (!c.ok() || versionAndFlags != 0 || c.remaining() != channels) return std::nullopt;
  PixelInformation pixi;
  pixi.bitsPerChannel.reserve(channels);
  for (unsigned i = 0; i < channels; ++i) pixi.bitsPerChannel.push_back(c.u8());
  return pixi;
}

std::optional<MasteringDisplay> parseMdcv(ByteSpan content) {
  if (content.length != kMdcvBytes) return std::nullopt;
  ByteCursor c = cursorOver(content);
  MasteringDisplay m;
  for (auto& primary : m.primaries) {
    primary.x = c.u16();
    primary.y = c.u16();
  }
  m.whitePoint.x = c.u16();
  m.whitePoint.y = c.u16();
  m.maxLuminance = c.u32();
  m.minLuminance = c.u32();
  if (!c.ok()) return std::nullopt;
  return m;
}

std::optional<GridDescriptor> parseGridDescriptor(ByteSpan payload) {
  ByteCursor c = cursorOver(payload);
  const uint8_t version = c.u8();
  const uint8_t flags = c.u8();
  GridDescriptor grid;
  // Rows and columns are stored less one. Widening before the addition lets a stored 255 become
  // 256 instead of wrapping to 0.
  grid.rows = uint32_t(c.u8()) + 1;
  grid.columns = uint32_t(c.u8()) + 1;
  const bool wideSizes = (flags & 1) != 0;
  grid.outputWidth = wideSizes ? c.u32() : c.u16();
  grid.outputHeight = wideSizes ? c.u32() : c.u16();
  if (!c.ok() || version != 0) return std::nullopt;
  return grid;
}

std::optional<CleanAperture> parseClap(ByteSpan content) {
  if (content.length != kClapBytes) return std::nullopt;
  ByteCursor c = cursorOver(content);
  CleanAperture clap;
  clap.widthN = c.u32();
  clap.widthD = c.u32();
  clap.heightN = c.u32();
  clap.heightD = c.u32();
  // Offsets are signed, so 0xFFFFFFFF means -1. The denominators stay unsigned and must not be
  // zero, because cleanApertureRect divides by them.
  clap.horizOffN = int32_t(c.u32());
  clap.horizOffD = c.u32();
  clap.vertOffN = int32_t(c.u32());
  clap.vertOffD = c.u32();
  if (!c.ok() || clap.widthD == 0 || clap.heightD == 0 || clap.horizOffD == 0 || clap.vertOffD == 0)
    return std::nullopt;
  return clap;
}

namespace {

// One axis of the aperture: its first sample and extent in a picture of `size` samples. The first
// sample is offN/offD + (size - extentN/extentD) / 2: the centre's offset from the picture's
// centre (size - 1) / 2, less half the aperture, (extent - 1) / 2.
std::optional<std::pair<uint32_t, uint32_t>> apertureAxis(uint32_t extentN, uint32_t extentD, int32_t offN,
                                                          uint32_t offD, uint32_t size) {
  // The extent is cut to whole samples here, while the position below uses the exact fraction: 7/2
  // samples give an extent of 3.
  const uint64_t extent = extentN / extentD;
  if (extent == 0 || extent > size) return std::nullopt;
  // The position over the common denominator 2 * offD * extentD. For size 64, extent 32/1 and
  // offset 4/1 this is 8 + 32 = 40 over 2, so the first sample is 20.
  const Wide num = Wide(2) * offN * extentD + Wide(offD) * (Wide(size) * extentD - extentN);
  const Wide den = Wide(2) * offD * extentD;
  const Wide first = floorDiv(num, den);
  // Keeps first + extent within the picture. The subtraction cannot wrap because extent > size was
  // refused above.
  if (first < 0 || first > Wide(size - extent)) return std::nullopt;
  return std::pair{uint32_t(first), uint32_t(extent)};
}

}  // namespace

std::optional<CropRect> cleanApertureRect(const CleanAperture& clap, uint32_t width, uint32_t height) {
  // A CleanAperture can also be filled in without parseClap, so the divisors are tested again.
  if (clap.widthD == 0 || clap.heightD == 0 || clap.horizOffD == 0 || clap.vertOffD == 0) return std::nullopt;
  auto x = apertureAxis(clap.widthN, clap.widthD, clap.horizOffN, clap.horizOffD, width);
  auto y = apertureAxis(clap.heightN, clap.heightD, clap.vertOffN, clap.vertOffD, height);
  if (!x || !y) return std::nullopt;
  return CropRect{x->first, y->first, x->second, y->second};
}

std::optional<AuxiliaryType> parseAuxC(ByteSpan content) {
  ByteCursor c = cursorOver(content);
  const uint8_t version = c.u8();
  c.u24();  // flags, none defined
  if (!c.ok() || version != 0) return std::nullopt;
  const uint64_t start = c.position();
  // The bound lets the cursor read one byte beyond the longest urn, which is where its terminating
  // zero may stand. Without a zero by then, the loop ends and the content is refused.
  while (c.has(1) && c.position() - start <= kMaxAuxiliaryUrnBytes) {
    if (c.u8() != 0) continue;
    const uint64_t length = c.position() - 1 - start;
    if (length == 0 || length > kMaxAuxiliaryUrnBytes) return std::nullopt;
    AuxiliaryType aux;
    aux.urn = std::string_view(reinterpret_cast<const char*>(content.data + start), size_t(length));
    aux.subtype = ByteSpan{content.data + c.position(), c.remaining()};
    return aux;
  }
  return std::nullopt;
}

AuxiliaryKind auxiliaryKind(std::string_view urn) {
  if (urn == kAlphaUrn || urn == kHevcAlphaUrn) return AuxiliaryKind::alpha;
  if (urn == kDepthUrn || urn == kHevcDepthUrn) return AuxiliaryKind::depth;
  return AuxiliaryKind::other;
}

std::optional<uint32_t> colourTypeOf(ByteSpan content) {
  ByteCursor c = cursorOver(content);
  const uint32_t type = c.u32();
  if (!c.ok()) return std::nullopt;
  return type;
}

std::optional<IccProfile> parseIccColour(ByteSpan content) {
  const auto type = colourTypeOf(content);
  if (!type || (*type != code::kProf && *type != code::kRicc)) return std::nullopt;
  // Cannot wrap, since colourTypeOf has already read four bytes.
  const uint64_t length = content.length - 4;
  if (length == 0 || length > kMaxIccProfileBytes) return std::nullopt;
  return IccProfile{*type, ByteSpan{content.data + 4, length}};
}

std::optional<OverlayDescriptor> parseOverlayDescriptor(ByteSpan payload, uint32_t inputs) {
  if (inputs > kMaxReferencedIds) return std::nullopt;
  ByteCursor c = cursorOver(payload);
  const uint8_t version = c.u8();
  const uint8_t flags = c.u8();
  OverlayDescriptor overlay;
  for (auto& channel : overlay.fill) channel = c.u16();
  const unsigned width = (flags & 1) != 0 ? 4 : 2;
  overlay.outputWidth = uint32_t(c.be(width));
  overlay.outputHeight = uint32_t(c.be(width));
  // The offsets' total size is checked before anything is reserved, and it makes the reads in the
  // loop certain to succeed: 3 inputs at width 4 need 24 bytes. The count comes from the caller,
  // as the payload does not store it.
  if (!c.ok() || version != 0 || !c.has(uint64_t(inputs) * 2 * width)) return std::nullopt;
  // Offsets are signed: an input may begin left of or above the canvas.
  auto offset = [&] {
    const uint64_t v = c.be(width);
    // A 16-bit offset must pass through int16_t to keep its sign: 0xFFFF becomes -1, not 65535.
    return width == 4 ? int32_t(uint32_t(v)) : int32_t(int16_t(uint16_t(v)));
  };
  overlay.offsets.reserve(inputs);
  for (uint32_t i = 0; i < inputs; ++i) {
    OverlayOffset o;
    o.x = offset();
    o.y = offset();
    overlay.offsets.push_back(o);
  }
  return overlay;
}

}  // namespace z8::hif
