/*
 * Turns the boxes inside `meta` into the flat tables of a Document, then answers lookups over
 * them. parseDocument resets the Document and runs a Parser, whose parseFile walks the top-level
 * boxes and hands `meta` to one method per child type; these append to the shared Document. Links
 * between tables are checked after the walk, because the boxes may come in any order. The lookups
 * scan the tables linearly and tell an absent entry from a repeated one.
 */
#include "z8/hif/document.h"

#include <optional>
#include <utility>

#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/hif/box.h"

namespace z8::hif {
namespace {

using namespace code;

// Fills the caller's Document while walking, so a failure part way leaves it partly filled. A
// parse method that returns false ends the walk around it and with it the whole parse.
class Parser {
 public:
  Parser(const uint8_t* data, uint64_t length, ParseMode mode, Document& doc)
      : data_(data), length_(length), strict_(mode == ParseMode::strict), doc_(doc) {}

  bool parseFile() {
    bool metaSeen = false;
    bool walked = walkBoxes(data_, length_, 0, length_, [&](const BoxHeader& box) {
      if (box.type != kMeta) return true;
      // A second `meta` would append its entries to the tables of the first, so it fails the file.
      if (metaSeen) return false;
      metaSeen = true;
      return parseMeta(box);
    });
    // A missing `pitm` and a primary id of 0 fail alike. The property table is empty only if no
    // `ipco` was seen, since parseIpco adds the placeholder even for an empty one.
    if (!walked || !metaSeen || doc_.primaryItemId == 0 || doc_.properties.empty()) return false;
    // Done here because `ipma` may come before `ipco`. With two properties the table holds three
    // entries, so slots 1 and 2 pass and slot 3 fails.
    for (const auto& a : doc_.associations)
      if (a.propertyIndex >= doc_.properties.size()) return false;
    return true;
  }

 private:
  ByteCursor content(const BoxHeader& box) const {
    return ByteCursor(data_, box.contentOffset, box.contentOffset + box.contentSize);
  }

  bool parseMeta(const BoxHeader& meta) {
    if (meta.contentSize < 4) return false;  // version and flags, not checked
    uint64_t end = meta.start + meta.size;
    // The children start after the 4 bytes of version and flags; starting at the content itself
    // would read those as a box size.
    return walkBoxes(data_, length_, meta.contentOffset + 4, end, [&](const BoxHeader& child) {
      switch (child.type) {
        case kPitm: return parsePitm(child);
        // Recorded without reading the content. Extents are resolved against this span later, so
        // `iloc` may come before or after it.
        case kIdat: doc_.idatSpan = {child.contentOffset, child.contentSize}; return true;
        case kIloc: return parseIloc(child);
        case kIinf: return parseIinf(child);
        case kIref: return parseIref(child);
        case kIprp: return parseIprp(child);
        default: return true;
      }
    });
  }

  bool parsePitm(const BoxHeader& box) {
    ByteCursor c = content(box);
    uint8_t version = c.u8();
    c.u24();  // flags
    if (version == 0) {
      uint16_t id = c.u16();
      if (!c.ok()) return false;
      doc_.primaryItemId = id;
      return true;
    }
    if (version == 1) {
      uint32_t id = c.u32();
      if (!c.ok()) return false;
      doc_.primaryItemId = id;
      return true;
    }
    return false;
  }

  bool parseIloc(const BoxHeader& box) {
    if (box.contentSize > kMaxIlocContent || box.contentSize < 8) return false;
    ByteCursor c = content(box);
    uint8_t version = c.u8();
    c.u24();  // flags
    if (version > 2) return false;
    // Two widths in bytes share this byte: 0x48 means 4-byte offsets and 8-byte lengths.
    uint8_t sizes = c.u8();
    unsigned offsetSize = sizes >> 4;
    unsigned lengthSize = sizes & 0x0F;
    uint8_t more = c.u8();
    unsigned baseOffsetSize = more >> 4;
    // Version 0 has no index field and its low four bits are reserved, so they must not be taken
    // as a width.
    unsigned indexSize = version == 0 ? 0 : (more & 0x0F);
    // The fields are gathered into 64-bit values, which hold at most 8 bytes.
    if (offsetSize > 8 || lengthSize > 8 || baseOffsetSize > 8 || indexSize > 8) return false;
    uint32_t itemCount = version < 2 ? c.u16() : c.u32();
    if (!c.ok() || itemCount > kMaxIlocItems) return false;

    for (uint32_t i = 0; i < itemCount; ++i) {
      uint32_t itemId = version < 2 ? c.u16() : c.u32();
      uint16_t method = 0;
      if (version >= 1) {
        // The upper 12 bits are reserved and ignored. Version 0 has no such field and keeps method
        // 0, a file offset.
        method = c.u16() & 0x0F;
        if (method > 1) return false;  // item-offset construction is not supported
      }
      uint16_t dataReferenceIndex = c.u16();
      if (strict_ && dataReferenceIndex != 0) return false;
      uint64_t baseOffset = c.be(baseOffsetSize);
      uint16_t extentCount = c.u16();
      if (!c.ok() || extentCount > kMaxExtentsPerItem) return false;
      for (uint16_t e = 0; e < extentCount; ++e) {
        // The extent index is not used, but it must be read to bring the cursor to the offset that
        // follows.
        c.be(indexSize);
        uint64_t extentOffset = c.be(offsetSize);
        uint64_t extentLength = c.be(lengthSize);
        if (!c.ok()) return false;
        doc_.extents.push_back({itemId, method, baseOffset, extentOffset, extentLength});
        // Bounds the total over all items: the item and per-item limits alone would still allow
        // 65536 x 4096 extents.
        if (doc_.extents.size() > kMaxExtents) return false;
      }
    }
    return !strict_ || c.remaining() == 0;
  }

