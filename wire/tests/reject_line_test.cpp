// The reject lines that preflight's packets mode and z8_sdr_pack write instead of a stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z8/wire/hif_packets.h"
#include "z8/wire/sdr_packets.h"

namespace z8::wire {
namespace {

// The braces select the vector's iterator-range constructor, giving one byte per character with no
// terminator.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(RejectLines, WritesAndReadsTheLiteralLines) {
  EXPECT_EQ(packetsRejectLineText("TILE_PACKET_BUDGET"), "REJECT reason=TILE_PACKET_BUDGET\n");
  EXPECT_EQ(readPacketsRejectLine("REJECT reason=TILE_PACKET_BUDGET\n"), "TILE_PACKET_BUDGET");
  EXPECT_EQ(sdrRejectLineText("SDR_COLOR_NOT_PROVEN"), "Z8SDRREJ:SDR_COLOR_NOT_PROVEN\n");
  const std::vector<uint8_t> line = bytes("Z8SDRREJ:SDR_COLOR_NOT_PROVEN\n");
  SdrRejectRead sdr = readSdrReject(line);
  EXPECT_TRUE(sdr.reject);
  EXPECT_EQ(sdr.token, "SDR_COLOR_NOT_PROVEN");
}

// The two readers report failure differently. The packets reader returns nothing, while the SDR
// reader sets reject as soon as its prefix matches and leaves the token empty when the rest is
// malformed.
TEST(RejectLines, RefusesWhatIsNotExactlyOneLineOfOneToken) {
  // The letters themselves are acceptable in a token, so only the length can refuse this one.
  const std::string longToken(200, 'A');
  const char* const cases[] = {
      "",
      "REJECT reason=\n",
      "REJECT reason=TOKEN",
      "REJECT reason=TOKEN\n\n",
      "REJECT reason=TOKEN native_decode=0\n",
      "REJECT reason=lower\n",
      "REJECT reason=TO\nKEN\n",
      " REJECT reason=TOKEN\n",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(readPacketsRejectLine(text)) << text;
    std::string sdr = std::string(text);
    // Reuses each case for the SDR form by swapping the 14-character prefix. The empty text and
    // the one with a leading space do not start with it, so they stay unchanged and reject must be
    // false for them.
    if (sdr.rfind("REJECT reason=", 0) == 0) sdr.replace(0, 14, "Z8SDRREJ:");
    const std::vector<uint8_t> line = bytes(sdr);
    SdrRejectRead read = readSdrReject(line);
    EXPECT_EQ(read.reject, sdr.rfind("Z8SDRREJ:", 0) == 0) << sdr;
    EXPECT_EQ(read.token, "") << sdr;
  }
  EXPECT_FALSE(readPacketsRejectLine("REJECT reason=" + longToken + "\n"));
  EXPECT_EQ(readSdrReject(bytes("Z8SDRREJ:" + longToken + "\n")).token, "");
  // A stream is not a reject line at all.
  EXPECT_FALSE(readSdrReject(bytes("Z8SDRPK2....")).reject);
}

}  // namespace
}  // namespace z8::wire
