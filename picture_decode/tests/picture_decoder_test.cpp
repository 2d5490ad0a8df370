/*
 * Calls checkRequest and decodePicture directly, without a stream or a process. Most tests go
 * through decode(), which builds a request, copies the payload into a padded buffer, decodes it
 * and reads the record's header back. Good pictures are compared with the values stored in the
 * fixtures, while bad or damaged ones must leave an empty record unless the decoder still accepts
 * them. Statuses appear as plain numbers: 0 for success, 4 for a malformed header, 5 for a failed
 * decode and 6 for a picture too large.
 */
#include "z8/picture_decode/picture_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "request_builder.h"
#include "z8/bytes.h"

namespace z8::picture_decode {
namespace {

using z8::testing::av1Fixture;
using z8::testing::hevcFixture;

// The status starts at -1, which is none of the values the tests expect. The header is filled in
// only when the status is 0.
struct Decoded {
  int status = -1;
  std::vector<uint8_t> record;
  wire::PictureFrameHeader header;
};

Decoded decode(uint32_t codec, uint32_t width, uint32_t height, const std::string& payload, unsigned threads = 1) {
  // A static initialiser runs once, so the first call silences FFmpeg's log for the whole process.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  wire::PictureRequestHeader request{codec, width, height, uint32_t(payload.size())};
  // decodePicture does not check the bounds itself, so a test that passes a header outside them is
  // reported here.
  EXPECT_EQ(checkRequest(request), 0);
  Payload bytes(request.payloadLength);
  std::copy(payload.begin(), payload.end(), bytes.data());
  Decoded d;
  d.status = decodePicture(request, bytes, threads, d.record);
  if (d.status == 0) {
    EXPECT_GE(d.record.size(), wire::kPictureFrameHeaderBytes);
    EXPECT_TRUE(wire::startsWith(d.record, wire::kPictureFrameMagic));
    // The cursor starts behind the magic, which the line above has compared, and reads the fields
    // in the order of the shared table.
    ByteCursor cursor(d.record.data(), wire::kMagicBytes, d.record.size());
    EXPECT_TRUE(wire::readFields(cursor, wire::kPictureFrameFields, d.header));
  }
  return d;
}

// Needs a record of at least the header's size, since the subtraction would wrap on an empty one;
// call it only after a status of 0.
std::string planesMd5(const Decoded& d) {
  return z8::md5Hex(d.record.data() + wire::kPictureFrameHeaderBytes, d.record.size() - wire::kPictureFrameHeaderBytes);
}

// The index is HEVC's chroma_format_idc, 0 to 3, so 1 gives 420. Nothing checks the range, so pass
// only values taken from fixtures.
uint32_t chromaOfIdc(int idc) {
  constexpr uint32_t kChroma[] = {400, 420, 422, 444};
  return kChroma[idc];
}

// What a fixture's record must hold: the profile and colour its encoder was told to signal, and
// the planes the FFmpeg command-line tool decoded from it.
struct Expected {
  uint32_t codec, width, height, profile, chroma;
  int bitDepth, colourPrimaries, transferCharacteristics, matrixCoefficients;
  bool fullRange;
  std::optional<uint32_t> chromaLocation;  // where the fixture records FFmpeg's value
  uint64_t planesBytes;
  std::string planesMd5;
};

void expectDecodedAs(const Decoded& d, const Expected& want) {
  // An ASSERT leaves only this helper, not the test that called it: the remaining comparisons are
  // skipped for this picture and the caller's loop goes on.
  ASSERT_EQ(d.status, 0);
  const auto& h = d.header;
  EXPECT_EQ(h.codec, want.codec);
  EXPECT_EQ(h.width, want.width);
  EXPECT_EQ(h.height, want.height);
  EXPECT_EQ(h.profile, want.profile);
  EXPECT_EQ(h.chroma, want.chroma);
  EXPECT_EQ(h.bitDepth, uint32_t(want.bitDepth));
  EXPECT_EQ(h.sampleSize, want.bitDepth > 8 ? 2u : 1u);
  EXPECT_EQ(h.colourPrimaries, uint32_t(want.colourPrimaries));
  EXPECT_EQ(h.transferCharacteristics, uint32_t(want.transferCharacteristics));
  EXPECT_EQ(h.matrixCoefficients, uint32_t(want.matrixCoefficients));
  EXPECT_EQ(h.fullRange, want.fullRange ? 1u : 0u);
  // The AV1 test passes no value here, so the chroma location is compared for HEVC alone.
  if (want.chromaLocation) { EXPECT_EQ(h.chromaLocation, *want.chromaLocation); }
  EXPECT_EQ(h.sampleBytes, want.planesBytes);
  EXPECT_EQ(d.record.size(), wire::kPictureFrameHeaderBytes + want.planesBytes);
  EXPECT_EQ(planesMd5(d), want.planesMd5);
}

TEST(PictureDecoder, TheLinkedFfmpegHasBothDecoders) { EXPECT_TRUE(decodersAvailable()); }

// Every one-picture HEVC fixture (Main, Main 10, Main Still Picture, range extensions in 4:0:0 to
// 4:4:4, 8 to 12 bits) gives the planes the FFmpeg command-line tool decoded from it, and the
// profile and colour the encoder was told to signal, on one thread or several.
TEST(PictureDecoder, DecodesEveryHevcLayoutAsTheCommandLineToolDoes) {
  int decoded = 0;
  for (const auto& name : z8::testing::hevcFixtureNames()) {
    const auto& fx = hevcFixture(name);
    // A fixture with several pictures is no valid request; the refusal test below sends one on
    // purpose.
    if (fx.pictures != 1) continue;
    SCOPED_TRACE(name);
    for (unsigned threads : {1u, 4u}) {
      auto d = decode(test::kHevc, fx.width, fx.height, test::bytesOf(fx.annexB), threads);
      expectDecodedAs(d, {test::kHevc, fx.width, fx.height, uint32_t(fx.profileIdc), chromaOfIdc(fx.chromaFormatIdc),
                          fx.bitDepth, fx.colourPrimaries, fx.transferCharacteristics, fx.matrixCoefficients,
                          fx.fullRange, uint32_t(fx.avChromaLocation), fx.planesBytes, fx.planesMd5});
    }
    ++decoded;
  }
  // Guards against a loop that passes because it found nothing to decode. Adding or removing a
  // one-picture fixture means changing this number.
  EXPECT_EQ(decoded, 14);
}

// AV1 still pictures, sent as a host sends an AVIF item (av1C's configuration OBUs, then the item's
// data) and as the item's data alone.
TEST(PictureDecoder, DecodesEveryAv1LayoutAsTheCommandLineToolDoes) {
  for (const auto& name : z8::testing::av1FixtureNames()) {
    const auto& fx = av1Fixture(name);
    SCOPED_TRACE(name);
    for (bool withConfig : {true, false})
      for (unsigned threads : {1u, 4u}) {
        // With the configuration in front, the sequence header arrives twice in a row, and the
        // result must be the same as with the item's data alone.
        std::string payload = (withConfig ? test::sequenceHeaderObu(fx) : "") + test::bytesOf(fx.obus);
        auto d = decode(test::kAv1, fx.width, fx.height, payload, threads);
        expectDecodedAs(d, {test::kAv1, fx.width, fx.height, uint32_t(fx.profile), uint32_t(fx.chroma), fx.bitDepth,
                            fx.colourPrimaries, fx.transferCharacteristics, fx.matrixCoefficients, fx.fullRange,
                            std::nullopt, fx.planesBytes, fx.planesMd5});
      }
  }
}

// The record's layout checked byte by byte for one picture: magic, the 13 fields in order, then
// the Y plane's first row.
TEST(PictureDecoder, WritesTheRecordFieldsInTheirOrder) {
  const auto& fx = hevcFixture("rext_400_12bit_62x34");
  auto d = decode(test::kHevc, fx.width, fx.height, test::bytesOf(fx.annexB));
  ASSERT_EQ(d.status, 0);
  // In order: codec 1, 62 x 34, profile 4, chroma 400, 12 bits in 2-byte samples, primaries,
  // transfer and matrix 1, full range 1, chroma location 0, and 62 * 34 * 2 = 4,216 sample bytes.
  const uint32_t want[] = {1, 62, 34, 4, 400, 12, 2, 1, 1, 1, 1, 0, 62 * 34 * 2};
  ASSERT_EQ(d.record.size(), 60u + 62 * 34 * 2);
  EXPECT_EQ(std::string(d.record.begin(), d.record.begin() + 8), "Z8PICFR1");
  // Field i sits at 8 + 4 * i, big-endian. The last, i = 12, starts at 56 and ends at 60, where
  // the samples begin.
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(loadBe32(d.record.data() + 8 + 4 * i), want[i]) << i;
  // 12-bit samples, little-endian, below 4096.
  for (size_t i = 60; i < d.record.size(); i += 2) ASSERT_LT(d.record[i + 1], 16) << i;
}

TEST(PictureDecoder, ChecksHeaderBoundsBeforeAnythingIsRead) {
  struct Row {
    const char* label;
    wire::PictureRequestHeader request;
    int status;
  };
  // The rows sit on both sides of each limit. 4,096 x 8,704 is accepted, and one more column,
  // 35,660,288 pixels, is too large although both sides are allowed; 16,385 x 1 has few pixels but
  // too long a side.
  const Row rows[] = {
      {"HEVC", {1, 64, 64, 100}, 0},
      {"AV1", {2, 64, 64, 100}, 0},
      {"codec 0", {0, 64, 64, 100}, 4},
      {"codec 3", {3, 64, 64, 100}, 4},
      {"width 0", {1, 0, 64, 100}, 4},
      {"height 0", {2, 64, 0, 100}, 4},
      {"payload of 1 byte", {1, 64, 64, 1}, 4},
      {"payload of 2 bytes", {1, 64, 64, 2}, 0},
      {"payload of 64 MiB", {1, 64, 64, 64u << 20}, 0},
      {"payload of 64 MiB and 1 byte", {1, 64, 64, (64u << 20) + 1}, 4},
      {"4,096 x 8,704: 35,651,584 pixels", {1, 4096, 8704, 100}, 0},
      {"4,097 x 8,704", {1, 4097, 8704, 100}, 6},
      {"16,384 x 1", {2, 16'384, 1, 100}, 0},
      {"16,385 x 1", {2, 16'385, 1, 100}, 6},
      {"1 x 16,385", {2, 1, 16'385, 100}, 6},
      {"65,536 x 65,536 (overflows 32 bits)", {1, 65'536, 65'536, 100}, 6},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(checkRequest(r.request), r.status);
  }
}

// Every refusal is 5 with nothing in the record.
TEST(PictureDecoder, RefusesWhatIsNotExactlyOnePictureOfTheRequestedSize) {
  const auto& main10 = hevcFixture("main10_420_64x64");
  const std::string hevc = test::bytesOf(main10.annexB);
  std::string parameterSets;
  // The length 4 is given because the start code begins with zero bytes: built from the literal
  // alone, the string would end at the first of them and be empty.
  for (const auto& nal : main10.parameterSets) parameterSets += std::string("\0\0\0\1", 4) + test::bytesOf(nal.bytes);
  const auto& av1 = av1Fixture("av1_420_8bit_64x64");
  const std::string obus = test::bytesOf(av1.obus);
  struct Row {
    const char* label;
    uint32_t codec, width, height;
    std::string payload;
  };
  // The headers all pass checkRequest, so each refusal has to come from decoding. Sizes that are
  // one off belong to payloads that decode well, and fail when the frame is compared with the
  // request.
  const Row rows[] = {
      {"two HEVC pictures", test::kHevc, 64, 64, test::hevcPayload("main10_420_64x64_two")},
      {"HEVC parameter sets only", test::kHevc, 64, 64, parameterSets},
      {"HEVC without its start code", test::kHevc, 64, 64, hevc.substr(4)},
      {"HEVC width one less", test::kHevc, 63, 64, hevc},
      {"HEVC height one more", test::kHevc, 64, 65, hevc},
      {"HEVC sent as AV1", test::kAv1, 64, 64, hevc},
      {"AV1 sent as HEVC", test::kHevc, 64, 64, obus},
      {"AV1 sequence header only", test::kAv1, 64, 64, test::sequenceHeaderObu(av1)},
      {"two AV1 pictures", test::kAv1, 64, 64, obus + obus},
      {"AV1 width one more", test::kAv1, 65, 64, obus},
      {"AV1 height one less", test::kAv1, 64, 63, obus},
      {"AV1 cut in its frame header", test::kAv1, 64, 64, obus.substr(0, test::sequenceHeaderObu(av1).size() + 4)},
      {"zero bytes", test::kAv1, 64, 64, std::string(16, '\0')},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    auto d = decode(r.codec, r.width, r.height, r.payload);
    EXPECT_EQ(d.status, 5);
    EXPECT_TRUE(d.record.empty());
  }
}

// Bit 0 is the highest bit of the first byte. Bit 37 is in byte 37 / 8 = 4, with the mask 0x80 >>
// 5 = 0x04. The string is taken by value, so the caller's payload stays whole for the next flip.
std::string withBitFlipped(std::string s, size_t bit) {
  s[bit / 8] = char(uint8_t(s[bit / 8]) ^ (0x80u >> (bit % 8)));
  return s;
}

// Damaged pictures: libavcodec conceals some damage, so a payload may still pass; none may crash or
// give anything but nothing or one whole record.
TEST(PictureDecoder, SurvivesCutAndBitFlippedPayloads) {
  struct Source {
    uint32_t codec;
    std::string name, payload;
    uint32_t width, height;
  };
  std::vector<Source> sources;
  for (const char* name : {"rext_444_10bit_gbr_64x48", "rext_400_8bit_64x64", "rext_422_12bit_62x34"}) {
    const auto& fx = hevcFixture(name);
    sources.push_back({test::kHevc, name, test::bytesOf(fx.annexB), fx.width, fx.height});
  }
  for (const char* name : {"av1_420_10bit_64x48", "av1_444_8bit_64x64"}) {
    const auto& fx = av1Fixture(name);
    sources.push_back({test::kAv1, name, test::bytesOf(fx.obus), fx.width, fx.height});
  }
  for (const auto& s : sources) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> damaged;
    // Cuts start at 2 bytes, the shortest payload checkRequest admits; a shorter one would fail
    // the check inside decode().
    for (size_t cut = 2; cut < s.payload.size(); cut += 13) damaged.push_back(s.payload.substr(0, cut));
    // 37 is odd, so the flips visit every position within a byte in turn: 0, 5, 2, 7, 4, 1, 6, 3.
    for (size_t bit = 0; bit < 8 * s.payload.size(); bit += 37) damaged.push_back(withBitFlipped(s.payload, bit));
    int refused = 0;
    for (size_t i = 0; i < damaged.size(); ++i) {
      SCOPED_TRACE(i);
      auto d = decode(s.codec, s.width, s.height, damaged[i]);
      ASSERT_TRUE(d.status == 0 || d.status == 5);
      if (d.status == 5) {
        EXPECT_TRUE(d.record.empty());
        ++refused;
      } else {
        // A flipped bit may change the layout (a chroma format, a depth), never the record's own sum.
        EXPECT_EQ(d.record.size(), wire::kPictureFrameHeaderBytes + d.header.sampleBytes);
      }
    }
    // At least one damaged payload of each source must be refused; otherwise the loop would prove
    // nothing about refusals.
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace z8::picture_decode
