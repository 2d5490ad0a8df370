// The program as a host runs it: exact standard output, nothing on standard error, and the exit
// status for every stream shape.
#include <gtest/gtest.h>

#include "request_builder.h"
#include "stream_cases.h"
#include "z8/testing/decoder_process_checks.h"
#include "z8/testing/process.h"

namespace z8::picture_decode {
namespace {

using z8::testing::runProcess;

const std::string kProgram = Z8_PICTURE_DECODE_PATH;

// A one-record stream's output without the end marker.
std::string recordOf(const std::string& request) {
  auto r = runProcess({kProgram}, request + std::string(test::kEnd));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  // With the marker cut off, the record can be joined with others to form the expected output of
  // longer streams.
  return r.out.substr(0, r.out.size() - test::kEnd.size());
}

TEST(PictureDecodeProcess, ARecordHoldsTheCommandLineToolsPlanes) {
  for (const char* name : {"rext_444_10bit_gbr_64x48", "rext_400_8bit_64x64"}) {
    SCOPED_TRACE(name);
    const auto& fx = z8::testing::hevcFixture(name);
    const std::string record = recordOf(test::hevcRequest(name));
    // An ASSERT, because the offsets below need at least 60 bytes: on a shorter record, size() -
    // 60 would wrap to a huge length.
    ASSERT_EQ(record.size(), wire::kPictureFrameHeaderBytes + fx.planesBytes);
    EXPECT_EQ(record.substr(0, 8), "Z8PICFR1");
    // The planes start at byte 60: 8 bytes of magic and 13 fields of 4 bytes each.
    EXPECT_EQ(z8::md5Hex(reinterpret_cast<const uint8_t*>(record.data()) + 60, record.size() - 60), fx.planesMd5);
  }
  const auto& fx = z8::testing::av1Fixture("av1_422_12bit_62x34");
  const std::string record = recordOf(test::av1Request(fx.name));
  EXPECT_EQ(z8::md5Hex(reinterpret_cast<const uint8_t*>(record.data()) + 60, record.size() - 60), fx.planesMd5);
}

TEST(PictureDecodeProcess, ExitStatusAndOutputForEveryStreamShape) {
  const std::string hevc = recordOf(test::hevcRequest("main10_420_64x64"));
  const std::string av1 = recordOf(test::av1Request("av1_420_8bit_64x64"));
  // The expected outputs are built from the program's own records, so these cases check status,
  // order and framing; the planes themselves are checked against the fixtures above.
  for (const auto& c : test::streamCases(hevc, av1)) {
    SCOPED_TRACE(c.label);
    auto result = runProcess({kProgram}, c.in);
    EXPECT_EQ(result.exitStatus, c.status);
    // EXPECT_TRUE on the comparison keeps a mismatch from printing whole binary records; the two
    // sizes are shown instead.
    EXPECT_TRUE(result.out == c.out) << "stdout has " << result.out.size() << " bytes, wanted " << c.out.size();
    EXPECT_EQ(result.err, "");
  }
}

TEST(PictureDecodeProcess, AnyArgumentExits3EvenWithValidInput) {
  // The input is a complete valid stream, so only the argument can be the reason for the refusal.
  z8::testing::expectEveryArgumentRefused(kProgram, test::hevcRequest("main10_420_64x64") + std::string(test::kEnd));
}

TEST(PictureDecodeProcess, AFailedWriteToStandardOutputExits5) {
  // Records are flushed one by one as they go out, so a failed write shows up in the exit status.
  z8::testing::expectFailedWritesExit5(
      kProgram, test::repeated(test::av1Request("av1_444_8bit_64x64"), 8) + std::string(test::kEnd));
}

}  // namespace
}  // namespace z8::picture_decode
