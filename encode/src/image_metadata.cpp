#include "z8/encode/image_metadata.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <system_error>
#include <utility>

#include "z8/base/utf8_path.h"
#include "z8/bytes.h"
#include "z8/encode/xmp_packet.h"
#include "z8/hif/codes.h"
#include "z8/hif/document.h"
#include "z8/hif/payload.h"

namespace z8::encode {
namespace {

constexpr std::string_view kXmpContentType = "application/rdf+xml";
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kExifDirectoryTag = 0x8769;
constexpr uint16_t kExifImageWidthTag = 0xA002, kExifImageHeightTag = 0xA003;
constexpr uint16_t kMakeTag = 0x010F, kModelTag = 0x0110;
constexpr uint16_t kAsciiType = 2, kShortType = 3, kLongType = 4;
constexpr size_t kEntryBytes = 12;

// The integer types a reader takes an Orientation in, and their widths; a count of 1 of any of
// them sits in the entry's value field itself.
unsigned integerWidth(uint32_t type) {
  switch (type) {
    case 1:
    case 6: return 1;  // BYTE, SBYTE
    case 3:
    case 8: return 2;  // SHORT, SSHORT
    case 4:
    case 9: return 4;  // LONG, SLONG
    default: return 0;
  }
}

// The items that describe `primary` (cdsc references from them to it), in iinf order.
std::vector<uint32_t> describing(const hif::Document& doc, uint32_t primary, uint32_t itemType) {
  std::vector<uint32_t> ids;
  for (const hif::ItemInfo& info : doc.items) {
    if (info.itemType != itemType) continue;
    for (const hif::ItemReference& ref : doc.references)
      if (ref.type == hif::code::kCdsc && ref.fromItemId == info.itemId &&
          std::find(ref.toItemIds.begin(), ref.toItemIds.end(), primary) != ref.toItemIds.end()) {
        ids.push_back(info.itemId);
        break;
      }
  }
  return ids;
}

bool isXmpItem(const hif::Document& doc, hif::ByteSpan file, uint32_t id) {
  for (const hif::ItemInfo& info : doc.items)
    if (info.itemId == id)
      return fitsIn(file.length, info.contentTypeOffset, info.contentTypeLength) &&
             std::string_view(reinterpret_cast<const char*>(file.data + info.contentTypeOffset),
                              info.contentTypeLength) == kXmpContentType;
  return false;
}

// An Exif item's payload: a 32-bit offset to the TIFF header after itself, then the data.
std::vector<uint8_t> tiffOfExifItem(const std::vector<uint8_t>& payload, bool quarterTurned) {
  if (payload.size() < 4) return {};
  const uint64_t start = checkedAdd(4, loadBe32(payload.data())).value_or(UINT64_MAX);
  if (!fitsIn(payload.size(), start, 8)) return {};
  std::vector<uint8_t> tiff(payload.begin() + std::ptrdiff_t(start), payload.end());
  if (!normaliseExifOrientation(tiff, quarterTurned)) return {};
  return tiff;
}

// Whether the primary is shown turned by an odd number of quarter turns, its sides traded.
bool quarterTurned(const hif::Document& doc, hif::ByteSpan file) {
  const hif::PropertyLookup irot = hif::findSingleProperty(doc, file, doc.primaryItemId, hif::code::kIrot);
  if (irot.status != hif::PropertyLookup::Status::present) return false;
  const std::optional<uint8_t> angle = hif::parseIrot({irot.data, irot.length});
  return angle && *angle % 2 == 1;
}

// TIFF fields in the structure's own byte order.
struct TiffOrder {
  bool little;
  uint32_t get(const uint8_t* p, unsigned width) const {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= uint32_t(p[little ? i : width - 1 - i]) << (8 * i);
    return v;
  }
  void put(uint8_t* p, unsigned width, uint32_t v) const {
    for (unsigned i = 0; i < width; ++i) p[little ? i : width - 1 - i] = uint8_t(v >> (8 * i));
  }
};

// The entries of the directory at `offset`, 12 bytes each; empty where they do not fit.
template <typename Byte>
std::span<Byte> entriesAt(std::span<Byte> tiff, const TiffOrder& order, uint64_t offset) {
  if (!fitsIn(tiff.size(), offset, 2)) return {};
  const uint32_t count = order.get(&tiff[offset], 2);
  if (!fitsIn(tiff.size(), offset + 2, uint64_t(count) * kEntryBytes)) return {};
  return {tiff.data() + offset + 2, size_t(count) * kEntryBytes};
}

// The structure's byte order and its first directory's offset, where it is a TIFF structure.
std::optional<std::pair<TiffOrder, uint64_t>> tiffHeader(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return std::nullopt;
  TiffOrder order{tiff[0] == 'I'};
  if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')) || order.get(&tiff[2], 2) != 42)
    return std::nullopt;
  return std::pair{order, uint64_t(order.get(&tiff[4], 4))};
}

// An ASCII entry's text up to its first NUL and at most kExifCameraTextCap bytes: in the entry
// itself when it takes at most four bytes, elsewhere at the offset it holds.
std::string asciiValue(std::span<const uint8_t> tiff, const TiffOrder& order, const uint8_t* entry) {
  if (order.get(entry + 2, 2) != kAsciiType) return {};
  const uint64_t count = order.get(entry + 4, 4);
  const uint8_t* text = entry + 8;
  if (count > 4) {
    const uint64_t offset = order.get(entry + 8, 4);
    if (!fitsIn(tiff.size(), offset, count)) return {};
    text = tiff.data() + offset;
  }
  const size_t most = size_t(std::min<uint64_t>(count, kExifCameraTextCap));
  return std::string(reinterpret_cast<const char*>(text), size_t(std::find(text, text + most, 0) - text));
}

// The entry of `tag` whose value, a single short or long, sits in the entry itself; or null.
uint8_t* singleValue(std::span<uint8_t> entries, const TiffOrder& order, uint16_t tag) {
  for (size_t at = 0; at < entries.size(); at += kEntryBytes) {
    uint8_t* entry = &entries[at];
    const uint32_t type = order.get(entry + 2, 2);
    if (order.get(entry, 2) == tag && (type == kShortType || type == kLongType) && order.get(entry + 4, 4) == 1)
      return entry;
  }
  return nullptr;
}

}  // namespace

bool normaliseExifOrientation(std::vector<uint8_t>& tiff, bool quarterTurned) {
  const auto header = tiffHeader(tiff);
  if (!header) return false;
  const auto [order, directory] = *header;
  if (!fitsIn(tiff.size(), directory, 2)) return false;
  const std::span<uint8_t> first = entriesAt(std::span<uint8_t>(tiff), order, directory);
  if (first.empty() && order.get(&tiff[directory], 2) != 0) return false;
  for (size_t at = 0; at < first.size(); at += kEntryBytes) {
    uint8_t* entry = &first[at];
    const unsigned width = integerWidth(order.get(entry + 2, 2));
    if (order.get(entry, 2) == kOrientationTag && width != 0 && order.get(entry + 4, 4) == 1)
      order.put(entry + 8, width, 1);
  }
  if (!quarterTurned) return true;
  // The Exif directory's size is the picture's: it trades sides with the pixels. Each entry
  // keeps its tag; type, count and value move.
  const uint8_t* pointer = singleValue(first, order, kExifDirectoryTag);
  if (!pointer || order.get(pointer + 2, 2) != kLongType) return true;
  const std::span<uint8_t> exif = entriesAt(std::span<uint8_t>(tiff), order, order.get(pointer + 8, 4));
  uint8_t* width = singleValue(exif, order, kExifImageWidthTag);
  uint8_t* height = singleValue(exif, order, kExifImageHeightTag);
  if (width && height) std::swap_ranges(width + 2, width + kEntryBytes, height + 2);
  return true;
}

ExifCamera readExifCamera(std::span<const uint8_t> tiff) {
  ExifCamera camera;
  const auto header = tiffHeader(tiff);
  if (!header) return camera;
  const auto [order, directory] = *header;
  const std::span<const uint8_t> first = entriesAt(tiff, order, directory);
  for (size_t at = 0; at < first.size(); at += kEntryBytes) {
    const uint8_t* entry = &first[at];
    const uint32_t tag = order.get(entry, 2);
    if (tag == kMakeTag && camera.make.empty()) camera.make = asciiValue(tiff, order, entry);
    if (tag == kModelTag && camera.model.empty()) camera.model = asciiValue(tiff, order, entry);
  }
  return camera;
}

ImageMetadata readImageMetadata(std::span<const uint8_t> bytes) {
  ImageMetadata m;
  hif::Document doc;
  if (bytes.size() > kMetadataFileCap || !hif::parseDocument(bytes.data(), bytes.size(), hif::ParseMode::lenient, doc))
    return m;
  const hif::ByteSpan file{bytes.data(), bytes.size()};
  const uint32_t primary = doc.primaryItemId;
  hif::PropertyLookup mdcv = hif::findSingleProperty(doc, file, primary, hif::code::kMdcv);
  if (mdcv.status == hif::PropertyLookup::Status::present)
    m.masteringDisplay = hif::parseMdcv({mdcv.data, mdcv.length});
  std::vector<uint8_t> payload;
  const bool turned = quarterTurned(doc, file);
  for (uint32_t id : describing(doc, primary, hif::code::kExif))
    if (hif::extractItemPayload(doc, file, id, payload, kExifCap + 4) &&
        !(m.exif = tiffOfExifItem(payload, turned)).empty())
      break;
  for (uint32_t id : describing(doc, primary, hif::code::kMime))
    if (isXmpItem(doc, file, id) && hif::extractItemPayload(doc, file, id, payload, kXmpCap) && !payload.empty()) {
      encode::CleanXmp clean =
          encode::cleanPhotoXmp(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
      m.xmp = std::move(clean.packet);
      m.xmpLeftOut = std::move(clean.leftOut);
      break;
    }
  return m;
}

ImageMetadata readImageMetadataFile(const std::string& path) {
  // Portable on purpose: the file was already found to be a regular one, and whatever happens
  // to it meanwhile costs only its metadata.
  std::error_code e;
  const std::filesystem::path file = pathFromUtf8(path);
  const uint64_t size = std::filesystem::is_regular_file(file, e) ? std::filesystem::file_size(file, e) : 0;
  if (e || size == 0 || size > kMetadataFileCap) return {};
  std::vector<uint8_t> bytes(size_t(size), 0);
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())) ||
      in.gcount() != std::streamsize(size))
    return {};
  return readImageMetadata(bytes);
}

}  // namespace z8::encode
