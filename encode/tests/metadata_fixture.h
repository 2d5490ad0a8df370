// A camera's metadata for the tests, built field by field: an Exif TIFF structure (either byte
// order) with Make, Model, Orientation and an Exif directory holding DateTimeOriginal, and an
// XMP packet that also states the orientation; and the HEIF items that carry them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "z8/testing/heif_builder.h"

namespace z8::testing {

struct ExifFields {
  std::string make = "Z8 Test Optics";
  std::string model = "Model Seven";
  std::string dateTimeOriginal = "2026:12:31 12:34:56";
  uint16_t orientation = 6;
  uint16_t orientationType = 3;  // SHORT; any TIFF integer type of 1, 2 or 4 bytes
  bool littleEndian = false;
  // ExifImageWidth and ExifImageHeight (LONG), in the Exif directory where not 0.
  uint32_t exifWidth = 0, exifHeight = 0;
};

inline std::vector<uint8_t> exifTiff(const ExifFields& f) {
  std::vector<uint8_t> t;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = f.littleEndian ? 8 * i : 8 * (bytes - 1 - i);
      t.push_back(uint8_t(v >> shift));
    }
  };
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end() + 1); };
  const std::vector<uint8_t> make = text(f.make), model = text(f.model), date = text(f.dateTimeOriginal);
  const bool size = f.exifWidth != 0;
  const uint32_t exifEntries = size ? 3 : 1;
  // Header, IFD0 of four entries, the Exif IFD, then the strings.
  const uint32_t ifd0 = 8, exifIfd = ifd0 + 2 + 4 * 12 + 4, strings = exifIfd + 2 + exifEntries * 12 + 4;
  t.push_back(f.littleEndian ? 'I' : 'M'), t.push_back(f.littleEndian ? 'I' : 'M');
  put(42, 2), put(ifd0, 4);
  put(4, 2);
  put(0x010F, 2), put(2, 2), put(uint32_t(make.size()), 4), put(strings, 4);
  put(0x0110, 2), put(2, 2), put(uint32_t(model.size()), 4), put(strings + uint32_t(make.size()), 4);
  const int width = f.orientationType == 4 || f.orientationType == 9   ? 4
                    : f.orientationType == 1 || f.orientationType == 6 ? 1
                                                                       : 2;
  put(0x0112, 2), put(f.orientationType, 2), put(1, 4), put(f.orientation, width), put(0, 4 - width);
  put(0x8769, 2), put(4, 2), put(1, 4), put(exifIfd, 4);
  put(0, 4);
  put(exifEntries, 2);
  put(0x9003, 2), put(2, 2), put(uint32_t(date.size()), 4), put(strings + uint32_t(make.size() + model.size()), 4);
  if (size) {
    put(0xA002, 2), put(4, 2), put(1, 4), put(f.exifWidth, 4);
    put(0xA003, 2), put(4, 2), put(1, 4), put(f.exifHeight, 4);
  }
  put(0, 4);
  for (const auto* s : {&make, &model, &date}) t.insert(t.end(), s->begin(), s->end());
  return t;
}

// An Exif item's payload: the offset from its end to the TIFF header, here past "Exif\0\0".
inline std::vector<uint8_t> exifItemPayload(const std::vector<uint8_t>& tiff) {
  static constexpr uint8_t kHead[] = {0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> p(sizeof kHead + tiff.size());
  std::copy(kHead, kHead + sizeof kHead, p.begin());
  std::copy(tiff.begin(), tiff.end(), p.begin() + sizeof kHead);
  return p;
}

inline std::string xmpPacket(const std::string& creatorTool = "Z8 Test Firmware 1.2", int orientation = 6) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" xmp:CreatorTool=\"" +
         creatorTool + "\" tiff:Orientation=\"" + std::to_string(orientation) +
         "\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

// A packet whose description runs to about `bytes` bytes, as an editor's history or a long
// caption makes one, with the creator tool after it.
inline std::string longXmpPacket(size_t bytes, const std::string& creatorTool = "Z8 Test Firmware 1.2") {
  std::string caption;
  for (int n = 0; caption.size() < bytes; ++n) caption += "Frame " + std::to_string(n) + " of the long caption. ";
  caption.pop_back();  // readers drop a trailing space
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
         caption +
         "</rdf:li></rdf:Alt></dc:description>\n"
         "   <xmp:CreatorTool>" +
         creatorTool +
         "</xmp:CreatorTool>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

// Exif and XMP items describing `primary` (cdsc references), ids 900 and 901; either may be
// left out by passing it empty.
inline void addMetadataItems(z8::testing::HeifFile& file, uint32_t primary, const std::vector<uint8_t>& exifPayload,
                             const std::string& xmp) {
  if (!exifPayload.empty()) {
    z8::testing::Item exif;
    exif.id = 900;
    exif.type = "Exif";
    exif.payload = exifPayload;
    file.items.push_back(exif);
    file.references.push_back({"cdsc", 900, {primary}});
  }
  if (!xmp.empty()) {
    z8::testing::Item item;
    item.id = 901;
    item.type = "mime";
    item.contentType = "application/rdf+xml";
    item.payload.assign(xmp.begin(), xmp.end());
    file.items.push_back(item);
    file.references.push_back({"cdsc", 901, {primary}});
  }
}

}  // namespace z8::testing
