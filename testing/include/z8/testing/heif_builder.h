// Builds HEIF files box by box for tests, so a test reads as a description of its file.
//
// Low level: one function per box, each returning the box's bytes; compose them freely,
// including malformed variants. High level: `HeifFile` lays out ftyp, meta and mdat for a
// set of items and fills in the item locations.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z8::testing {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  ByteWriter& u8(uint64_t v) { return be(v, 1); }
  ByteWriter& u16(uint64_t v) { return be(v, 2); }
  ByteWriter& u24(uint64_t v) { return be(v, 3); }
  ByteWriter& u32(uint64_t v) { return be(v, 4); }
  ByteWriter& u64(uint64_t v) { return be(v, 8); }
  ByteWriter& be(uint64_t v, unsigned width);
  ByteWriter& code(std::string_view fourChars);
  ByteWriter& raw(const Bytes& b);
  ByteWriter& text(std::string_view s, bool terminate = true);
  Bytes bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

Bytes concat(std::initializer_list<Bytes> parts);
Bytes concat(const std::vector<Bytes>& parts);
Bytes repeatByte(uint8_t value, size_t count);

// Box forms.
Bytes box(std::string_view type, const Bytes& content);       // 32-bit size
Bytes largeBox(std::string_view type, const Bytes& content);  // size 1, then a 64-bit size
Bytes openBox(std::string_view type, const Bytes& content);   // size 0: to the end of the range
Bytes fullBox(std::string_view type, uint8_t version, uint32_t flags, const Bytes& content);
// A box header claiming `size` bytes in all, with no content behind it (for oversize claims).
Bytes boxHeader(std::string_view type, uint64_t size, bool large = false);

// File-level boxes.
Bytes ftyp(std::string_view major = "heic", std::vector<std::string> compatible = {"mif1", "heic"});
Bytes mdat(const Bytes& content);
Bytes freeBox(size_t contentSize);

// Children of meta.
Bytes meta(const std::vector<Bytes>& children);
Bytes hdlr(std::string_view handler = "pict");
Bytes pitm(uint32_t itemId, uint8_t version = 0);
// `hidden` sets flag 1, which real files give a grid's tiles (HeifFile does so itself).
// A `mime` item's `contentType` follows the item name (nothing is written when it is empty).
Bytes infe(uint32_t itemId, std::string_view itemType, uint8_t version = 2, bool hidden = false,
           std::string_view contentType = {});
Bytes iinf(const std::vector<Bytes>& entries, uint8_t version = 0, std::optional<uint32_t> declaredCount = {});
Bytes idat(const Bytes& content);

struct IlocExtent {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t index = 0;
};
struct IlocItem {
  uint32_t itemId = 0;
  uint16_t constructionMethod = 0;
  uint16_t dataReferenceIndex = 0;
  uint64_t baseOffset = 0;
  std::vector<IlocExtent> extents;
};
struct IlocLayout {
  uint8_t version = 1;
  uint8_t offsetSize = 4;
  uint8_t lengthSize = 4;
  uint8_t baseOffsetSize = 0;
  uint8_t indexSize = 0;  // written for versions 1 and 2 only
};
Bytes iloc(const IlocLayout& layout, const std::vector<IlocItem>& items, const Bytes& trailing = {});

struct Reference {
  std::string type;
  uint32_t fromItemId = 0;
  std::vector<uint32_t> toItemIds;
};
Bytes iref(const std::vector<Reference>& references, uint8_t version = 0);

struct Association {
  uint16_t slot = 0;
  bool essential = false;
};
struct IpmaEntry {
  uint32_t itemId = 0;
  std::vector<Association> associations;
};
Bytes ipco(const std::vector<Bytes>& properties);
Bytes ipma(const std::vector<IpmaEntry>& entries, uint8_t version = 0, bool wideSlots = false,
           const Bytes& trailing = {});
Bytes iprp(const std::vector<Bytes>& children);

// Properties.
struct HvccArray {
  uint8_t nalType = 0;
  std::vector<Bytes> units;
};
struct HvccFields {
  uint8_t profileIdc = 2;
  uint8_t levelIdc = 93;
  uint8_t chromaFormatIdc = 1;
  uint8_t bitDepthLuma = 10;
  uint8_t bitDepthChroma = 10;
  uint8_t nalLengthSize = 4;
  // A placeholder VPS, SPS and PPS unless set.
  std::optional<std::vector<HvccArray>> arrays;
};
Bytes hvcC(const HvccFields& fields = {});
Bytes hvcCContent(const HvccFields& fields = {});  // the property's content alone
Bytes ispe(uint32_t width, uint32_t height);
Bytes colrNclx(uint16_t primaries, uint16_t transfer, uint16_t matrix, bool fullRange);
Bytes colrIcc(std::string_view colourType = "prof", const Bytes& profile = Bytes(16, 0xAB));
Bytes irot(uint8_t angle);
Bytes imir(uint8_t axis = 0);
Bytes clap();  // a 64 x 64 aperture at the centre
struct ClapFields {
  uint32_t widthN = 64, widthD = 1;
  uint32_t heightN = 64, heightD = 1;
  int32_t horizOffN = 0;
  uint32_t horizOffD = 1;
  int32_t vertOffN = 0;
  uint32_t vertOffD = 1;
};
Bytes clap(const ClapFields& fields);
Bytes auxC(std::string_view urn = "urn:mpeg:hevc:2015:auxid:1");
Bytes pixi(std::vector<uint8_t> depths);
// `mdcv`: three primaries and the white point as x, y in units of 0.00002, then the largest and
// smallest luminance in units of 0.0001 cd/m².
Bytes mdcv(const std::vector<uint16_t>& chromaticities, uint32_t maxLuminance, uint32_t minLuminance);
Bytes userProperty(std::string_view type = "udes", const Bytes& content = Bytes(4, 0));

