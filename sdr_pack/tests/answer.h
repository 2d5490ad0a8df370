// Runs the packetizer in-process and checks an answer against a case row.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sdr_fixtures.h"
#include "z8/bytes.h"
#include "z8/base/byte_io.h"
#include "z8/sdr_pack/driver.h"

namespace z8::sdr_pack::fixtures {

struct Answer {
  int status = -1;
  std::string out;
};

inline Answer runInProcess(const Bytes& file) {
  MemorySource source(file.data(), file.size());
  MemorySink sink;
  int status = runPacketizer(source, sink);
  return {status, std::string(sink.bytes.begin(), sink.bytes.end())};
}

inline void expectAnswer(const Case& c, const Answer& answer) {
  SCOPED_TRACE(c.label);
  EXPECT_EQ(answer.status, 0);
  // A refusal is a complete answer too: it keeps status 0 and its whole output is the reject line.
  if (c.token != nullptr) {
    EXPECT_EQ(answer.out, rejectLine(c.token));
    return;
  }
  // 56 bytes are the 8-byte mark and twelve 4-byte words. The assertion returns on a shorter
  // output, so the loads below stay inside it for indexes 0 to 11; word 6, for example, sits at
  // bytes 32 to 35.
  ASSERT_GE(answer.out.size(), 56u) << answer.out;
  EXPECT_EQ(answer.out.substr(0, 8), "Z8SDRPK2");
  for (auto [index, value] : c.headerWords)
    EXPECT_EQ(loadBe32(reinterpret_cast<const uint8_t*>(answer.out.data()) + 8 + 4 * index), value)
        << "header word " << index;
}

inline void expectTable(const std::vector<Case>& cases) {
  for (const auto& c : cases) expectAnswer(c, runInProcess(c.file));
}

}  // namespace z8::sdr_pack::fixtures
