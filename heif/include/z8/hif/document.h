// The index of a HEIF file's items, built from its `meta` box. It keeps only offsets into
// the buffer it was parsed from and never owns or copies that buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z8::hif {

struct ByteSpan {
  const uint8_t* data = nullptr;
  uint64_t length = 0;
};

// `strict` additionally requires a zero data reference index and exactly filled iloc and ipma.
enum class ParseMode { lenient, strict };

struct ItemExtent {
  uint32_t itemId = 0;
  uint16_t constructionMethod = 0;  // 0 file offset, 1 offset into the idat content
  uint64_t baseOffset = 0;
  uint64_t extentOffset = 0;
  uint64_t extentLength = 0;
};

struct Property {
  uint32_t type = 0;
  uint64_t offset = 0;  // content offset in the parsed buffer
  uint64_t length = 0;
};

struct PropertyAssociation {
  uint32_t itemId = 0;
  uint32_t propertyIndex = 0;  // 1-based slot in `properties`
  uint8_t essential = 0;
};

struct ItemInfo {
  uint32_t itemId = 0;
  uint32_t itemType = 0;
  // `mime` items: where the content type lies in the parsed buffer, without its terminator;
  // length 0 for other items or an entry that names none.
  uint64_t contentTypeOffset = 0;
  uint64_t contentTypeLength = 0;
};

struct ItemReference {
  uint32_t type = 0;
  uint32_t fromItemId = 0;
  std::vector<uint32_t> toItemIds;
};

struct IdatSpan {
  uint64_t offset = 0;
  uint64_t length = 0;
};

struct Document {
  uint32_t primaryItemId = 0;
  IdatSpan idatSpan;
  std::vector<ItemExtent> extents;
  std::vector<Property> properties;  // slot 0 is an all-zero placeholder
  std::vector<PropertyAssociation> associations;
  std::vector<ItemInfo> items;
  std::vector<ItemReference> references;
};

// Limits of the parse; every excess fails it.
inline constexpr uint64_t kMinBufferLength = 16;
inline constexpr uint64_t kMaxIlocContent = 4194304;
inline constexpr uint64_t kMaxIpmaContent = 4194304;
inline constexpr uint32_t kMaxIlocItems = 65536;
inline constexpr uint32_t kMaxExtentsPerItem = 4096;
inline constexpr size_t kMaxExtents = 65536;
inline constexpr uint32_t kMaxInfeEntries = 65536;
inline constexpr size_t kMaxItems = 65536;
inline constexpr uint32_t kMaxReferencedIds = 4096;
inline constexpr size_t kMaxReferences = 65536;
inline constexpr size_t kMaxPropertySlots = 65536;
inline constexpr uint32_t kMaxIpmaEntries = 65536;
inline constexpr size_t kMaxAssociations = 262144;

// Resets `doc`, then parses. All or nothing: on false, `doc` must not be used.
bool parseDocument(const uint8_t* data, uint64_t length, ParseMode mode, Document& doc);

// The itemType of the first ItemInfo with that id, or 0.
uint32_t itemTypeOf(const Document& doc, uint32_t itemId);

// Distinct valid slots associated with the item, in order of first association.
std::vector<uint32_t> propertyIndicesOf(const Document& doc, uint32_t itemId);

struct PropertyLookup {
  enum class Status { error, absent, present };
  Status status = Status::absent;
  const uint8_t* data = nullptr;
  uint64_t length = 0;
};

// The one property of `type` on the item: error when there are two, or when its content lies
// outside the span or is empty.
PropertyLookup findSingleProperty(const Document& doc, ByteSpan span, uint32_t itemId, uint32_t type);

struct ReferenceLookup {
  enum class Status { absent, single, duplicate };
  Status status = Status::absent;
  const ItemReference* reference = nullptr;  // set when single
};

// The one reference of `type` from the item; duplicate as soon as a second one is seen.
ReferenceLookup findSingleReference(const Document& doc, uint32_t type, uint32_t fromItemId);

}  // namespace z8::hif
