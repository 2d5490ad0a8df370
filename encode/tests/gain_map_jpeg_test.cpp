/*
 * Encodes synthetic pictures as plain and gain-map JPEGs and takes the resulting bytes apart
 * again. A gain-map file is one buffer: the primary picture fills the first primaryBytes and the
 * map's own JPEG follows, so the tests cut there and read each half alone. Coded samples are held
 * against libjpeg's coding of the whole picture, made by codedWhole, while xmpParts and isoOf read
 * the metadata segments from their layout. The gain-map values travel twice, as XMP text and as
 * binary fractions, and the two must agree.
 */
#include "z8/encode/gain_map_jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>

#include <jpeglib.h>

#include "z8/base/md5.h"
#include "z8/colour/display_p3_icc.h"
#include "jpeg_reader.h"
#include "metadata_fixture.h"

namespace z8::encode {
namespace {

using testing::appSegments;
using testing::decodeJpeg;
using testing::mpfOf;
using testing::xmpAttributes;
using testing::xmpOf;

// Both pictures share one size, with three bytes a pixel in sdr and one in map, so a single pixel
// index fills both.
struct Pictures {
  picture::RgbImage sdr;
  picture::GreyImage map;
};

// Odd sizes, so that no side fills whole coding blocks.
Pictures smallPictures() {
  Pictures p;
  p.sdr.allocate(37, 23, 8);
  p.map.width = 37, p.map.height = 23;
  p.map.bytes.resize(37 * 23);
  // The index runs on across row ends, which relies on rows without padding, as codedWhole does
  // too.
  for (size_t i = 0; i < p.map.bytes.size(); ++i) {
    p.sdr.bytes[3 * i] = uint8_t(i * 7), p.sdr.bytes[3 * i + 1] = uint8_t(i), p.sdr.bytes[3 * i + 2] = uint8_t(255 - i);
    // A ramp from 0 to 36 * 7 = 252 that restarts with each row. It never wraps past 255 inside a
    // row, which keeps the map smooth enough for the tight error bound in the first test.
    p.map.bytes[i] = uint8_t(i % 37 * 7);
  }
  return p;
}

TEST(GainMapJpeg, IndexesTheGainMapAndCarriesItsValues) {
  Pictures p = smallPictures();
  // Both bounds are exact binary fractions, -1/8 and 43/16, so the XMP text can be compared as
  // strings with no rounding in the way.
  colour::GainMapValues v = colour::gainMapValuesFor(-0.125f, 2.6875f);
  for (bool p3 : {false, true}) {
    Outcome<JpegFile> encoded = encodeGainMapJpeg(p.sdr, p.map, v, p3 ? &colour::displayP3IccProfile() : nullptr);
    ASSERT_TRUE(encoded.ok()) << encoded.failure().message;
    const JpegFile& out = encoded.value();
    auto mpf = mpfOf(out.bytes);
    ASSERT_TRUE(mpf.found);
    ASSERT_EQ(mpf.entries.size(), 2u);
    EXPECT_EQ(mpf.entries[0].size, out.primaryBytes);
    // The index counts the second picture's offset from a base inside its own segment, not from
    // the start of the file. Base and offset together must land on the byte where the primary
    // ends.
    EXPECT_EQ(mpf.base + mpf.entries[1].offset, out.primaryBytes);
    EXPECT_EQ(mpf.entries[1].size, out.bytes.size() - out.primaryBytes);

    std::vector<uint8_t> primary(out.bytes.begin(), out.bytes.begin() + long(out.primaryBytes));
    std::vector<uint8_t> map(out.bytes.begin() + long(out.primaryBytes), out.bytes.end());
    auto a = xmpAttributes(xmpOf(primary));
    EXPECT_EQ(a["hdrgm:Version"], "1.0");
    EXPECT_EQ(a["Item:Length"], std::to_string(map.size()));
    auto m = xmpAttributes(xmpOf(map));
    EXPECT_EQ(m["hdrgm:GainMapMin"], "-0.125");
    EXPECT_EQ(m["hdrgm:GainMapMax"], "2.6875");
    EXPECT_EQ(m["hdrgm:Gamma"], "1");
    EXPECT_EQ(m["hdrgm:OffsetSDR"], "0.015625");
    EXPECT_EQ(m["hdrgm:OffsetHDR"], "0.015625");
    EXPECT_EQ(m["hdrgm:HDRCapacityMin"], "0");
    // The capacity starts at 0 although the map's minimum is -0.125, so it is not a copy of that
    // minimum. Its upper end does equal the map's maximum here.
    EXPECT_EQ(m["hdrgm:HDRCapacityMax"], "2.6875");

    bool icc = false;
    // Other data uses APP2 as well, so the signature decides and not the marker number. The
    // profile starts at 14: 12 bytes of signature with its NUL, then a sequence number and a
    // count. Comparing the whole rest means the profile must fit one segment.
    for (const auto& [n, payload] : appSegments(primary))
      if (n == 2 && payload.rfind(std::string("ICC_PROFILE\0", 12), 0) == 0)
        icc = payload.substr(14) ==
              std::string(colour::displayP3IccProfile().begin(), colour::displayP3IccProfile().end());
    EXPECT_EQ(icc, p3);

    auto sdr = decodeJpeg(primary);
    EXPECT_EQ(sdr.width, 37u);
    EXPECT_EQ(sdr.height, 23u);
    EXPECT_EQ(sdr.components, 3);
    auto grey = decodeJpeg(map);
    EXPECT_EQ(grey.components, 1);
    // The coding is lossy, so the largest difference of a single sample is bounded instead of
    // asking for equality.
    int worst = 0;
    for (size_t i = 0; i < grey.samples.size(); ++i)
      worst = std::max(worst, std::abs(grey.samples[i] - p.map.bytes[i]));
    EXPECT_LE(worst, 12) << "the gain map survives its coding";
  }
}

// Without a gain map and without metadata neither an index nor an XMP packet may appear; the
// decoded width shows that the file is still a readable picture.
TEST(GainMapJpeg, WritesAPlainJpegWithoutIndex) {
  Pictures p = smallPictures();
  Outcome<JpegFile> encoded = encodeSdrJpeg(p.sdr, nullptr);
  ASSERT_TRUE(encoded.ok()) << encoded.failure().message;
  const JpegFile& out = encoded.value();
  EXPECT_FALSE(mpfOf(out.bytes).found);
  EXPECT_EQ(xmpOf(out.bytes), "");
  EXPECT_EQ(decodeJpeg(out.bytes).width, 37u);
}

// The oracle: libjpeg coding the whole picture in one go with the same quality and sampling,
// with the standard tables or, `optimised`, tables made for it, and a restart marker every
// `restartInterval` coding blocks (0 for none).
std::vector<uint8_t> codedWhole(const uint8_t* pixels, uint32_t w, uint32_t h, int components, int quality,
                                bool optimised = false, unsigned restartInterval = 0) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be set before the compressor is created, since creation can already
  // report errors. The standard handler ends the process on a fatal error, so such an error stops
  // the test run.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and may move it as it grows. Pointer
  // and size are final after jpeg_finish_compress, so they are read after it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w, info.image_height = h, info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on the input colour space, which must be set first. They also reset
  // sampling, table optimisation and the restart interval, so those are set afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Sampling of 1x1 keeps colour at full resolution and makes a coding unit cover 8x8 pixels, so a
  // 37-pixel row takes 5 units and the restart interval can be counted in them.
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  info.optimize_coding = optimised;
  info.restart_interval = restartInterval;
  jpeg_start_compress(&info, TRUE);
  for (uint32_t y = 0; y < h; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(y) * w * unsigned(components));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied out before the buffer is freed. Destroying the compressor does not
  // release a memory destination's buffer, hence the separate free.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

TEST(GainMapJpeg, StripsCodedOnSeveralThreadsDecodeAsThePictureCodedWhole) {
  // The heights probe strips of 64 lines: 64 fills one exactly, 65 and 129 leave a last strip of a
  // single line, 150 leaves 22 and 700 leaves 60. Of the widths, 640 alone is a whole number of
  // blocks.
  struct Size {
    uint32_t w, h;
  } sizes[] = {{1, 1}, {37, 64}, {37, 65}, {37, 150}, {203, 129}, {640, 700}};
  for (const Size& size : sizes) {
    const std::string label = std::to_string(size.w) + "x" + std::to_string(size.h);
    Pictures p;
    p.sdr.allocate(size.w, size.h, 8);
    p.map.width = size.w, p.map.height = size.h;
    p.map.bytes.resize(size_t(size.w) * size.h);
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same picture on
    // each run. The high bits are taken because the low bits of such a generator repeat after
    // short periods.
    uint32_t noise = 12345;
    for (size_t i = 0; i < p.map.bytes.size(); ++i) {
      noise = noise * 1103515245u + 12345u;
      p.sdr.bytes[3 * i] = uint8_t(i * 7 + (noise >> 28)), p.sdr.bytes[3 * i + 1] = uint8_t(noise >> 24);
      p.sdr.bytes[3 * i + 2] = uint8_t(255 - i);
      p.map.bytes[i] = uint8_t(i / size.w * 3 + (noise >> 29));
    }
    const colour::GainMapValues v = colour::gainMapValuesFor(0.0f, 3.0f);
    Outcome<JpegFile> one = encodeGainMapJpeg(p.sdr, p.map, v, nullptr, 1);
    Outcome<JpegFile> four = encodeGainMapJpeg(p.sdr, p.map, v, nullptr, 4);
    ASSERT_TRUE(one.ok() && four.ok()) << label;
    EXPECT_EQ(one.value().bytes, four.value().bytes) << label << ": the bytes do not depend on the threads";

    const std::vector<uint8_t>& file = four.value().bytes;
    const long primary = long(four.value().primaryBytes);
    auto sdr = decodeJpeg({file.begin(), file.begin() + primary});
    auto map = decodeJpeg({file.begin() + primary, file.end()});
    // Samples are compared here and not bytes, because the primary also carries index and metadata
    // segments. Huffman tables and restart markers do not change coefficients, so the decoded
    // samples can still match exactly.
    EXPECT_EQ(sdr.samples, decodeJpeg(codedWhole(p.sdr.bytes.data(), size.w, size.h, 3, kPrimaryQuality)).samples)
        << label;
    const std::vector<uint8_t> standard = codedWhole(p.map.bytes.data(), size.w, size.h, 1, colour::kGainMapQuality);
    EXPECT_EQ(map.samples, decodeJpeg(standard).samples) << label;
    // The stored map has tables of its own, which take fewer bytes than the standard ones even
    // with its XMP aside; the coding the chooser measures (in strips, standard tables) decodes
    // to the very samples a reader gets from it.
    EXPECT_LT(file.size() - size_t(primary) - xmpOf({file.begin() + primary, file.end()}).size(), standard.size())
        << label;
    EXPECT_EQ(decodeJpeg(encodeGreyJpeg(p.map, colour::kGainMapQuality, 4)).samples, map.samples) << label;
    // The strips share tables made from all their symbols: the very file libjpeg writes when it
    // makes tables for the whole picture, with a restart marker where each strip begins.
    const unsigned stripInterval = 8 * ((size.w + 7) / 8);
    Outcome<JpegFile> plain = encodeSdrJpeg(p.sdr, nullptr, 3);
    ASSERT_TRUE(plain.ok()) << label;
    EXPECT_EQ(plain.value().bytes,
              codedWhole(p.sdr.bytes.data(), size.w, size.h, 3, kPrimaryQuality, true, stripInterval))
        << label;
    // The reference used 3 threads; these counts add a single one, and one larger than the number
    // of strips in most of the sizes.
    for (unsigned threads : {1u, 2u, 7u}) {
      Outcome<JpegFile> again = encodeSdrJpeg(p.sdr, nullptr, threads);
      ASSERT_TRUE(again.ok()) << label;
      EXPECT_EQ(again.value().bytes, plain.value().bytes) << label << ", " << threads << " threads";
    }
  }
}

// An XMP packet and its extension, read by their layout: the main packet after its namespace,
// and each piece after its signature, the 32-character GUID, the full length and the offset.
struct XmpParts {
  // Main packets are collected in a list so that a doubled one shows up as a wrong count. A file
  // without an extension leaves piecesInOrder true, as 0 gathered bytes equal a full length of 0.
  std::vector<std::string> mains;
  std::string guid, extension;
  bool piecesInOrder = true;
};

XmpParts xmpParts(const std::vector<uint8_t>& jpeg) {
  // The explicit lengths keep the closing NUL, which is part of the signature and which a plain C
  // string would drop.
  static const std::string kMain("http://ns.adobe.com/xap/1.0/\0", 29);
  static const std::string kExtension("http://ns.adobe.com/xmp/extension/\0", 35);
  // Each char passes through uint8_t first: where char is signed, a byte of 0x80 or more would
  // otherwise extend its sign over the higher bits.
  auto be32 = [](const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
  };
  XmpParts parts;
  uint32_t fullLength = 0;
  for (const auto& [n, payload] : testing::appSegments(jpeg)) {
    if (n != 1) continue;
    if (payload.rfind(kMain, 0) == 0) parts.mains.push_back(payload.substr(kMain.size()));
    // The 40 bytes after the signature are 32 of GUID, 4 of full length and 4 of offset. A payload
    // too short for them is skipped, which guards the reads below.
    if (payload.rfind(kExtension, 0) != 0 || payload.size() < kExtension.size() + 40) continue;
    const std::string guid = payload.substr(kExtension.size(), 32);
    if (parts.extension.empty()) parts.guid = guid, fullLength = be32(payload, kExtension.size() + 32);
    // A piece's offset must equal the bytes gathered so far, so a gap, a repeat or a swap clears
    // the flag, and nothing sets it again. The GUID and full length must match the first piece's.
    parts.piecesInOrder = parts.piecesInOrder && guid == parts.guid &&
                          be32(payload, kExtension.size() + 32) == fullLength &&
                          be32(payload, kExtension.size() + 36) == parts.extension.size();
    parts.extension += payload.substr(kExtension.size() + 40);
  }
  parts.piecesInOrder = parts.piecesInOrder && parts.extension.size() == fullLength;
  return parts;
}

TEST(GainMapJpeg, MovesAPhotoXmpTooLargeForOneSegmentIntoAnExtensionNamedByItsDigest) {
  Pictures p = smallPictures();
  const colour::GainMapValues v = colour::gainMapValuesFor(0.0f, 2.0f);
  const std::string large = testing::longXmpPacket(150'000);
  // The plain JPEG's packet fits its segment up to 65,504 bytes, after the 29 of its namespace.
  const std::string fits = testing::longXmpPacket(64'900);
  // Trailing spaces bring the packet to exactly 65,504 bytes; with the 29 of namespace and the 2
  // of the length field that makes 65,535, the most a segment can state. The generated packet must
  // not be longer than this, or the unsigned subtraction would wrap.
  const std::string justFits = fits + std::string(65'504 - fits.size(), ' ');
  struct Row {
    const char* label;
    bool ultraHdr;
    std::string xmp;
    bool extended;
  } rows[] = {
      {"Ultra HDR primary", true, large, true},
      {"plain JPEG", false, large, true},
      {"plain JPEG, a packet that just fits", false, justFits, false},
      {"plain JPEG, one byte more", false, justFits + " ", true},
  };
  for (const Row& row : rows) {
    const JpegMetadata metadata{{}, row.xmp};
    Outcome<JpegFile> encoded = row.ultraHdr ? encodeGainMapJpeg(p.sdr, p.map, v, nullptr, 2, metadata)
                                             : encodeSdrJpeg(p.sdr, nullptr, 2, metadata);
    ASSERT_TRUE(encoded.ok()) << row.label << ": " << encoded.failure().message;
    const JpegFile& out = encoded.value();
    const std::vector<uint8_t> primary(out.bytes.begin(), out.bytes.begin() + long(out.primaryBytes));
    const XmpParts parts = xmpParts(primary);
    ASSERT_EQ(parts.mains.size(), 1u) << row.label;
    auto main = testing::xmpAttributes(parts.mains[0]);
    // A packet that fits is stored byte for byte, padding included, and no extension appears.
    if (!row.extended) {
      EXPECT_EQ(parts.mains[0], row.xmp) << row.label;
      EXPECT_EQ(parts.extension, "") << row.label;
      continue;
    }
    EXPECT_TRUE(parts.piecesInOrder) << row.label;
    // The extension carries the x:xmpmeta element alone, without the packet wrapper around it. The
    // 12 is the length of the closing tag, so the tag itself is included.
    EXPECT_EQ(parts.extension, row.xmp.substr(row.xmp.find("<x:xmpmeta"),
                                              row.xmp.find("</x:xmpmeta>") + 12 - row.xmp.find("<x:xmpmeta")))
        << row.label;
    // The digest is taken over the extension as reassembled from the file, so it also shows that
    // the pieces join into the data the GUID names. The GUID and the main packet's pointer must
    // both be its upper-case form.
    std::string digest = md5Hex(reinterpret_cast<const uint8_t*>(parts.extension.data()), parts.extension.size());
    for (char& c : digest) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(parts.guid, digest) << row.label;
    EXPECT_EQ(main["xmpNote:HasExtendedXMP"], digest) << row.label;
    if (row.ultraHdr) {
      EXPECT_EQ(main["hdrgm:Version"], "1.0") << row.label;
      // The gain-map directory must stay in the main packet even when the photo's own XMP has
      // moved out, and its length still has to match the map.
      EXPECT_EQ(main["Item:Length"], std::to_string(out.bytes.size() - out.primaryBytes)) << row.label;
    }
  }
}

// The binary gain-map metadata read by its published layout: the namespace, the two 16-bit
// versions, then in the full form a flags byte, the two headrooms and, for one channel, the
// map's minimum, maximum, gamma and the two offsets, each a numerator and a denominator of 32
// bits (numerators of the minimum, maximum and offsets signed), big-endian.
struct IsoMetadata {
  // Found without full marks the short form, a body of the two versions alone.
  bool found = false, full = false;
  uint16_t minimumVersion = 0, writerVersion = 0;
  uint8_t flags = 0;
  double baseHeadroom = 0, alternateHeadroom = 0, min = 0, max = 0, gamma = 0, baseOffset = 0, alternateOffset = 0;
};

IsoMetadata isoOf(const std::vector<uint8_t>& jpeg) {
  static const std::string kNamespace("urn:iso:std:iso:ts:21496:-1\0", 28);
  IsoMetadata m;
  for (const auto& [n, payload] : testing::appSegments(jpeg)) {
    if (n != 2 || payload.rfind(kNamespace, 0) != 0) continue;
    const std::string body = payload.substr(kNamespace.size());
    // The checked at() throws on a body that is too short, so a truncated payload fails the test
    // and is not read past its end.
    auto u = [&](size_t at, int bytes) {
      uint32_t v = 0;
      for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(body.at(at + size_t(i)));
      return v;
    };
    auto fraction = [&](size_t at, bool isSigned) {
      // The signed case reinterprets the 32 bits, so 0xFFFFFFFF counts as -1 and not as
      // 4,294,967,295.
      const double numerator = isSigned ? double(int32_t(u(at, 4))) : double(u(at, 4));
      return numerator / double(u(at + 4, 4));
    };
    m.found = true;
    m.minimumVersion = uint16_t(u(0, 2)), m.writerVersion = uint16_t(u(2, 2));
    if (body.size() == 4) return m;
    EXPECT_EQ(body.size(), 4u + 1 + 2 * 8 + 5 * 8) << "one channel's metadata, and nothing after it";
    m.full = true;
    m.flags = uint8_t(u(4, 1));
    // Versions and flags take 5 bytes and each fraction 8, which gives starts at 5, 13, 21, 29,
    // 37, 45 and 53, and an end at 61.
    m.baseHeadroom = fraction(5, false), m.alternateHeadroom = fraction(13, false);
    m.min = fraction(21, true), m.max = fraction(29, true), m.gamma = fraction(37, false);
    m.baseOffset = fraction(45, true), m.alternateOffset = fraction(53, true);
    return m;
  }
  return m;
}

TEST(GainMapJpeg, CarriesTheBinaryGainMapMetadataWithTheXmpValues) {
  Pictures p = smallPictures();
  struct Row {
    const char* label;
    colour::GainMapValues values;
  } rows[] = {
      {"dark and bright", colour::gainMapValuesFor(-0.125f, 2.6875f)},
      {"values that are no binary fractions", colour::gainMapValuesFor(-1.3f, 7.77f)},
      {"offsets of 0, gamma 2.2",
       [] {
         colour::GainMapValues v = colour::gainMapValuesFor(0.25f, 11.9f);
         v.offsetSdr = v.offsetHdr = 0, v.gamma = 2.2;
         return v;
       }()},
  };
  for (const Row& row : rows) {
    Outcome<JpegFile> encoded = encodeGainMapJpeg(p.sdr, p.map, row.values, nullptr, 2);
    ASSERT_TRUE(encoded.ok()) << row.label;
    const JpegFile& out = encoded.value();
    const std::vector<uint8_t> primary(out.bytes.begin(), out.bytes.begin() + long(out.primaryBytes));
    const std::vector<uint8_t> map(out.bytes.begin() + long(out.primaryBytes), out.bytes.end());
    const IsoMetadata version = isoOf(primary);
    EXPECT_TRUE(version.found && !version.full) << row.label << ": the primary names the version alone";
    EXPECT_EQ(version.minimumVersion, 0) << row.label;
    const IsoMetadata iso = isoOf(map);
    ASSERT_TRUE(iso.full) << row.label;
    EXPECT_EQ(iso.minimumVersion, 0) << row.label;
    EXPECT_EQ(iso.flags, 0x40) << row.label << ": one channel, in the base picture's colour space";
    auto xmp = xmpAttributes(xmpOf(map));
    const std::pair<const char*, double> agree[] = {
        {"hdrgm:HDRCapacityMin", iso.baseHeadroom},
        {"hdrgm:HDRCapacityMax", iso.alternateHeadroom},
        {"hdrgm:GainMapMin", iso.min},
        {"hdrgm:GainMapMax", iso.max},
        {"hdrgm:Gamma", iso.gamma},
        {"hdrgm:OffsetSDR", iso.baseOffset},
        {"hdrgm:OffsetHDR", iso.alternateOffset},
    };
    for (const auto& [name, value] : agree) {
      // A missing name yields an empty string, which strtof turns into 0. Without this check a
      // missing property would pass wherever the expected value is 0, as for the offsets in the
      // last row.
      ASSERT_FALSE(xmp[name].empty()) << row.label << ": " << name;
      // The XMP writes the shortest text of the float it stores; the fraction holds that float.
      EXPECT_EQ(float(value), std::strtof(xmp[name].c_str(), nullptr)) << row.label << ": " << name;
    }
    // The comparisons above show that the two forms agree with each other; these tie them to the
    // values passed in, so a shared mistake is caught.
    EXPECT_NEAR(iso.min, row.values.minLog2, 1e-6) << row.label;
    EXPECT_NEAR(iso.gamma, row.values.gamma, 1e-6) << row.label;
  }
}

}  // namespace
}  // namespace z8::encode