// `av1C`: marker and version 1, then the fields; `configObus` follow the four fixed bytes.
struct Av1cFields {
  uint8_t seqProfile = 0;
  uint8_t seqLevelIdx0 = 8;
  bool highBitdepth = false;
  bool twelveBit = false;
  bool monochrome = false;
  bool subsamplingX = true;
  bool subsamplingY = true;
  uint8_t chromaSamplePosition = 0;
  Bytes configObus;
};
Bytes av1C(const Av1cFields& fields = {});
Bytes av1CContent(const Av1cFields& fields = {});

// Coded payload of an item: each unit behind a big-endian length of `lengthSize` bytes.
Bytes lengthPrefixed(const std::vector<Bytes>& units, unsigned lengthSize = 4);
// Grid descriptor: version 0; 16-bit sizes unless `wide`.
Bytes gridDescriptor(uint32_t rows, uint32_t columns, uint32_t width, uint32_t height, bool wide = false);
// Overlay descriptor (`iovl` payload): version 0, the canvas fill (R, G, B, A), the output size,
// then an x, y offset per input; 16-bit sizes and offsets unless `wide`.
struct OverlayPlacement {
  int32_t x = 0, y = 0;
};
Bytes overlayDescriptor(const std::vector<uint16_t>& fill, uint32_t width, uint32_t height,
                        const std::vector<OverlayPlacement>& offsets, bool wide = false);

// High-level layout of a whole file.
struct PropertyRef {
  Bytes box;
  bool essential = false;
};
struct Item {
  uint32_t id = 0;
  std::string type = "hvc1";
  std::vector<PropertyRef> properties;  // associated in this order, one slot each
  Bytes payload;                        // stored in mdat, or in idat when `inIdat`
  bool inIdat = false;
  // Extents overriding the single default one; offsets relative to this item's payload
  // start (mdat or idat). Empty: one extent covering the payload.
  std::vector<IlocExtent> extents;
  bool noLocation = false;  // leave the item out of iloc
  bool noInfo = false;      // leave the item out of iinf
  std::string contentType;  // `mime` items: the content type of their infe
  // Associations to HeifFile::sharedProperties (slot 1 is its first entry), made before
  // the item's own properties.
  std::vector<Association> sharedAssociations;
};

struct HeifFile {
  uint32_t primary = 1;
  std::vector<Item> items;
  std::vector<Reference> references;
  // Properties placed first in ipco, which several items can associate with one slot.
  std::vector<Bytes> sharedProperties;

  IlocLayout ilocLayout{};
  uint8_t pitmVersion = 0;
  uint8_t iinfVersion = 0;
  uint8_t infeVersion = 2;
  uint8_t irefVersion = 0;
  uint8_t ipmaVersion = 0;
  bool ipmaWideSlots = false;            // forced on when more than 127 slots are used
  bool largeMdat = false;                // mdat with a 64-bit size
  std::vector<Bytes> extraMetaChildren;  // appended to meta after iprp
  std::vector<Bytes> leadingBoxes;       // top-level boxes between ftyp and meta
  std::vector<Bytes> trailingBoxes;      // top-level boxes after mdat
  Bytes trailingBytes;                   // raw bytes at the very end

  Bytes build() const;
};

// Common single-image and grid files for HDR tests: hvc1 items with 10-bit Main 10 hvcC.
Item hevcItem(uint32_t id, uint32_t width, uint32_t height, std::vector<PropertyRef> extra = {},
              const HvccFields& config = {});
Item gridItem(uint32_t id, uint32_t rows, uint32_t columns, uint32_t width, uint32_t height,
              std::vector<PropertyRef> properties = {});
// An av01 item with an 8-bit 4:2:0 av1C unless `config` says otherwise, and a stand-in payload.
Item av1Item(uint32_t id, uint32_t width, uint32_t height, std::vector<PropertyRef> extra = {},
             const Av1cFields& config = {});
Item overlayItem(uint32_t id, const Bytes& descriptor, std::vector<PropertyRef> properties = {});
// A small stand-in for coded slice data: one length-prefixed unit.
Bytes fakeSlicePayload(size_t size = 16, uint8_t fill = 0x26);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace z8::testing