  bool parseIinf(const BoxHeader& box) {
    ByteCursor c = content(box);
    uint8_t version = c.u8();
    c.u24();  // flags
    uint32_t count = version == 0 ? c.u16() : c.u32();
    if (!c.ok() || count > kMaxInfeEntries) return false;
    uint64_t pos = c.position();
    uint64_t end = c.end();
    uint32_t taken = 0;
    // Not walkBoxes, because the loop stops once the announced entries are found and leaves later
    // bytes unread. Boxes of other types are stepped over without counting; running out of boxes
    // early fails the check after the loop.
    while (pos < end && taken < count) {
      auto child = readBoxHeader(data_, length_, pos, end);
      if (!child) return false;
      if (child->type == kInfe) {
        ++taken;
        if (!parseInfe(*child)) return false;
      }
      pos += child->size;
    }
    return taken == count;
  }

  bool parseInfe(const BoxHeader& box) {
    // Version 2 needs 12 bytes: 4 for version and flags, 2 for the id, 2 for the protection index
    // and 4 for the type. Version 3 needs 14, which the cursor check below covers.
    if (box.contentSize < 12) return false;
    ByteCursor c = content(box);
    uint8_t version = c.u8();
    c.u24();  // flags
    ItemInfo info;
    if (version == 2) {
      info.itemId = c.u16();
      c.u16();  // protection index
      info.itemType = c.u32();
    } else if (version == 3) {
      info.itemId = c.u32();
      c.u16();  // protection index
      info.itemType = c.u32();
    } else {
      return true;  // counted, otherwise ignored
    }
    if (!c.ok()) return false;
    // The cursor goes by value and now stands just after the item type, where the item name
    // begins.
    if (info.itemType == kMime) findContentType(c, info);
    doc_.items.push_back(info);
    return doc_.items.size() <= kMaxItems;
  }

  // A mime item's item_name and content_type follow as terminated strings. Only read, never
  // judged: an entry without them parses as before, with no content type.
  void findContentType(ByteCursor c, ItemInfo& info) const {
    // Gives the string's offset in the parsed buffer and its length without the zero byte. A
    // string "ab" starting at 100 leaves the cursor at 103, so its length is 103 - 1 - 100 = 2.
    // Nothing when the content ends before a zero byte.
    auto terminatedString = [&]() -> std::optional<std::pair<uint64_t, uint64_t>> {
      const uint64_t start = c.position();
      while (c.has(1))
        if (c.u8() == 0) return std::pair{start, c.position() - 1 - start};
      return std::nullopt;
    };
    if (!terminatedString()) return;  // item_name
    if (auto type = terminatedString()) {
      info.contentTypeOffset = type->first;
      info.contentTypeLength = type->second;
    }
  }

  bool parseIref(const BoxHeader& box) {
    ByteCursor c = content(box);
    uint8_t version = c.u8();
    c.u24();  // flags
    if (!c.ok() || version > 1) return false;
    // The version sets the width of the ids on both sides of each reference, but the count between
    // them stays 16 bits.
    unsigned idWidth = version == 0 ? 2 : 4;
    return walkBoxes(data_, length_, c.position(), c.end(), [&](const BoxHeader& child) {
      ByteCursor r = content(child);
      ItemReference ref;
      ref.type = child.type;
      ref.fromItemId = static_cast<uint32_t>(r.be(idWidth));
      uint16_t count = r.u16();
      // The whole id list must fit in the child box before memory is reserved for it, so the loop
      // below cannot run out of bytes.
      if (!r.ok() || count > kMaxReferencedIds || !r.has(uint64_t(count) * idWidth)) return false;
      ref.toItemIds.reserve(count);
      for (uint16_t i = 0; i < count; ++i) ref.toItemIds.push_back(static_cast<uint32_t>(r.be(idWidth)));
      doc_.references.push_back(std::move(ref));
      return doc_.references.size() <= kMaxReferences;
    });
  }

  bool parseIprp(const BoxHeader& box) {
    return walkBoxes(data_, length_, box.contentOffset, box.contentOffset + box.contentSize,
                     [&](const BoxHeader& child) {
                       if (child.type == kIpco) return parseIpco(child);
                       if (child.type == kIpma) return parseIpma(child);
                       return true;
                     });
  }

