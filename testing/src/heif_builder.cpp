/*
 * Serialises boxes from the inside out: a function writes its content with a ByteWriter, and box()
 * puts the size and type in front, so nested calls give nested boxes. Numbers are big-endian and
 * cut to their field width without an error. HeifFile::build runs buildMeta twice, because the
 * item locations inside meta are absolute file offsets that depend on the size of meta itself.
 * Files saved with writeFile are also passed to dumpFixture.
 */
#include "z8/testing/heif_builder.h"

#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "z8/testing/fixture_dump.h"

namespace z8::testing {

// Keeps the low `width` bytes, highest first: be(0x12345, 2) writes 23 45. A width of 0 writes
// nothing, which is how iloc leaves out fields whose declared size is 0.
ByteWriter& ByteWriter::be(uint64_t v, unsigned width) {
  // Widths past 8 bytes (malformed fields) are zero-extended.
  for (unsigned i = width; i-- > 0;) bytes_.push_back(i >= 8 ? 0 : uint8_t(v >> (8 * i)));
  return *this;
}

// A code of another length would shift every field after it, so it throws here instead.
ByteWriter& ByteWriter::code(std::string_view fourChars) {
  if (fourChars.size() != 4) throw std::invalid_argument("four-character code");
  for (char c : fourChars) bytes_.push_back(uint8_t(c));
  return *this;
}

ByteWriter& ByteWriter::raw(const Bytes& b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}

ByteWriter& ByteWriter::text(std::string_view s, bool terminate) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  if (terminate) bytes_.push_back(0);
  return *this;
}

Bytes concat(std::initializer_list<Bytes> parts) { return concat(std::vector<Bytes>(parts)); }

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes repeatByte(uint8_t value, size_t count) { return Bytes(count, value); }

// The size counts the 8-byte header too: 4 bytes of content give a size of 12.
Bytes box(std::string_view type, const Bytes& content) {
  return ByteWriter().u32(8 + content.size()).code(type).raw(content).bytes();
}

// The header takes 16 bytes: the marker size 1, the type, then the real size in 64 bits.
Bytes largeBox(std::string_view type, const Bytes& content) {
  return ByteWriter().u32(1).code(type).u64(16 + content.size()).raw(content).bytes();
}

// Anything placed after this box in the same range is read as part of its content.
Bytes openBox(std::string_view type, const Bytes& content) {
  return ByteWriter().u32(0).code(type).raw(content).bytes();
}

// Version and flags are the first 4 bytes of the content, so a full box with nothing else in it is
// 12 bytes long.
Bytes fullBox(std::string_view type, uint8_t version, uint32_t flags, const Bytes& content) {
  return box(type, ByteWriter().u8(version).u24(flags).raw(content).bytes());
}

// `size` is written as given and must already include the header; the short form keeps its low 32
// bits.
Bytes boxHeader(std::string_view type, uint64_t size, bool large) {
  if (large) return ByteWriter().u32(1).code(type).u64(size).bytes();
  return ByteWriter().u32(size).code(type).bytes();
}

Bytes ftyp(std::string_view major, std::vector<std::string> compatible) {
  ByteWriter w;
  w.code(major).u32(0);
  for (const auto& c : compatible) w.code(c);
  return box("ftyp", w.bytes());
}

Bytes mdat(const Bytes& content) { return box("mdat", content); }
Bytes freeBox(size_t contentSize) { return box("free", Bytes(contentSize, 0)); }

Bytes meta(const std::vector<Bytes>& children) { return fullBox("meta", 0, 0, concat(children)); }

Bytes hdlr(std::string_view handler) {
  return fullBox("hdlr", 0, 0, ByteWriter().u32(0).code(handler).u32(0).u32(0).u32(0).text("").bytes());
}

// Version 0 has a 16-bit id field, so an id above 65535 needs version 1.
Bytes pitm(uint32_t itemId, uint8_t version) {
  ByteWriter w;
  if (version == 0)
    w.u16(itemId);
  else
    w.u32(itemId);
  return fullBox("pitm", version, 0, w.bytes());
}

Bytes infe(uint32_t itemId, std::string_view itemType, uint8_t version, bool hidden, std::string_view contentType) {
  ByteWriter w;
  // Version 3 alone has a 32-bit id. Versions below 2 have no type field, so `itemType` is ignored
  // for them.
  if (version == 3)
    w.u32(itemId);
  else
    w.u16(itemId);
  w.u16(0);  // protection index
  if (version >= 2) w.code(itemType);
  w.text("");  // item name
  if (!contentType.empty()) w.text(contentType);
  return fullBox("infe", version, hidden ? 1 : 0, w.bytes());
}

