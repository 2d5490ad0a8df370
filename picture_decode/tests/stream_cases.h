// The request streams of the process tests with the status and output each must give.
#pragma once

#include <string>
#include <vector>

#include "request_builder.h"

namespace z8::picture_decode::test {

// Builds the table of request streams by joining records, damaged records and the end marker, and
// pairs them with the expected status and output. In these cases, a stream that fails still yields
// the frames decoded before the failure, but no end marker. The first failure decides the status:
// 4 for malformed input, 5 for a failing decode, 6 for a picture over the size limits.
struct StreamCase {
  std::string label;
  std::string in;
  int status;
  std::string out;
};

// `hevc` and `av1` are the program's frame records for the 64 x 64 Main 10 and 8-bit AV1 fixtures.
inline std::vector<StreamCase> streamCases(const std::string& hevc, const std::string& av1) {
  const std::string h = hevcRequest("main10_420_64x64");
  const std::string a = av1Request("av1_420_8bit_64x64");
  // Its header is accepted and its decode fails, so the cases that contain it expect 5 and only
  // the output before it.
  const std::string bad = request(kHevc, 64, 64, hevcPayload("main10_420_64x64_two"));
  const std::string end(kEnd);
  // The length is explicit because the bytes begin with zeros; without it the string would end up
  // empty. Five bytes pass the header checks: 4,096 x 8,704 = 35,651,584 pixels reaches the decode
  // and gives 5, while one column more gives 6.
  const std::string tiny("\0\0\0\1\x40", 5);
  return {
      {"empty input", "", 4, ""},
      {"fewer than 8 bytes", "Z8PIC", 4, ""},
      {"end marker first", end, 4, ""},
      {"unknown magic", "Z8PICRQ2" + h.substr(8) + end, 4, ""},
      {"short header", h.substr(0, 20), 4, ""},
      {"short payload", h.substr(0, h.size() - 1), 4, ""},
      {"one record and the end marker", h + end, 0, hevc + end},
      {"HEVC and AV1 records", h + a + h + end, 0, hevc + av1 + hevc + end},
      {"40 records, several at once", repeated(h + a, 20) + end, 0, repeated(hevc + av1, 20) + end},
      {"no end marker", h + a, 4, hevc + av1},
      {"a partial end marker", h + "Z8PICEN", 4, hevc},
      {"one byte after the end marker", h + end + "x", 4, hevc},
      {"failing decode in the middle", h + bad + a + end, 5, hevc},
      {"failing decode before a malformed record", h + bad + "Z8PICRQ1" + end, 5, hevc},
      {"malformed header after decoded records", h + a + request(0, 64, 64, tiny) + end, 4, hevc + av1},
      {"codec 3", request(3, 64, 64, tiny) + end, 4, ""},
      {"width 0", request(kHevc, 0, 64, tiny) + end, 4, ""},
      {"payload length 1", request(kHevc, 64, 64, "\0", 1) + end, 4, ""},
      {"payload length 64 MiB and one byte", request(kHevc, 64, 64, "", (64 << 20) + 1), 4, ""},
      {"4,096 x 8,704 passes the picture cap", request(kHevc, 4096, 8704, tiny) + end, 5, ""},
      {"4,097 x 8,704 exceeds it", request(kHevc, 4097, 8704, tiny) + end, 6, ""},
      {"side of 16,385", request(kAv1, 16'385, 1, tiny) + end, 6, ""},
      {"over the picture cap after decoded records", h + a + request(kHevc, 4097, 8704, tiny) + end, 6, hevc + av1},
  };
}

}  // namespace z8::picture_decode::test
