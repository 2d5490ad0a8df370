/*
 * Runs decodeRequestStream in memory and compares its status and output bytes for whole streams.
 * run() feeds the stream in short reads and collects the output in a sink whose capacity can be
 * limited to force write errors. The expected output is mostly joined from recordOf(), which
 * decodes one request on one thread, so these tests check order, limits and framing rather than
 * the pixels themselves.
 */
#include "z8/picture_decode/request_stream.h"

#include <gtest/gtest.h>

#include <span>

extern "C" {
#include <libavutil/log.h>
}

#include "request_builder.h"
#include "stream_cases.h"

namespace z8::picture_decode {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// The default capacity, SIZE_MAX, leaves the sink without a practical limit.
Outcome run(const std::string& stream, unsigned threads, const StreamLimits& limits = {},
            size_t sinkCapacity = SIZE_MAX) {
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  // Short reads, as a pipe delivers them.
  MemorySource in(std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()), 1000);
  MemorySink sink;
  sink.limitTo(sinkCapacity);
  Outcome o;
  o.status = decodeRequestStream(in, sink, threads, limits);
  o.out.assign(sink.bytes.begin(), sink.bytes.end());
  return o;
}

// One record as a one-record stream gives, without the end marker.
std::string recordOf(const std::string& request) {
  auto o = run(request + std::string(test::kEnd), 1);
  EXPECT_EQ(o.status, 0);
  return o.out.substr(0, o.out.size() - test::kEnd.size());
}

// The process tests' cases, in-process, on one thread and on eight: the bytes are the same.
TEST(RequestStream, StatusAndOutputForEveryStreamShapeOnAnyNumberOfThreads) {
  const std::string hevc = recordOf(test::hevcRequest("main10_420_64x64"));
  const std::string av1 = recordOf(test::av1Request("av1_420_8bit_64x64"));
  for (const auto& c : test::streamCases(hevc, av1))
    for (unsigned threads : {1u, 8u}) {
      SCOPED_TRACE(c.label + ", threads " + std::to_string(threads));
      auto o = run(c.in, threads);
      EXPECT_EQ(o.status, c.status);
      EXPECT_TRUE(o.out == c.out) << "output has " << o.out.size() << " bytes, wanted " << c.out.size();
    }
}

// A grid's worth of every fixture kind, decoded several at a time, comes back in request order.
TEST(RequestStream, WritesRecordsInRequestOrderWhateverFinishesFirst) {
  std::vector<std::string> requests;
  for (const auto& name : z8::testing::hevcFixtureNames())
    if (z8::testing::hevcFixture(name).pictures == 1) requests.push_back(test::hevcRequest(name));
  for (const auto& name : z8::testing::av1FixtureNames()) requests.push_back(test::av1Request(name));
  std::string stream, want;
  // Three rounds put large and small pictures of both codecs next to each other many times, giving
  // later ones the chance to finish before earlier ones.
  for (int round = 0; round < 3; ++round)
    for (const auto& r : requests) {
      stream += r;
      want += recordOf(r);
    }
  stream += test::kEnd;
  want += test::kEnd;
  // StreamRun clamps its thread count to 16, so 64 checks that a larger number is accepted and
  // changes nothing in the output.
  for (unsigned threads : {2u, 5u, 16u, 64u}) {
    SCOPED_TRACE(threads);
    auto o = run(stream, threads);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out == want);
  }
}

TEST(RequestStream, RefusesARecordBeyondTheStreamCaps) {
  const std::string h = test::hevcRequest("main10_420_64x64");
  const std::string end(test::kEnd);
  const std::string one = recordOf(h);
  struct Row {
    const char* label;
    StreamLimits limits;
    std::string stream;
    int status;
    std::string out;
  };
  // Each picture has 64 x 64 = 4,096 pixels, so three reach the cap of 12,288 exactly and a fourth
  // brings the sum to 16,384. In both refused streams the three earlier records are still written,
  // but no end marker follows.
  const Row rows[] = {
      {"three records within 3 x 4096 pixels",
       {3 * 4096, 100},
       test::repeated(h, 3) + end,
       0,
       test::repeated(one, 3) + end},
      {"a fourth record over them", {3 * 4096, 100}, test::repeated(h, 4) + end, 6, test::repeated(one, 3)},
      {"three records when three are allowed",
       {1'000'000, 3},
       test::repeated(h, 3) + end,
       0,
       test::repeated(one, 3) + end},
      {"a fourth record refused unread", {1'000'000, 3}, test::repeated(h, 3) + "Z8PICRQ1", 4, test::repeated(one, 3)},
  };
  for (const auto& r : rows)
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(r.label) + ", threads " + std::to_string(threads));
      auto o = run(r.stream, threads, r.limits);
      EXPECT_EQ(o.status, r.status);
      EXPECT_TRUE(o.out == r.out);
    }
}

TEST(RequestStream, AShortWriteEndsTheStreamWith5) {
  const std::string h = test::hevcRequest("main10_420_64x64");
  const std::string stream = test::repeated(h, 4) + std::string(test::kEnd);
  const size_t recordBytes = recordOf(h).size();
  // The sink fills up before the first byte, one byte short of the first record, 7 bytes into the
  // third record, and with only the last of the end marker's 8 bytes missing.
  for (size_t capacity : {size_t(0), recordBytes - 1, 2 * recordBytes + 7, 4 * recordBytes + 7}) {
    SCOPED_TRACE(capacity);
    auto o = run(stream, 4, {}, capacity);
    EXPECT_EQ(o.status, 5);
    // What fitted stays in the sink, and nothing is written after the failure.
    EXPECT_EQ(o.out.size(), capacity);
  }
}

}  // namespace
}  // namespace z8::picture_decode