Bytes iinf(const std::vector<Bytes>& entries, uint8_t version, std::optional<uint32_t> declaredCount) {
  // A declared count replaces the real one without changing the entries, so the two can disagree.
  uint32_t count = declaredCount.value_or(uint32_t(entries.size()));
  ByteWriter w;
  if (version == 0)
    w.u16(count);
  else
    w.u32(count);
  w.raw(concat(entries));
  return fullBox("iinf", version, 0, w.bytes());
}

Bytes idat(const Bytes& content) { return box("idat", content); }

Bytes iloc(const IlocLayout& layout, const std::vector<IlocItem>& items, const Bytes& trailing) {
  ByteWriter w;
  // Two sizes share a byte, the offset size in the high half: 4 and 4 give 0x44.
  w.u8(uint8_t(layout.offsetSize << 4 | layout.lengthSize));
  w.u8(uint8_t(layout.baseOffsetSize << 4 | (layout.version == 0 ? 0 : layout.indexSize)));
  if (layout.version < 2)
    w.u16(items.size());
  else
    w.u32(items.size());
  for (const auto& item : items) {
    if (layout.version < 2)
      w.u16(item.itemId);
    else
      w.u32(item.itemId);
    if (layout.version >= 1) w.u16(item.constructionMethod);
    w.u16(item.dataReferenceIndex);
    // With the default base offset size of 0 nothing is written here, and a nonzero baseOffset is
    // lost.
    w.be(item.baseOffset, layout.baseOffsetSize);
    w.u16(item.extents.size());
    for (const auto& e : item.extents) {
      // Version 0 has no index field, matching the zero index size in its header byte.
      if (layout.version >= 1) w.be(e.index, layout.indexSize);
      w.be(e.offset, layout.offsetSize);
      w.be(e.length, layout.lengthSize);
    }
  }
  w.raw(trailing);
  return fullBox("iloc", layout.version, 0, w.bytes());
}

Bytes iref(const std::vector<Reference>& references, uint8_t version) {
  Bytes children;
  for (const auto& r : references) {
    ByteWriter w;
    // The version sets the width of the source and target ids alike. In version 0 a reference to
    // two items has 2 + 2 + 4 = 8 bytes of content, so a 16-byte box.
    w.be(r.fromItemId, version == 0 ? 2 : 4).u16(r.toItemIds.size());
    for (uint32_t id : r.toItemIds) w.be(id, version == 0 ? 2 : 4);
    Bytes child = box(r.type, w.bytes());
    children.insert(children.end(), child.begin(), child.end());
  }
  return fullBox("iref", version, 0, children);
}

Bytes ipco(const std::vector<Bytes>& properties) { return box("ipco", concat(properties)); }

Bytes ipma(const std::vector<IpmaEntry>& entries, uint8_t version, bool wideSlots, const Bytes& trailing) {
  ByteWriter w;
  w.u32(entries.size());
  for (const auto& e : entries) {
    if (version == 0)
      w.u16(e.itemId);
    else
      w.u32(e.itemId);
    // The count is one byte, so an item can have at most 255 associations.
    w.u8(e.associations.size());
    for (const auto& a : e.associations) {
      // The top bit marks the property essential and the rest is the slot: essential slot 3 is
      // 0x83, or 0x8003 when wide. A narrow slot of 200 would be cut to 72, hence the wide form,
      // which flag 1 of the box announces.
      if (wideSlots)
        w.u16((a.essential ? 0x8000u : 0u) | (a.slot & 0x7FFFu));
      else
        w.u8((a.essential ? 0x80u : 0u) | (a.slot & 0x7Fu));
    }
  }
  w.raw(trailing);
  return fullBox("ipma", version, wideSlots ? 1 : 0, w.bytes());
}

Bytes iprp(const std::vector<Bytes>& children) { return box("iprp", concat(children)); }

