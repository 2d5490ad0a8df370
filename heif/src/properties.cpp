#include "z8/hif/properties.h"

#include "z8/bytes.h"
#include "z8/hif/codes.h"

namespace z8::hif {
namespace {

constexpr uint64_t kNclxBytes = 11;
constexpr uint64_t kIspeBytes = 12;
constexpr uint64_t kMdcvBytes = 24;

ByteCursor cursorOver(ByteSpan content) { return ByteCursor(content.data, 0, content.length); }

}  // namespace

std::optional<ByteSpan> propertyContent(ByteSpan span, const Property& property) {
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
  if (!c.ok() || colourType != code::kNclx || (rangeAndReserved & 0x7F) != 0) return std::nullopt;
  nclx.fullRange = rangeAndReserved >> 7;
  return nclx;
}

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
  grid.rows = uint32_t(c.u8()) + 1;
  grid.columns = uint32_t(c.u8()) + 1;
  const bool wideSizes = (flags & 1) != 0;
  grid.outputWidth = wideSizes ? c.u32() : c.u16();
  grid.outputHeight = wideSizes ? c.u32() : c.u16();
  if (!c.ok() || version != 0) return std::nullopt;
  return grid;
}

}  // namespace z8::hif
