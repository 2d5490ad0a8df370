/*
 * Tests the JPEG encoders by reading their output back: a file holding an SDR picture followed by
 * its gain map, and a plain SDR file. One test cuts the file at primaryBytes and checks that the
 * index, the XMP of both parts and the ICC segment agree with that cut and with the values passed
 * in. Another decodes the pixels and holds them against libjpeg's own coding of the same picture,
 * for several sizes and thread counts. The inputs are computed, so a failure repeats exactly.
 */
#include "z8/host/gain_map_jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "z8/host/display_p3_icc.h"
#include "jpeg_reader.h"

namespace z8::host {
namespace {

using testing::appSegments;
using testing::decodeJpeg;
using testing::mpfOf;
using testing::xmpAttributes;
using testing::xmpOf;

struct Pictures {
  RgbImage sdr;
  GreyImage map;
};

// Odd sizes, so that no side fills whole coding blocks.
Pictures smallPictures() {
  Pictures p;
  p.sdr.allocate(37, 23, 8);
  p.map.width = 37, p.map.height = 23;
  p.map.bytes.resize(37 * 23);
  for (size_t i = 0; i < p.map.bytes.size(); ++i) {
    p.sdr.bytes[3 * i] = uint8_t(i * 7), p.sdr.bytes[3 * i + 1] = uint8_t(i), p.sdr.bytes[3 * i + 2] = uint8_t(255 - i);
    // The map is a ramp along each row, from 0 to 36 * 7 = 252, so it fits a byte without
    // wrapping. The colour channels above do wrap at 256.
    p.map.bytes[i] = uint8_t(i % 37 * 7);
  }
  return p;
}

TEST(GainMapJpeg, IndexesTheGainMapAndCarriesItsValues) {
  Pictures p = smallPictures();
  GainMapValues v = gainMapValuesFor(-0.125f, 2.6875f);
  for (bool p3 : {false, true}) {
    Outcome<JpegFile> encoded = encodeGainMapJpeg(p.sdr, p.map, v, p3 ? &displayP3IccProfile() : nullptr);
    ASSERT_TRUE(encoded.ok()) << encoded.failure().message;
    const JpegFile& out = encoded.value();
    auto mpf = mpfOf(out.bytes);
    ASSERT_TRUE(mpf.found);
    ASSERT_EQ(mpf.entries.size(), 2u);
    // The first entry covers the primary image. The second one's offset counts from mpf.base and
    // not from the start of the file, so the base is added before comparing. Together the two
    // sizes make up the whole file.
    EXPECT_EQ(mpf.entries[0].size, out.primaryBytes);
    EXPECT_EQ(mpf.base + mpf.entries[1].offset, out.primaryBytes);
    EXPECT_EQ(mpf.entries[1].size, out.bytes.size() - out.primaryBytes);

    std::vector<uint8_t> primary(out.bytes.begin(), out.bytes.begin() + long(out.primaryBytes));
    std::vector<uint8_t> map(out.bytes.begin() + long(out.primaryBytes), out.bytes.end());
    auto a = xmpAttributes(xmpOf(primary));
    EXPECT_EQ(a["hdrgm:Version"], "1.0");
    // The length in the primary's XMP has to be that of the finished map, its own metadata
    // included.
    EXPECT_EQ(a["Item:Length"], std::to_string(map.size()));
    auto m = xmpAttributes(xmpOf(map));
    EXPECT_EQ(m["hdrgm:GainMapMin"], "-0.125");
    EXPECT_EQ(m["hdrgm:GainMapMax"], "2.6875");
    EXPECT_EQ(m["hdrgm:Gamma"], "1");
    EXPECT_EQ(m["hdrgm:OffsetSDR"], "0.015625");
    EXPECT_EQ(m["hdrgm:OffsetHDR"], "0.015625");
    EXPECT_EQ(m["hdrgm:HDRCapacityMin"], "0");
    EXPECT_EQ(m["hdrgm:HDRCapacityMax"], "2.6875");

    bool icc = false;
    // The identifier ends in a NUL, which the explicit length of 12 keeps in the string. Two more
    // bytes, the chunk's number and the count of chunks, precede the profile, hence substr(14).
    for (const auto& [n, payload] : appSegments(primary))
      if (n == 2 && payload.rfind(std::string("ICC_PROFILE\0", 12), 0) == 0)
        icc = payload.substr(14) == std::string(displayP3IccProfile().begin(), displayP3IccProfile().end());
    EXPECT_EQ(icc, p3);

    auto sdr = decodeJpeg(primary);
    EXPECT_EQ(sdr.width, 37u);
    EXPECT_EQ(sdr.height, 23u);
    EXPECT_EQ(sdr.components, 3);
    auto grey = decodeJpeg(map);
    EXPECT_EQ(grey.components, 1);
    int worst = 0;
    for (size_t i = 0; i < grey.samples.size(); ++i)
      worst = std::max(worst, std::abs(grey.samples[i] - p.map.bytes[i]));
    EXPECT_LE(worst, 12) << "the gain map survives its coding";
  }
}

TEST(GainMapJpeg, WritesAPlainJpegWithoutIndex) {
  Pictures p = smallPictures();
  Outcome<JpegFile> encoded = encodeSdrJpeg(p.sdr, nullptr);
  ASSERT_TRUE(encoded.ok()) << encoded.failure().message;
  const JpegFile& out = encoded.value();
  EXPECT_FALSE(mpfOf(out.bytes).found);
  EXPECT_EQ(xmpOf(out.bytes), "");
  EXPECT_EQ(decodeJpeg(out.bytes).width, 37u);
}

// The oracle: libjpeg coding the whole picture in one go with the same quality and sampling.
std::vector<uint8_t> codedWhole(const uint8_t* pixels, uint32_t w, uint32_t h, int components, int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w, info.image_height = h, info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // This call reads in_color_space and resets quality and sampling, so it has to stand after the
  // first and before the other two.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  for (uint32_t y = 0; y < h; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(y) * w * unsigned(components));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // jpeg_mem_dest allocated the buffer, and destroying the compressor does not release it, so it
  // is copied here and freed below.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

TEST(GainMapJpeg, StripsCodedOnSeveralThreadsDecodeAsThePictureCodedWhole) {
  // 64 rows are a whole number of 8-row blocks and 65 run one row into the next; 1x1 is almost all
  // padding.
  struct Size {
    uint32_t w, h;
  } sizes[] = {{1, 1}, {37, 64}, {37, 65}, {37, 150}, {203, 129}};
  for (const Size& size : sizes) {
    const std::string label = std::to_string(size.w) + "x" + std::to_string(size.h);
    Pictures p;
    p.sdr.allocate(size.w, size.h, 8);
    p.map.width = size.w, p.map.height = size.h;
    p.map.bytes.resize(size_t(size.w) * size.h);
    uint32_t noise = 12345;
    for (size_t i = 0; i < p.map.bytes.size(); ++i) {
      // A fixed seed and unsigned wrap-around give the same noise on each run. The samples take
      // the top bits, since the low bits of such a generator repeat quickly.
      noise = noise * 1103515245u + 12345u;
      p.sdr.bytes[3 * i] = uint8_t(i * 7 + (noise >> 28)), p.sdr.bytes[3 * i + 1] = uint8_t(noise >> 24);
      p.sdr.bytes[3 * i + 2] = uint8_t(255 - i);
      p.map.bytes[i] = uint8_t(i / size.w * 3 + (noise >> 29));
    }
    const GainMapValues v = gainMapValuesFor(0.0f, 3.0f);
    Outcome<JpegFile> one = encodeGainMapJpeg(p.sdr, p.map, v, nullptr, 1);
    Outcome<JpegFile> four = encodeGainMapJpeg(p.sdr, p.map, v, nullptr, 4);
    ASSERT_TRUE(one.ok() && four.ok()) << label;
    EXPECT_EQ(one.value().bytes, four.value().bytes) << label << ": the bytes do not depend on the threads";

    const std::vector<uint8_t>& file = four.value().bytes;
    const long primary = long(four.value().primaryBytes);
    auto sdr = decodeJpeg({file.begin(), file.begin() + primary});
    auto map = decodeJpeg({file.begin() + primary, file.end()});
    // Decoded samples are compared, not bytes, because the file also carries metadata the oracle
    // does not write. They must be equal without tolerance.
    EXPECT_EQ(sdr.samples, decodeJpeg(codedWhole(p.sdr.bytes.data(), size.w, size.h, 3, kPrimaryQuality)).samples)
        << label;
    EXPECT_EQ(map.samples, decodeJpeg(codedWhole(p.map.bytes.data(), size.w, size.h, 1, kGainMapQuality)).samples)
        << label;
    Outcome<JpegFile> plain = encodeSdrJpeg(p.sdr, nullptr, 3);
    ASSERT_TRUE(plain.ok()) << label;
    EXPECT_EQ(decodeJpeg(plain.value().bytes).samples, sdr.samples) << label;
  }
}

}  // namespace
}  // namespace z8::host