Bytes hvcCContent(const HvccFields& fields) {
  // An empty list that was set explicitly stays empty; the placeholders stand in only when
  // `arrays` is unset. The first byte of each unit is its NAL type shifted left by one, so 32
  // gives 0x40.
  std::vector<HvccArray> arrays = fields.arrays.value_or(std::vector<HvccArray>{
      {32, {Bytes{0x40, 0x01, 0x0C, 0x01}}},
      {33, {Bytes{0x42, 0x01, 0x01, 0x02}}},
      {34, {Bytes{0x44, 0x01, 0xC0, 0xF7}}},
  });
  ByteWriter w;
  w.u8(1);                         // configuration version
  w.u8(fields.profileIdc & 0x1F);  // profile space 0, main tier
  w.u32(0x20000000);               // compatibility flags
  w.u32(0).u16(0);                 // constraint flags
  w.u8(fields.levelIdc);
  w.u16(0xF000);  // min spatial segmentation
  w.u8(0xFC);     // parallelism type
  // The unused high bits are ones: chroma format 1 gives 0xFD.
  w.u8(0xFC | (fields.chromaFormatIdc & 3));
  // Depths are stored as the excess over 8 in three bits, so 10 becomes 2 and the byte 0xFA.
  // Depths outside 8 to 15 wrap.
  w.u8(0xF8 | ((fields.bitDepthLuma - 8) & 7));
  w.u8(0xF8 | ((fields.bitDepthChroma - 8) & 7));
  w.u16(0);  // average frame rate
  // The low two bits hold the length size minus one, so 4 gives 0x0F. This must match the
  // `lengthSize` used for the item's payload.
  w.u8(0x0C | ((fields.nalLengthSize - 1) & 3));
  w.u8(arrays.size());
  for (const auto& a : arrays) {
    // The top bit says the array is complete; the NAL type fills the low six bits, so 33 gives
    // 0xA1.
    w.u8(0x80 | (a.nalType & 0x3F));
    w.u16(a.units.size());
    for (const auto& u : a.units) w.u16(u.size()).raw(u);
  }
  return w.bytes();
}

Bytes hvcC(const HvccFields& fields) { return box("hvcC", hvcCContent(fields)); }

Bytes ispe(uint32_t width, uint32_t height) {
  return fullBox("ispe", 0, 0, ByteWriter().u32(width).u32(height).bytes());
}

Bytes colrNclx(uint16_t primaries, uint16_t transfer, uint16_t matrix, bool fullRange) {
  return box("colr",
             ByteWriter().code("nclx").u16(primaries).u16(transfer).u16(matrix).u8(fullRange ? 0x80 : 0).bytes());
}

Bytes colrIcc(std::string_view colourType, const Bytes& profile) {
  return box("colr", ByteWriter().code(colourType).raw(profile).bytes());
}

Bytes irot(uint8_t angle) { return box("irot", Bytes{angle}); }
Bytes imir(uint8_t axis) { return box("imir", Bytes{axis}); }

Bytes clap() {
  ByteWriter w;
  // Four numerator and denominator pairs: width, height, horizontal offset, vertical offset.
  for (uint32_t v : {64u, 1u, 64u, 1u, 0u, 1u, 0u, 1u}) w.u32(v);
  return box("clap", w.bytes());
}

Bytes clap(const ClapFields& f) {
  ByteWriter w;
  w.u32(f.widthN).u32(f.widthD).u32(f.heightN).u32(f.heightD);
  // Negative offsets are stored in two's complement, so -1 is written as FF FF FF FF.
  w.u32(uint32_t(f.horizOffN)).u32(f.horizOffD).u32(uint32_t(f.vertOffN)).u32(f.vertOffD);
  return box("clap", w.bytes());
}

Bytes av1CContent(const Av1cFields& f) {
  ByteWriter w;
  w.u8(0x81);  // marker and version 1
  w.u8(uint8_t(f.seqProfile << 5 | (f.seqLevelIdx0 & 0x1F)));
  // The default 4:2:0 8-bit settings give 0x0C; setting highBitdepth makes it 0x4C.
  w.u8(uint8_t((f.highBitdepth ? 0x40 : 0) | (f.twelveBit ? 0x20 : 0) | (f.monochrome ? 0x10 : 0) |
               (f.subsamplingX ? 0x08 : 0) | (f.subsamplingY ? 0x04 : 0) | (f.chromaSamplePosition & 3)));
  w.u8(0);  // no initial presentation delay
  w.raw(f.configObus);
  return w.bytes();
}

Bytes av1C(const Av1cFields& fields) { return box("av1C", av1CContent(fields)); }

Bytes auxC(std::string_view urn) { return fullBox("auxC", 0, 0, ByteWriter().text(urn).bytes()); }

Bytes pixi(std::vector<uint8_t> depths) {
  ByteWriter w;
  w.u8(depths.size());
  for (uint8_t d : depths) w.u8(d);
  return fullBox("pixi", 0, 0, w.bytes());
}

