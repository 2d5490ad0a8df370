/*
 * Drives decodeRecord with in-memory requests and checks its exit status, its output bytes and how
 * much input it took. The decode helper plays the part of the stream driver: it reads the 20
 * record bytes itself and passes the rest of the source on. Requests are built from committed
 * fixtures, either whole, mislabelled, cut or with bits flipped, and the sink and source can be
 * told to fail. Status 4 stands for a header outside the bounds, 5 for a refusal or failed write
 * after that, and 0 for one complete frame record.
 */
#include "z8/base/byte_io.h"
#include "z8/hevc/record_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

extern "C" {
#include <libavutil/log.h>
}

#include "request_builder.h"
#include "z8/bytes.h"
#include "z8/wire/yuv_frame.h"
#include "z8/testing/hevc_fixtures.h"

namespace z8::hevc {
namespace {

using test::kHeaderBytes;
using z8::testing::HevcFixture;
using z8::testing::hevcFixture;

struct Outcome {
  // Starts at a value that no test accepts, so an outcome left unfilled cannot pass.
  int status = -1;
  std::vector<uint8_t> out;
  size_t consumed = 0;  // bytes taken from the source, the 20 record bytes included
};

// The defaults inject nothing, so a test names just the fault it wants: an input error in place of
// a plain end, a sink that takes a limited number of bytes, or a flush that reports failure.
struct Faults {
  bool inputErrorAtEnd = false;
  size_t sinkCapacity = SIZE_MAX;
  bool failFlush = false;
};

// Hands the first 20 bytes to the record decoder as the driver would, the rest as its input.
Outcome decode(const std::string& stream, bool multi, const Faults& faults = {}) {
  // The comma expression runs once, at the first call, and silences FFmpeg for the rest of the
  // process; the damaged payloads would otherwise flood the test log.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  MemorySource in(std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
  if (faults.inputErrorAtEnd) in.failAtEnd();
  MemorySink sink;
  sink.limitTo(faults.sinkCapacity);
  sink.failFlush = faults.failFlush;
  RequestRecord record{};
  // This is EXPECT rather than ASSERT because a fatal assertion can only be used in a function
  // that returns void.
  EXPECT_EQ(in.read(record.data(), record.size()), record.size());
  Outcome o;
  o.status = decodeRecord(record, multi, in, sink);
  o.out = std::move(sink.bytes);
  o.consumed = in.consumed();
  return o;
}

std::string payloadOf(const HevcFixture& fx) { return test::bytesOf(fx.annexB); }
std::string singleOf(const HevcFixture& fx) { return test::single(fx.width, fx.height, payloadOf(fx)); }

// Header numbers are big-endian 32-bit values at fixed byte offsets, the first one following the
// 8-byte magic.
uint32_t field(const std::vector<uint8_t>& record, size_t offset) { return loadBe32(record.data() + offset); }

// Real x265 pictures in both admitted forms, compared with what the FFmpeg command-line tool
// decoded when the fixture was made and with the colour the encoder was told to signal.
TEST(RecordDecoder, DecodesAdmittedPicturesAsTheReferenceDecoderDoes) {
  for (const char* name : {"main10_420_64x64", "rext_422_64x64", "rext_422_64x63", "main10_420_62x34"}) {
    SCOPED_TRACE(name);
    const auto& fx = hevcFixture(name);
    for (bool multi : {false, true}) {
      // The multi form carries no end marker here, since decodeRecord handles one record and
      // leaves whatever follows to the stream driver.
      auto o = decode(multi ? test::record(fx.width, fx.height, payloadOf(fx)) : singleOf(fx), multi);
      ASSERT_EQ(o.status, 0);
      ASSERT_EQ(o.out.size(), kHeaderBytes + fx.planesBytes);
      EXPECT_EQ(std::string(o.out.begin(), o.out.begin() + 8), "Z8YUV001");
      EXPECT_EQ(field(o.out, 8), fx.width);
      EXPECT_EQ(field(o.out, 12), fx.height);
      EXPECT_EQ(field(o.out, 16), fx.chromaFormatIdc == 1 ? 420u : 422u);
      EXPECT_EQ(field(o.out, 20), uint32_t(fx.profileIdc));
      EXPECT_EQ(field(o.out, 24), fx.fullRange ? 2u : 1u);  // AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG
      EXPECT_EQ(field(o.out, 28), uint32_t(fx.matrixCoefficients));
      EXPECT_EQ(field(o.out, 32), uint32_t(fx.colourPrimaries));
      EXPECT_EQ(field(o.out, 36), uint32_t(fx.transferCharacteristics));
      // FFmpeg numbers chroma_sample_loc_type from 1, and reports it for 4:2:0 only.
      EXPECT_EQ(field(o.out, 40), fx.chromaFormatIdc == 1 ? uint32_t(fx.chromaLocSignalled + 1) : 0u);
      EXPECT_EQ(field(o.out, 40), uint32_t(fx.avChromaLocation));
      EXPECT_EQ(field(o.out, 44), 1u);
      EXPECT_EQ(field(o.out, 48), fx.planesBytes);
      EXPECT_EQ(z8::testing::md5Hex(o.out.data() + kHeaderBytes, o.out.size() - kHeaderBytes), fx.planesMd5);
    }
  }
}

// The size follows from 4:2:0 at two bytes per sample: 64 x 64 luma plus two 32 x 32 chroma planes
// are 6,144 samples, or 12,288 bytes, and the 52-byte header brings that to 12,340.
TEST(RecordDecoder, A64By64Main10PictureGivesA12340ByteRecord) {
  auto o = decode(singleOf(hevcFixture("main10_420_64x64")), false);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.out.size(), 12340u);
  EXPECT_EQ(field(o.out, 48), 12288u);
}

// Every refusal after the header bounds is 5 and leaves the output untouched.
TEST(RecordDecoder, RefusesWhatIsNotExactlyOneAdmittedPictureOfTheRequestedSize) {
  const auto& main10 = hevcFixture("main10_420_64x64");
  const auto& rext422 = hevcFixture("rext_422_64x63");
  std::string parameterSets;
  // The start code needs its explicit length 4, because a plain C string would end at the first
  // zero byte.
  for (const auto& nal : main10.parameterSets) parameterSets += std::string("\0\0\0\1", 4) + test::bytesOf(nal.bytes);
  const std::string payload = payloadOf(main10);
  struct Row {
    const char* label;
    std::string stream;
    bool multi;
  };
  // Each row passes the header bounds, so the refusal has to come from the payload or the decoded
  // picture. The size 8192 x 1953 is 15,998,976 pixels, just under the 16,000,000 limit, and
  // 33,554,432 is the largest payload length allowed.
  const Row rows[] = {
      {"8-bit Main", singleOf(hevcFixture("main_420_8bit_64x64")), false},
      {"10-bit 4:2:0 in range extensions", singleOf(hevcFixture("rext_420_64x64")), false},
      {"two pictures", singleOf(hevcFixture("main10_420_64x64_two")), false},
      {"two pictures in a multi record", test::record(64, 64, payloadOf(hevcFixture("main10_420_64x64_two"))), true},
      {"parameter sets only", test::single(64, 64, parameterSets), false},
      {"three-byte start code", test::single(64, 64, payload.substr(1)), false},
      {"start code missing", test::single(64, 64, payload.substr(4)), false},
      {"width one less", test::single(63, 64, payload), false},
      {"width one more", test::single(65, 64, payload), false},
      {"height one less", test::single(64, 63, payload), false},
      {"height one more", test::single(64, 65, payload), false},
      {"4:2:2 height one more", test::single(64, 64, payloadOf(rext422)), false},
      {"short payload", test::request("Z8HEVC01", 64, 64, payload, int64_t(payload.size()) + 1), false},
      {"short payload in a multi record", test::request("Z8HEVC02", 64, 64, payload, int64_t(payload.size()) + 1),
       true},
      {"byte after a single request's payload", singleOf(main10) + "x", false},
      {"bounds passed: 8192 x 1953, 5-byte payload", test::single(8192, 1953, std::string("\0\0\0\1\x40", 5)), false},
      {"bounds passed: 32 MiB payload claimed", test::request("Z8HEVC01", 64, 64, payload, 33'554'432), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    auto o = decode(r.stream, r.multi);
    EXPECT_EQ(o.status, 5);
    EXPECT_TRUE(o.out.empty());
  }
}

TEST(RecordDecoder, LeavesBytesAfterAMultiRecordPayloadForTheDriver) {
  const auto& fx = hevcFixture("main10_420_64x64");
  std::string stream = test::record(64, 64, payloadOf(fx)) + "Z8END002";
  auto o = decode(stream, true);
  EXPECT_EQ(o.status, 0);
  // The 8 bytes left over are the end marker. Taking even one of them would make the driver
  // misread the next magic.
  EXPECT_EQ(o.consumed, stream.size() - 8);
}

// A single request must be followed by the end of input, so decodeRecord has to look past the
// payload and tell an error there from a real end. The complete picture is still withheld.
TEST(RecordDecoder, RefusesAnInputErrorAfterASingleRequestsPayload) {
  auto o = decode(singleOf(hevcFixture("main10_420_64x64")), false, {.inputErrorAtEnd = true});
  EXPECT_EQ(o.status, 5);
  EXPECT_TRUE(o.out.empty());
}

// Bounds fail with 4 before a payload byte is read.
TEST(RecordDecoder, ChecksHeaderBoundsBeforeReadingThePayload) {
  // The payload stays 64 bytes whatever length a row claims; a consumed count of 20 then shows
  // that none of it was touched.
  const std::string payload(64, '\0');
  struct Row {
    const char* label;
    uint32_t width, height;
    int64_t length;
  };
  // Each row breaks one limit by the smallest step. The sides of 8193 are paired with 1 so that
  // the pixel limit cannot be what refuses them, while 8192 x 1954 is 16,007,168 pixels with both
  // sides allowed.
  const Row rows[] = {
      {"width 0", 0, 64, 64},
      {"height 0", 64, 0, 64},
      {"width 8193", 8193, 1, 64},
      {"height 8193", 1, 8193, 64},
      {"8192 x 1954 is over 16,000,000 pixels", 8192, 1954, 64},
      {"payload length 4", 64, 64, 4},
      {"payload length 33,554,433", 64, 64, 33'554'433},
      {"payload length 0", 64, 64, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    for (bool multi : {false, true}) {
      auto o = decode(test::request(multi ? "Z8HEVC02" : "Z8HEVC01", r.width, r.height, payload, r.length), multi);
      EXPECT_EQ(o.status, 4);
      EXPECT_EQ(o.consumed, 20u);
      EXPECT_TRUE(o.out.empty());
    }
  }
}

TEST(RecordDecoder, ReportsEveryShortWriteAndAFailedFlush) {
  const std::string stream = singleOf(hevcFixture("main10_420_64x64"));
  struct Row {
    const char* label;
    Faults faults;
    size_t written;
  };
  // Bytes accepted before the fault stay in the sink, so the status alone tells the host that a
  // record is incomplete. A luma row of 64 samples takes 128 bytes, so a capacity of 152 ends 100
  // bytes into the first row after the 52-byte header.
  const Row rows[] = {
      {"nothing accepted", {.sinkCapacity = 0}, 0},
      {"header cut short", {.sinkCapacity = 51}, 51},
      {"first luma row cut short", {.sinkCapacity = 52 + 100}, 152},
      {"last chroma row cut short", {.sinkCapacity = 12339}, 12339},
      {"flush fails", {.failFlush = true}, 12340},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    auto o = decode(stream, false, r.faults);
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.out.size(), r.written);
  }
}

// Bits count from the most significant one of each byte: bit 32 is the top bit of byte 4, the
// first byte after a four-byte start code.
std::string withBitFlipped(std::string s, size_t bit) {
  s[bit / 8] = char(uint8_t(s[bit / 8]) ^ (0x80u >> (bit % 8)));
  return s;
}

// Damage FFmpeg detects is refused without output: a payload cut before any slice header byte, a
// NAL unit with its forbidden bit set, a slice turned into a reserved NAL type.
TEST(RecordDecoder, RefusesPayloadsDamagedBeforeTheSliceData) {
  for (const char* name : {"main10_420_64x64", "rext_422_64x64"}) {
    SCOPED_TRACE(name);
    const auto& fx = hevcFixture(name);
    const std::string payload = payloadOf(fx);
    // Counting back from the end works only while the picture is a single NAL unit that closes the
    // payload.
    size_t sliceStart = payload.size() - fx.pictureNals[0].bytes.size();
    std::vector<std::pair<std::string, std::string>> damaged;
    // The shortest cut keeps the start code and one byte; the longest keeps the slice's two-byte
    // NAL header and nothing after it.
    for (size_t cut = 5; cut <= sliceStart + 2; ++cut)
      damaged.emplace_back("cut at " + std::to_string(cut), payload.substr(0, cut));
    // Starts behind the first four-byte start code; each step adds a NAL unit's size and the 4
    // bytes of the next start code, so nalStart rests on a NAL header.
    size_t nalStart = 4;
    for (const auto* group : {&fx.parameterSets, &fx.pictureNals})
      for (const auto& nal : *group) {
        damaged.emplace_back("forbidden bit at " + std::to_string(nalStart), withBitFlipped(payload, 8 * nalStart));
        nalStart += nal.bytes.size() + 4;
      }
    std::string reserved = payload;
    // The NAL type sits in the six bits between the top and bottom bit of this byte. The mask 0x81
    // keeps those two outer bits, and 41 << 1 puts the new type between them.
    reserved[sliceStart] = char((41 << 1) | (uint8_t(reserved[sliceStart]) & 0x81));
    damaged.emplace_back("slice NAL type 41", reserved);
    for (const auto& [label, bytes] : damaged) {
      SCOPED_TRACE(label);
      auto o = decode(test::single(fx.width, fx.height, bytes), false);
      EXPECT_EQ(o.status, 5);
      EXPECT_TRUE(o.out.empty());
    }
  }
}

// Damage inside the slice data: FFmpeg conceals much of it (a cut slice decodes from the zero
// padding as a whole picture with no error flag set), so such payloads may pass. None may crash
// or write anything but nothing or one whole record.
TEST(RecordDecoder, SurvivesCutAndBitFlippedSliceData) {
  for (const char* name : {"main10_420_64x64", "rext_422_64x64", "rext_422_64x63"}) {
    SCOPED_TRACE(name);
    const auto& fx = hevcFixture(name);
    const std::string payload = payloadOf(fx);
    std::vector<std::string> damaged;
    for (size_t cut = 5; cut < payload.size(); cut += 11) damaged.push_back(payload.substr(0, cut));
    // Starts after the first start code. A step of 29 shares no factor with 8, so successive flips
    // move through all eight bit positions instead of hitting the same one.
    for (size_t bit = 32; bit < 8 * payload.size(); bit += 29) damaged.push_back(withBitFlipped(payload, bit));
    int refused = 0;
    for (size_t i = 0; i < damaged.size(); ++i) {
      SCOPED_TRACE(i);
      auto o = decode(test::single(fx.width, fx.height, damaged[i]), false);
      ASSERT_TRUE(o.status == 0 || o.status == 5);
      if (o.status == 5) {
        EXPECT_TRUE(o.out.empty());
        ++refused;
      } else {
        EXPECT_EQ(o.out.size(), kHeaderBytes + fx.planesBytes);
      }
    }
    // Without at least one refusal the loop would also pass for a decoder that accepted
    // everything.
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace z8::hevc
