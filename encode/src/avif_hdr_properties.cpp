/*
 * Splices extra property boxes into a finished AVIF file held in memory. The work goes in two
 * phases: first the boxes are located and checked against the untouched file, then a copy is
 * edited and replaces the original only when every step has succeeded. Because the insertions lie
 * inside the meta box, three things must stay in agreement: the sizes of the enclosing boxes, the
 * association entry of the primary item, and the file offsets of the data that follows. Positions
 * are plain byte offsets found before any insertion, so the order of the edits matters.
 */
#include "avif_hdr_properties.h"

#include <algorithm>

#include "z8/bytes.h"

namespace z8::encode {
namespace {

// `at` is the offset of the box's header from the start of the file, and `size` includes that
// header, so at + size is where the next box begins.
struct Box {
  size_t at = 0, size = 0;
};

// The first box of `type` among those that tile [from, to); none where a size breaks the tiling
// (a 64-bit size, a box to the end of the file) before it is found.
std::optional<Box> findBox(const std::vector<uint8_t>& f, size_t from, size_t to, uint32_t type) {
  // Testing at < to first keeps the unsigned subtraction from wrapping; fewer than 8 bytes left
  // cannot hold a header and end the search.
  for (size_t at = from; at < to && to - at >= 8;) {
    const uint32_t size = loadBe32(&f[at]);
    if (size < 8 || size > to - at) return std::nullopt;
    if (loadBe32(&f[at + 4]) == type) return Box{at, size};
    at += size;
  }
  return std::nullopt;
}

// Counts the boxes that tile [from, to), whatever their type, since a property's index is its
// place in the container. A size that breaks the tiling gives none rather than a partial count,
// which would yield wrong indices.
std::optional<size_t> countBoxes(const std::vector<uint8_t>& f, size_t from, size_t to) {
  size_t count = 0;
  for (size_t at = from; at < to && to - at >= 8; ++count) {
    const uint32_t size = loadBe32(&f[at]);
    if (size < 8 || size > to - at) return std::nullopt;
    at += size;
  }
  return count;
}

// Adds `by` to the 32-bit size at offset `box`. The sum is made in 64 bits so that one too large
// for the field is refused instead of wrapping.
bool grow(std::vector<uint8_t>& f, size_t box, size_t by) {
  const uint64_t size = uint64_t(loadBe32(&f[box])) + by;
  if (size > UINT32_MAX) return false;
  storeBe32(&f[box], uint32_t(size));
  return true;
}

// Adds `delta` to an unsigned big-endian field of `width` bytes (4 or 8).
bool addTo(uint8_t* field, unsigned width, uint64_t delta) {
  const uint64_t v = loadBe(field, width);
  // Compares against the limit minus delta, because v + delta could itself wrap in 64 bits.
  if (width == 4 ? v > UINT32_MAX - delta : v > UINT64_MAX - delta) return false;
  for (unsigned i = 0; i < width; ++i) field[i] = uint8_t((v + delta) >> (8 * (width - 1 - i)));
  return true;
}

// Moves every construction-method-0 location at or past `from` by `delta`: through the base offset
// where the box has one, else through each extent's offset.
bool moveLocations(std::vector<uint8_t>& f, const Box& iloc, uint64_t from, uint64_t delta) {
  ByteCursor c(f.data(), iloc.at + 8, iloc.at + iloc.size);
  const uint8_t version = c.u8();
  c.skip(3);
  const uint8_t sizes = c.u8(), moreSizes = c.u8();
  const unsigned offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = moreSizes >> 4;
  // Version 0 has no index size: those four bits are reserved there and must not be taken for a
  // width.
  const unsigned indexSize = version >= 1 ? moreSizes & 15 : 0;
  if (version > 2 || (baseSize != 0 && baseSize != 4 && baseSize != 8) || (offsetSize != 4 && offsetSize != 8))
    return false;
  const uint32_t items = version < 2 ? c.u16() : c.u32();
  for (uint32_t i = 0; i < items && c.ok(); ++i) {
    c.skip(version < 2 ? 2 : 4);  // item_ID
    const unsigned method = version >= 1 ? c.u16() & 15 : 0;
    c.skip(2);  // data_reference_index
    const size_t baseAt = size_t(c.position());
    const uint64_t base = c.be(baseSize);
    const uint16_t extents = c.u16();
    bool movedBase = false;
    for (uint16_t e = 0; e < extents && c.ok(); ++e) {
      c.skip(indexSize);
      const size_t offsetAt = size_t(c.position());
      const uint64_t offset = c.be(offsetSize);
      c.skip(lengthSize);
      // Other construction methods do not count from the start of the file, so inserted bytes
      // leave them as they are.
      if (!c.ok() || method != 0 || base + offset < from) continue;
      if (baseSize == 0) {
        if (!addTo(&f[offsetAt], offsetSize, delta)) return false;
      } else if (!movedBase) {
        if (!addTo(&f[baseAt], baseSize, delta)) return false;
        // The extents of an item share one base, so it is moved once; a second addition would
        // shift them all by twice delta.
        movedBase = true;
      }
    }
  }
  return c.ok();
}

// Builds the boxes in the order clli, mdcv. The caller numbers them consecutively and relies on
// one box for each value given.
std::vector<uint8_t> propertyBoxes(const std::optional<colour::ContentLightLevel>& light,
                                   const std::optional<hif::MasteringDisplay>& display) {
  std::vector<uint8_t> p;
  auto put16 = [&](uint32_t v) { p.push_back(uint8_t(v >> 8)), p.push_back(uint8_t(v)); };
  // The levels in whole cd/m², where the PNG's chunk has units of 0.0001.
  auto candelas = [](uint32_t v) { return std::min<uint32_t>((v + 5000) / 10000, 65535); };
  if (light) {
    appendBe32(p, 12), appendBe32(p, fourcc("clli"));
    put16(candelas(light->maxContentLight)), put16(candelas(light->maxFrameAverage));
  }
  if (display) {
    // 32 bytes are 8 of header, 16 for three primaries and the white point, and 8 for the two
    // luminances, which keep their units.
    appendBe32(p, 32), appendBe32(p, fourcc("mdcv"));
    for (const hif::MasteringDisplay::Chromaticity& c : display->primaries) put16(c.x), put16(c.y);
    put16(display->whitePoint.x), put16(display->whitePoint.y);
    appendBe32(p, display->maxLuminance), appendBe32(p, display->minLuminance);
  }
  return p;
}

}  // namespace

bool addHdrProperties(std::vector<uint8_t>& file, const std::optional<colour::ContentLightLevel>& lightLevel,
                      const std::optional<hif::MasteringDisplay>& masteringDisplay) {
  const std::vector<uint8_t> properties = propertyBoxes(lightLevel, masteringDisplay);
  if (properties.empty()) return true;
  const size_t added = size_t(lightLevel.has_value()) + size_t(masteringDisplay.has_value());
  std::optional<Box> meta = findBox(file, 0, file.size(), fourcc("meta"));
  if (!meta || meta->size < 12) return false;
  // The meta box has 4 bytes of version and flags after its 8-byte header, so its children start
  // at 12.
  const size_t children = meta->at + 12, metaEnd = meta->at + meta->size;
  std::optional<Box> pitm = findBox(file, children, metaEnd, fourcc("pitm"));
  std::optional<Box> iloc = findBox(file, children, metaEnd, fourcc("iloc"));
  std::optional<Box> iprp = findBox(file, children, metaEnd, fourcc("iprp"));
  if (!pitm || pitm->size < 14 || !iloc || !iprp) return false;
  const uint32_t primary = file[pitm->at + 8] == 0 ? loadBe16(&file[pitm->at + 12])
                                                   : (pitm->size >= 16 ? loadBe32(&file[pitm->at + 12]) : 0);
  std::optional<Box> ipco = findBox(file, iprp->at + 8, iprp->at + iprp->size, fourcc("ipco"));
  std::optional<Box> ipma = findBox(file, iprp->at + 8, iprp->at + iprp->size, fourcc("ipma"));
  // With ipco before ipma, inserting into ipco shifts ipma by a known amount, which the size
  // updates below count on.
  if (!ipco || !ipma || ipco->at > ipma->at || ipma->size < 16) return false;
  // The new properties' indices follow the boxes already there (indices count from 1).
  const std::optional<size_t> present = countBoxes(file, ipco->at + 8, ipco->at + ipco->size);
  if (!present) return false;
  const size_t first = *present + 1;

  // The primary's entry in the associations.
  ByteCursor c(file.data(), ipma->at + 8, ipma->at + ipma->size);
  const uint8_t version = c.u8();
  const bool wide = (c.u24() & 1) != 0;
  const uint32_t entries = c.u32();
  // Zero stands for not found, which no real position can be, as the count byte lies inside ipma.
  size_t countAt = 0, associationsEnd = 0;
  for (uint32_t e = 0; e < entries && c.ok() && countAt == 0; ++e) {
    const uint32_t item = version < 1 ? c.u16() : c.u32();
    const size_t at = size_t(c.position());
    const uint8_t count = c.u8();
    c.skip(uint64_t(count) * (wide ? 2 : 1));
    if (c.ok() && item == primary) countAt = at, associationsEnd = size_t(c.position());
  }
  // The count is one byte, and an index has 7 bits, or 15 when wide, because the top bit marks a
  // property as essential.
  if (countAt == 0 || file[countAt] + added > 255 || first + added - 1 > (wide ? 0x7FFFu : 0x7Fu)) return false;
  std::vector<uint8_t> associations;
  for (size_t i = 0; i < added; ++i) {
    const size_t index = first + i;  // not essential: a reader may ignore them
    if (wide) associations.push_back(uint8_t(index >> 8));
    associations.push_back(uint8_t(index));
  }

  // With both properties and narrow indices this is 12 + 32 + 2 = 46 bytes. If ipco held 4 boxes,
  // the new indices are 5 and 6.
  const size_t delta = properties.size() + associations.size();
  std::vector<uint8_t> edited = file;
  // Must come before the insertions, since iloc's own position was taken from the unedited layout
  // and may lie behind them.
  if (!moveLocations(edited, *iloc, metaEnd, delta)) return false;
  // From the back, so that each place is still where it was found.
  edited[countAt] = uint8_t(edited[countAt] + added);
  edited.insert(edited.begin() + long(associationsEnd), associations.begin(), associations.end());
  edited.insert(edited.begin() + long(ipco->at + ipco->size), properties.begin(), properties.end());
  // ipma now starts later by the inserted properties, while ipco, iprp and meta begin before both
  // insertions and keep their offsets. In the 46-byte case ipma grows by 2, ipco by 44, and iprp
  // and meta, which enclose both, by 46.
  if (!grow(edited, ipma->at + properties.size(), associations.size()) || !grow(edited, ipco->at, properties.size()) ||
      !grow(edited, iprp->at, delta) || !grow(edited, meta->at, delta))
    return false;
  file = std::move(edited);
  return true;
}

}  // namespace z8::encode