Bytes mdcv(const std::vector<uint16_t>& chromaticities, uint32_t maxLuminance, uint32_t minLuminance) {
  ByteWriter w;
  // The number of values is not checked; the eight that describe three primaries and a white point
  // make 24 bytes of content with the luminances.
  for (uint16_t v : chromaticities) w.u16(v);
  return box("mdcv", w.u32(maxLuminance).u32(minLuminance).bytes());
}

Bytes userProperty(std::string_view type, const Bytes& content) { return box(type, content); }

Bytes lengthPrefixed(const std::vector<Bytes>& units, unsigned lengthSize) {
  ByteWriter w;
  // The length excludes its own prefix. A unit too long for the field has its length cut: 300
  // bytes behind a 1-byte length reads as 44.
  for (const auto& u : units) w.be(u.size(), lengthSize).raw(u);
  return w.bytes();
}

Bytes gridDescriptor(uint32_t rows, uint32_t columns, uint32_t width, uint32_t height, bool wide) {
  ByteWriter w;
  // Rows and columns are stored minus one, so 2 by 3 is written as 1, 2. A count of 0 wraps to
  // 255, which reads as 256.
  w.u8(0).u8(wide ? 1 : 0).u8(rows - 1).u8(columns - 1);
  if (wide)
    w.u32(width).u32(height);
  else
    w.u16(width).u16(height);
  return w.bytes();
}

Bytes overlayDescriptor(const std::vector<uint16_t>& fill, uint32_t width, uint32_t height,
                        const std::vector<OverlayPlacement>& offsets, bool wide) {
  ByteWriter w;
  w.u8(0).u8(wide ? 1 : 0);
  for (uint16_t channel : fill) w.u16(channel);
  const unsigned size = wide ? 4 : 2;
  w.be(width, size).be(height, size);
  // Taking the low bytes of the two's complement value keeps the sign at either width: -2 is FFFE
  // or FFFFFFFE. No count is stored, so the offsets must match the overlay's inputs in number and
  // order.
  for (const auto& o : offsets) w.be(uint32_t(o.x), size).be(uint32_t(o.y), size);
  return w.bytes();
}

namespace {

// Everything of the meta box, with mdat payloads placed from `mdatContentStart`.
Bytes buildMeta(const HeifFile& f, uint64_t mdatContentStart, Bytes& mdatContent) {
  // build() passes the same buffer to both passes; without this the second would store the
  // payloads twice.
  mdatContent.clear();
  Bytes idatContent;
  std::vector<Bytes> infes;
  std::vector<IlocItem> locations;
  // Shared properties come first so that their slots are known beforehand, whatever the items add
  // after them.
  std::vector<Bytes> properties = f.sharedProperties;
  std::vector<IpmaEntry> entries;

  // A grid's tiles are hidden, as real files have them, so that readers list the grid alone.
  std::set<uint32_t> gridIds, tileIds;
  // Grids are gathered before the references are read, so items may be listed in any order.
  for (const auto& item : f.items)
    if (item.type == "grid") gridIds.insert(item.id);
  // Inputs of other derived items, such as overlays, stay visible.
  for (const auto& ref : f.references)
    if (ref.type == "dimg" && gridIds.count(ref.fromItemId)) tileIds.insert(ref.toItemIds.begin(), ref.toItemIds.end());

  for (const auto& item : f.items) {
    if (!item.noInfo)
      infes.push_back(infe(item.id, item.type, f.infeVersion, tileIds.count(item.id) > 0, item.contentType));

    Bytes& store = item.inIdat ? idatContent : mdatContent;
    // Taken before the payload is appended, so it is where the payload starts. With mdat content
    // at 500 and 20 bytes already stored, base is 520; in idat it would count from the start of
    // the idat content alone.
    uint64_t base = store.size() + (item.inIdat ? 0 : mdatContentStart);
    store.insert(store.end(), item.payload.begin(), item.payload.end());
    // An item with neither payload nor extents gets no location entry at all.
    if (!item.noLocation && (!item.payload.empty() || !item.extents.empty())) {
      IlocItem loc;
      loc.itemId = item.id;
      loc.constructionMethod = item.inIdat ? 1 : 0;
      std::vector<IlocExtent> extents = item.extents;
      if (extents.empty()) extents.push_back({0, item.payload.size(), 0});
      // Custom extents are moved too, which is why they are given relative to the payload. Their
      // lengths are not checked against it.
      for (auto& e : extents) e.offset += base;
      loc.extents = extents;
      locations.push_back(loc);
    }

    if (!item.properties.empty() || !item.sharedAssociations.empty()) {
      IpmaEntry entry{item.id, item.sharedAssociations};
      for (const auto& p : item.properties) {
        properties.push_back(p.box);
        // Slots count from 1, so the size after the push is the new slot: behind two shared
        // properties the first own one gets slot 3. Equal boxes are not merged.
        entry.associations.push_back({uint16_t(properties.size()), p.essential});
      }
      entries.push_back(entry);
    }
  }

  std::vector<Bytes> children = {hdlr(), pitm(f.primary, f.pitmVersion), iinf(infes, f.iinfVersion),
                                 iloc(f.ilocLayout, locations)};
  if (!f.references.empty()) children.push_back(iref(f.references, f.irefVersion));
  // Slots above 127 do not fit a 1-byte association.
  bool wide = f.ipmaWideSlots || properties.size() > 127;
  children.push_back(iprp({ipco(properties), ipma(entries, f.ipmaVersion, wide)}));
  if (!idatContent.empty()) children.push_back(idat(idatContent));
  for (const auto& extra : f.extraMetaChildren) children.push_back(extra);
  return meta(children);
}

}  // namespace