  bool parseIpco(const BoxHeader& box) {
    // ipma slots are 1-based; slot 0 stays a placeholder.
    if (doc_.properties.empty()) doc_.properties.push_back(Property{});
    return walkBoxes(data_, length_, box.contentOffset, box.contentOffset + box.contentSize,
                     [&](const BoxHeader& child) {
                       // The position in this table is the slot number, so boxes of unknown type
                       // are kept too; dropping one would shift the later slots. A further `ipco`
                       // continues the numbering.
                       doc_.properties.push_back({child.type, child.contentOffset, child.contentSize});
                       // The placeholder counts towards the limit, which leaves room for 65535
                       // real properties.
                       return doc_.properties.size() <= kMaxPropertySlots;
                     });
  }

  bool parseIpma(const BoxHeader& box) {
    if (box.contentSize > kMaxIpmaContent || box.contentSize < 8) return false;
    ByteCursor c = content(box);
    uint8_t version = c.u8();
    uint32_t flags = c.u24();
    if (version > 1) return false;
    bool wide = (flags & 1) != 0;
    uint32_t entryCount = c.u32();
    if (!c.ok() || entryCount > kMaxIpmaEntries) return false;
    for (uint32_t i = 0; i < entryCount; ++i) {
      uint32_t itemId = version == 0 ? c.u16() : c.u32();
      uint8_t count = c.u8();
      // Checks the whole entry at once, at one or two bytes per association, so the reads in the
      // inner loop stay inside the box.
      if (!c.ok() || !c.has(uint64_t(count) * (wide ? 2 : 1))) return false;
      for (uint8_t k = 0; k < count; ++k) {
        uint32_t value = wide ? c.u16() : c.u8();
        uint32_t topBit = wide ? 0x8000u : 0x80u;
        // The top bit is the essential mark and the rest is the slot: 0x83 in the narrow form and
        // 0x8003 in the wide form both mean slot 3, essential.
        uint32_t slot = value & (topBit - 1);
        if (slot == 0) continue;  // no property
        doc_.associations.push_back({itemId, slot, uint8_t((value & topBit) != 0)});
        if (doc_.associations.size() > kMaxAssociations) return false;
      }
    }
    return !strict_ || c.remaining() == 0;
  }

  // Borrowed from the caller; offsets stored in the Document count from here.
  const uint8_t* data_;
  uint64_t length_;
  bool strict_;
  Document& doc_;
};

}  // namespace

bool parseDocument(const uint8_t* data, uint64_t length, ParseMode mode, Document& doc) {
  // The parser appends to the tables, so entries of an earlier parse must go first. This also
  // leaves an empty Document when the next check fails.
  doc = Document{};
  if (data == nullptr || length < kMinBufferLength) return false;
  return Parser(data, length, mode, doc).parseFile();
}

uint32_t itemTypeOf(const Document& doc, uint32_t itemId) {
  for (const auto& item : doc.items)
    if (item.itemId == itemId) return item.itemType;
  return 0;
}

std::vector<uint32_t> propertyIndicesOf(const Document& doc, uint32_t itemId) {
  std::vector<uint32_t> slots;
  // One mark per slot keeps the first mention and drops repeats. The range check below also covers
  // a Document that did not come from a successful parse, where a slot could lie past the table.
  std::vector<bool> taken(doc.properties.size(), false);
  for (const auto& a : doc.associations) {
    if (a.itemId != itemId || a.propertyIndex == 0 || a.propertyIndex >= doc.properties.size()) continue;
    if (taken[a.propertyIndex]) continue;
    taken[a.propertyIndex] = true;
    slots.push_back(a.propertyIndex);
  }
  return slots;
}

PropertyLookup findSingleProperty(const Document& doc, ByteSpan span, uint32_t itemId, uint32_t type) {
  PropertyLookup found;
  for (uint32_t slot : propertyIndicesOf(doc, itemId)) {
    const Property& p = doc.properties[slot];
    if (p.type != type) continue;
    // The slots are distinct, so one property listed twice for the item still counts once, while
    // two different slots of the same type are an error. Other types are skipped before this, so
    // their bad ranges do not matter here.
    if (found.status == PropertyLookup::Status::present || p.length == 0 || !fitsIn(span.length, p.offset, p.length))
      return {PropertyLookup::Status::error, nullptr, 0};
    found = {PropertyLookup::Status::present, span.data + p.offset, p.length};
  }
  return found;
}

ReferenceLookup findSingleReference(const Document& doc, uint32_t type, uint32_t fromItemId) {
  ReferenceLookup found;
  for (const auto& ref : doc.references) {
    if (ref.type != type || ref.fromItemId != fromItemId) continue;
    if (found.reference != nullptr) return {ReferenceLookup::Status::duplicate, nullptr};
    // Points into the Document's own vector, so the result holds only while that Document lives
    // and its references are unchanged.
    found = {ReferenceLookup::Status::single, &ref};
  }
  return found;
}

}  // namespace z8::hif
