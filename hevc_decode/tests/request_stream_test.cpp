/*
 * Runs whole request streams through decodeRequestStream and runDecoder inside the test process,
 * where memory sources and sinks can fail at a chosen point. The run helper reports the status
 * together with the bytes written and consumed, so a test can tell how far the driver got before
 * it stopped. The streams repeat one good 64 x 64 record, whose output is 12,340 bytes.
 */
#include "z8/base/byte_io.h"
#include "z8/hevc/request_stream.h"

#include <gtest/gtest.h>

#include <span>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include "request_builder.h"
#include "z8/testing/hevc_fixtures.h"

namespace z8::hevc {
namespace {

struct Outcome {
  int status = -1;
  size_t written = 0;
  size_t consumed = 0;
};

Outcome run(const std::string& stream, bool inputErrorAtEnd = false, size_t sinkCapacity = SIZE_MAX,
            bool failFlush = false) {
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  MemorySource in(std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
  if (inputErrorAtEnd) in.failAtEnd();
  MemorySink out;
  out.limitTo(sinkCapacity);
  out.failFlush = failFlush;
  Outcome o;
  o.status = decodeRequestStream(in, out);
  o.written = out.bytes.size();
  o.consumed = in.consumed();
  return o;
}

const std::string& goodRecord() {
  static const std::string r = test::record(64, 64, test::bytesOf(z8::testing::hevcFixture("main10_420_64x64").annexB));
  return r;
}

// Faults of the streams themselves, which a child process cannot be made to show on demand.
TEST(RequestStream, EndMarkerFailuresAfterGoodRecords) {
  const std::string stream = goodRecord() + std::string(test::kEnd);
  struct Row {
    const char* label;
    bool inputError;
    size_t capacity;
    bool failFlush;
    int status;
    size_t written;
  };
  // A capacity of 12340 + 7 lets the whole frame record through and then 7 of the marker's 8
  // bytes. In the input error row the marker is not echoed at all, so the output ends with the
  // record.
  const Row rows[] = {
      {"input error noticed at the end marker", true, SIZE_MAX, false, 4, 12340},
      {"echoed marker cut short", false, 12340 + 7, false, 5, 12347},
      {"flush of the echoed marker fails", false, SIZE_MAX, true, 5, 12340},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    auto o = run(stream, r.inputError, r.capacity, r.failFlush);
    EXPECT_EQ(o.status, r.status);
    EXPECT_EQ(o.written, r.written);
  }
}

TEST(RequestStream, RefusesA257thRecordWithoutReadingItsHeader) {
  std::string stream = test::repeated(goodRecord(), 256);
  size_t before = stream.size();
  stream += goodRecord() + std::string(test::kEnd);
  auto o = run(stream);
  EXPECT_EQ(o.status, 4);
  EXPECT_EQ(o.written, 256u * 12340u);
  // Only the magic of the extra record is taken, 8 bytes past the 256 good ones; its header and
  // payload stay unread.
  EXPECT_EQ(o.consumed, before + 8);
}

// A build made for other libraries (tools/checks/hevc-version-mismatch.sh) refuses to start.
TEST(RequestStream, StartsOnlyWithoutArgumentsAndOnTheRequiredFfmpegVersions) {
  // Computed rather than assumed, so the test also holds in a build that requires other library
  // versions: there, both argument counts must give 3.
  bool required = requiredAvcodecVersion() == avcodec_version() && requiredAvutilVersion() == avutil_version();
  const std::string& valid = test::single(64, 64, test::bytesOf(z8::testing::hevcFixture("main10_420_64x64").annexB));
  for (int argumentCount : {1, 2}) {
    SCOPED_TRACE(argumentCount);
    MemorySource in(std::span(reinterpret_cast<const uint8_t*>(valid.data()), valid.size()));
    MemorySink out;
    EXPECT_EQ(runDecoder(argumentCount, in, out), argumentCount == 1 && required ? 0 : 3);
    // Nothing consumed on refusal shows that the environment is checked before the input is
    // touched.
    EXPECT_EQ(in.consumed(), argumentCount == 1 && required ? valid.size() : 0u);
  }
}

}  // namespace
}  // namespace z8::hevc