Bytes HeifFile::build() const {
  Bytes head = concat({ftyp(), concat(leadingBoxes)});
  Bytes mdatContent;
  // Must match the mdat form chosen below, or every mdat offset would be out by 8 bytes.
  uint64_t mdatHeader = largeMdat ? 16 : 8;
  // Field widths are fixed, so the meta box's size does not depend on the offsets in it.
  Bytes metaBox = buildMeta(*this, 0, mdatContent);
  // The first pass serves to measure meta. With a 24-byte head, a 400-byte meta and a short mdat
  // header, the payloads start at 432.
  metaBox = buildMeta(*this, head.size() + metaBox.size() + mdatHeader, mdatContent);
  Bytes mdatBox = largeMdat ? largeBox("mdat", mdatContent) : mdat(mdatContent);
  return concat({head, metaBox, mdatBox, concat(trailingBoxes), trailingBytes});
}

Item hevcItem(uint32_t id, uint32_t width, uint32_t height, std::vector<PropertyRef> extra, const HvccFields& config) {
  Item item;
  item.id = id;
  item.type = "hvc1";
  // hvcC takes the item's first own slot and ispe the second, both not essential; extras follow in
  // the given order.
  item.properties = {{hvcC(config)}, {ispe(width, height)}};
  for (auto& p : extra) item.properties.push_back(std::move(p));
  // The id is the fill byte, so the payloads of different items can be told apart, up to ids equal
  // modulo 256.
  item.payload = fakeSlicePayload(16, uint8_t(id));
  return item;
}

// Adds no ispe of its own and links no tiles: the caller passes the properties and adds a dimg
// reference to HeifFile::references. The narrow descriptor limits width and height to 65535.
Item gridItem(uint32_t id, uint32_t rows, uint32_t columns, uint32_t width, uint32_t height,
              std::vector<PropertyRef> properties) {
  Item item;
  item.id = id;
  item.type = "grid";
  item.properties = std::move(properties);
  item.payload = gridDescriptor(rows, columns, width, height);
  return item;
}

Item av1Item(uint32_t id, uint32_t width, uint32_t height, std::vector<PropertyRef> extra, const Av1cFields& config) {
  Item item;
  item.id = id;
  item.type = "av01";
  item.properties = {{av1C(config)}, {ispe(width, height)}};
  for (auto& p : extra) item.properties.push_back(std::move(p));
  // AV1 units carry their own sizes, here 0 and 2, so there is no length prefix as for HEVC.
  item.payload = Bytes{0x12, 0x00, 0x32, 0x02, uint8_t(id), 0x00};  // a temporal delimiter, a frame OBU
  return item;
}

Item overlayItem(uint32_t id, const Bytes& descriptor, std::vector<PropertyRef> properties) {
  Item item;
  item.id = id;
  item.type = "iovl";
  item.properties = std::move(properties);
  item.payload = descriptor;
  return item;
}

// `size` must be at least 2, since the NAL header overwrites the first two bytes. The default of
// 16 returns 20 bytes with the length prefix.
Bytes fakeSlicePayload(size_t size, uint8_t fill) {
  Bytes unit(size, fill);
  unit[0] = 0x26;  // IDR_W_RADL NAL header
  unit[1] = 0x01;
  return lengthPrefixed({unit});
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  // Does nothing unless Z8_FIXTURE_DUMP_DIR is set; a stream failure seen above throws before a
  // copy is made.
  dumpFixture(bytes.data(), bytes.size());
}

}  // namespace z8::testing
