// The request streams of the process tests with the status and output each must give. Shared with
// write_stream_cases, which writes them out so that another build of the program (the Windows one
// under Wine) can be run on exactly these inputs.
#pragma once

#include <string>
#include <vector>

#include "request_builder.h"
#include "z8/testing/hevc_fixtures.h"

namespace z8::hevc::test {

struct StreamCase {
  std::string label;
  std::string in;
  int status;
  std::string out;
};

inline std::string fixturePayload(const char* name) { return bytesOf(z8::testing::hevcFixture(name).annexB); }

// `rec` is the program's frame record for the 64 × 64 Main 10 fixture sent as a single request.
inline std::vector<StreamCase> streamCases(const std::string& rec) {
  const std::string good = record(64, 64, fixturePayload("main10_420_64x64"));
  const std::string bad = record(64, 64, fixturePayload("main_420_8bit_64x64"));
  const std::string end(kEnd);
  const std::string tinyPayload("\0\0\0\1\x40", 5);
  return {
      {"empty input", "", 4, ""},
      {"fewer than 8 bytes", "Z8HEV", 4, ""},
      {"end marker first", end, 4, ""},
      {"unknown magic", "Z8HEVC03" + good.substr(8), 4, ""},
      {"short single header", std::string("Z8HEVC01\0\0\0\x40", 12), 4, ""},
      {"one byte after a single request's payload", single(64, 64, fixturePayload("main10_420_64x64")) + "x", 5, ""},
      {"one record and the end marker", good + end, 0, rec + end},
      {"the same record decoded twice", good + good + end, 0, rec + rec + end},
      {"256 records and the end marker", repeated(good, 256) + end, 0, repeated(rec, 256) + end},
      {"a 257th record", repeated(good, 257) + end, 4, repeated(rec, 256)},
      {"no end marker", good + good, 4, rec + rec},
      {"a partial magic instead of the end marker", good + "Z8EN", 4, rec},
      {"one byte after the end marker", good + end + "x", 4, rec},
      {"a single request's magic after the first record", good + "Z8HEVC01" + good.substr(8) + end, 4, rec},
      {"short header in a multi record", good + std::string("Z8HEVC02\0\0", 10), 4, rec},
      {"failing decode in the middle", good + bad + good + end, 5, rec},
      {"failing bounds in the middle", good + record(8192, 1954, tinyPayload) + good + end, 4, rec},
      {"8192 x 1953 passes the bounds", single(8192, 1953, tinyPayload), 5, ""},
      {"8192 x 1954 exceeds them", single(8192, 1954, tinyPayload), 4, ""},
      {"payload length 4", request("Z8HEVC01", 64, 64, "", 4), 4, ""},
      {"payload length 33,554,433", request("Z8HEVC01", 64, 64, "", 33'554'433), 4, ""},
  };
}

}  // namespace z8::hevc::test
