// The program as a host runs it: exact standard output, nothing on standard error, and the exit
// status for every stream shape.
#include <gtest/gtest.h>

#include "request_builder.h"
#include "stream_cases.h"
#include "z8/testing/decoder_process_checks.h"
#include "z8/testing/hevc_fixtures.h"
#include "z8/testing/process.h"

namespace z8::hevc {
namespace {

using z8::testing::hevcFixture;
using z8::testing::runProcess;

const std::string kProgram = Z8_HEVC_DECODE_PATH;

std::string payloadOf(const char* name) { return test::bytesOf(hevcFixture(name).annexB); }

// The frame record of the 64 × 64 Main 10 fixture, as a single request returns it.
const std::string& main10Record() {
  static const std::string record = [] {
    auto r = runProcess({kProgram}, test::single(64, 64, payloadOf("main10_420_64x64")));
    EXPECT_EQ(r.exitStatus, 0);
    return r.out;
  }();
  return record;
}

TEST(DecoderProcess, SingleRequestWritesOneRecordOfTheReferencePlanes) {
  const auto& fx = hevcFixture("main10_420_64x64");
  const auto& record = main10Record();
  ASSERT_EQ(record.size(), 12340u);
  EXPECT_EQ(record.substr(0, 8), "Z8YUV001");
  EXPECT_EQ(z8::testing::md5Hex(reinterpret_cast<const uint8_t*>(record.data()) + 52, record.size() - 52),
            fx.planesMd5);
}

TEST(DecoderProcess, ExitStatusAndOutputForEveryStreamShape) {
  for (const auto& c : test::streamCases(main10Record())) {
    SCOPED_TRACE(c.label);
    auto result = runProcess({kProgram}, c.in);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_TRUE(result.out == c.out) << "stdout has " << result.out.size() << " bytes, wanted " << c.out.size();
    EXPECT_EQ(result.err, "");
  }
}

TEST(DecoderProcess, AnyArgumentExits3EvenWithValidInput) {
  z8::testing::expectEveryArgumentRefused(kProgram, test::single(64, 64, payloadOf("main10_420_64x64")));
}

TEST(DecoderProcess, AFailedWriteToStandardOutputExits5) {
  z8::testing::expectFailedWritesExit5(kProgram,
                                       test::record(64, 64, payloadOf("rext_422_64x64")) + std::string(test::kEnd));
}

}  // namespace
}  // namespace z8::hevc
