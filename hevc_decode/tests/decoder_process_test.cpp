// The program as a host runs it: exact standard output, nothing on standard error, and the exit
// status for every stream shape.
#include <gtest/gtest.h>

#include "request_builder.h"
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
  const std::string good = test::record(64, 64, payloadOf("main10_420_64x64"));
  const std::string bad = test::record(64, 64, payloadOf("main_420_8bit_64x64"));
  const std::string rec = main10Record();
  const std::string end(test::kEnd);
  const std::string tinyPayload("\0\0\0\1\x40", 5);
  struct Row {
    const char* label;
    std::string in;
    int status;
    std::string out;
  };
  const Row rows[] = {
      {"empty input", "", 4, ""},
      {"fewer than 8 bytes", "Z8HEV", 4, ""},
      {"end marker first", end, 4, ""},
      {"unknown magic", "Z8HEVC03" + good.substr(8), 4, ""},
      {"short single header", std::string("Z8HEVC01\0\0\0\x40", 12), 4, ""},
      {"one byte after a single request's payload", test::single(64, 64, payloadOf("main10_420_64x64")) + "x", 5, ""},
      {"one record and the end marker", good + end, 0, rec + end},
      {"the same record decoded twice", good + good + end, 0, rec + rec + end},
      {"256 records and the end marker", test::repeated(good, 256) + end, 0, test::repeated(rec, 256) + end},
      {"a 257th record", test::repeated(good, 257) + end, 4, test::repeated(rec, 256)},
      {"no end marker", good + good, 4, rec + rec},
      {"a partial magic instead of the end marker", good + "Z8EN", 4, rec},
      {"one byte after the end marker", good + end + "x", 4, rec},
      {"a single request's magic after the first record", good + "Z8HEVC01" + good.substr(8) + end, 4, rec},
      {"short header in a multi record", good + std::string("Z8HEVC02\0\0", 10), 4, rec},
      {"failing decode in the middle", good + bad + good + end, 5, rec},
      {"failing bounds in the middle", good + test::record(8192, 1954, tinyPayload) + good + end, 4, rec},
      {"8192 x 1953 passes the bounds", test::single(8192, 1953, tinyPayload), 5, ""},
      {"8192 x 1954 exceeds them", test::single(8192, 1954, tinyPayload), 4, ""},
      {"payload length 4", test::request("Z8HEVC01", 64, 64, "", 4), 4, ""},
      {"payload length 33,554,433", test::request("Z8HEVC01", 64, 64, "", 33'554'433), 4, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    auto result = runProcess({kProgram}, r.in);
    EXPECT_EQ(result.exitStatus, r.status);
    EXPECT_TRUE(result.out == r.out) << "stdout has " << result.out.size() << " bytes, wanted " << r.out.size();
    EXPECT_EQ(result.err, "");
  }
}

TEST(DecoderProcess, AnyArgumentExits3EvenWithValidInput) {
  const std::string valid = test::single(64, 64, payloadOf("main10_420_64x64"));
  for (const auto& args : std::vector<std::vector<std::string>>{{kProgram, "-"}, {kProgram, ""}, {kProgram, "a", "b"}}) {
    SCOPED_TRACE(args.size());
    auto result = runProcess(args, valid);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST(DecoderProcess, AFailedWriteToStandardOutputExits5) {
  z8::testing::ProcessOptions options;
  options.stdinBytes = test::record(64, 64, payloadOf("rext_422_64x64")) + std::string(test::kEnd);
  options.stdoutPath = "/dev/full";
  auto result = runProcess({kProgram}, options);
  EXPECT_EQ(result.exitStatus, 5);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace z8::hevc
