/*
 * Checks two ways of turning a payload of length-prefixed units into a stream where the parameter
 * sets come first and a start code stands before each unit. One table of payloads with expected
 * bytes drives both. The build is compared with the table, then the build's own verdict and bytes
 * become the reference for the walk, which takes the payload in pieces and passes its output to a
 * receiver. The remaining tests cover bad length sizes, missing payloads, the output cap and a
 * receiver that stops the walk.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>
#include <string>

#include "heif_files.h"
#include "z8/hif/hevc.h"

namespace z8::hif::tests {
namespace {

const Bytes kStartCode = {0, 0, 0, 1};

// EXPECT_TRUE does not end the test, so if the parse fails the caller goes on with whatever the
// config then holds and the failure is still reported.
HevcConfig configWithLengthSize(uint8_t nalLengthSize) {
  Bytes content = hvcCContent({.nalLengthSize = nalLengthSize, .arrays = {}});
  HevcConfig config;
  EXPECT_TRUE(parseHevcConfig(content.data(), content.size(), config));
  return config;
}

struct BitstreamRow {
  std::string label;
  uint8_t nalLengthSize;
  Bytes payload;
  std::optional<Bytes> units;  // what follows the parameter sets; nothing: the build fails
};

// Refused rows sit right beside accepted ones. With 4-byte lengths, 1 to 3 left-over bytes are too
// short for a length field, while 4 zero bytes form a complete field that announces an empty unit;
// both must fail. The length FF FF FF FF plus its own 4 bytes would wrap to 3 in 32-bit
// arithmetic, so that row catches a bounds check done by adding.
std::vector<BitstreamRow> bitstreamRows() {
  const Bytes aabb = {0xAA, 0xBB};
  // 300 is 0x012C, so its length needs two bytes that differ from each other, and reading only one
  // of them or swapping them gives a wrong size.
  const Bytes big(300, 0x26);
  const std::vector<BitstreamRow> rows = {
      {"00 00 00 02 AA BB", 4, {0, 0, 0, 2, 0xAA, 0xBB}, concat({kStartCode, aabb})},
      {"two units", 4, lengthPrefixed({aabb, {0x01}}), concat({kStartCode, aabb, kStartCode, {0x01}})},
      {"1-byte lengths", 1, lengthPrefixed({aabb, {0x01}}, 1), concat({kStartCode, aabb, kStartCode, {0x01}})},
      {"2-byte lengths", 2, lengthPrefixed({big}, 2), concat({kStartCode, big})},
      {"3-byte lengths", 3, lengthPrefixed({big, aabb}, 3), concat({kStartCode, big, kStartCode, aabb})},
      {"1 byte after the last unit", 4, concat({lengthPrefixed({aabb}), Bytes(1, 0)}), std::nullopt},
      {"2 bytes after the last unit", 4, concat({lengthPrefixed({aabb}), Bytes(2, 0)}), std::nullopt},
      {"3 bytes after the last unit", 4, concat({lengthPrefixed({aabb}), Bytes(3, 0)}), std::nullopt},
      {"ending in a zero-length unit", 4, concat({lengthPrefixed({aabb}), Bytes(4, 0)}), std::nullopt},
      {"starting with a zero-length unit", 2, concat({Bytes(2, 0), lengthPrefixed({aabb}, 2)}), std::nullopt},
      {"a unit one byte past the payload", 4, Bytes{0, 0, 0, 3, 0xAA, 0xBB}, std::nullopt},
      {"a length far past the payload", 4, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xAA}, std::nullopt},
      {"a payload shorter than one length", 4, Bytes{0, 0, 2}, std::nullopt},
  };
  return rows;
}

TEST(BuildTileBitstream, PutsEveryUnitBehindAStartCode) {
  for (const auto& row : bitstreamRows()) {
    SCOPED_TRACE(row.label);
    HevcConfig config = configWithLengthSize(row.nalLengthSize);
    // The stale byte must be gone after a successful build, because the comparison below expects
    // the parameter sets at the very start; a build that appended would fail it.
    std::vector<uint8_t> out = {0xEE};
    bool ok = buildTileBitstream(config, row.payload.data(), row.payload.size(), out, kTileBitstreamCap);
    ASSERT_EQ(ok, row.units.has_value());
    if (ok) { EXPECT_EQ(out, concat({config.parameterSets, *row.units})); }
  }
}

TEST(BuildTileBitstream, RefusesALengthSizeOutsideOneToFour) {
  for (uint8_t size : {0, 5, 8}) {
    SCOPED_TRACE(int(size));
    // A payload that a length of this size would read as one unit.
    const Bytes payload = lengthPrefixed({{0xAA}}, size);
    // The config is parsed with a valid size and changed afterwards, so the refusal has to come
    // from the build itself, whatever the parser would accept.
    HevcConfig config = configWithLengthSize(1);
    config.nalLengthSize = size;
    std::vector<uint8_t> out;
    EXPECT_FALSE(buildTileBitstream(config, payload.data(), payload.size(), out, kTileBitstreamCap));
  }
}

// A null pointer with a nonzero size and a valid pointer with size zero are both refused. The
// output starts with one byte, so the first check also shows that a refusal clears what was there
// before.
TEST(BuildTileBitstream, RefusesAMissingPayload) {
  HevcConfig config = configWithLengthSize(4);
  const Bytes payload = lengthPrefixed({{0xAA}});
  std::vector<uint8_t> out = {1};
  EXPECT_FALSE(buildTileBitstream(config, nullptr, payload.size(), out, kTileBitstreamCap));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(buildTileBitstream(config, payload.data(), 0, out, kTileBitstreamCap));
  EXPECT_TRUE(out.empty());
}

TEST(BuildTileBitstream, KeepsTheOutputWithinTheCap) {
  HevcConfig config = configWithLengthSize(4);
  const uint64_t ps = config.parameterSets.size();
  const Bytes payload = lengthPrefixed({Bytes(10, 0x26), Bytes(6, 0x02)});  // 14 + 10 output bytes
  struct Row {
    const char* label;
    uint64_t cap;
    bool builds;
  };
  // The first unit takes 4 + 10 bytes and the second 4 + 6, which makes 24 after the parameter
  // sets. A cap of ps + 16 leaves 2 bytes once the first unit is in, which is half a start code. A
  // cap of ps leaves no room for any unit.
  const std::vector<Row> rows = {
      {"output exactly the cap", ps + 24, true},
      {"output one byte over the cap", ps + 23, false},
      {"cap ends inside the second start code", ps + 16, false},
      {"parameter sets exactly the cap", ps, false},
      {"parameter sets over the cap", ps - 1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<uint8_t> out;
    EXPECT_EQ(buildTileBitstream(config, payload.data(), payload.size(), out, row.cap), row.builds);
    // This holds for refused builds too: output may be left behind, but the cap has to be checked
    // before bytes are added, not afterwards.
    EXPECT_LE(out.size(), row.cap);
  }
}

TEST(BuildTileBitstream, NeverExceedsACapSmallerThanOneStartCode) {
  // Without parameter sets only the units count against the cap, so a cap below 4 must
  // refuse the first start code rather than wrap around.
  HevcConfig config{.nalLengthSize = 4, .parameterSets = {}};
  // One unit of one byte gives 4 + 1 = 5 output bytes, so 5 is the first cap that builds. Cap 4
  // has room for the start code but not for the unit, and for caps 0 to 3 an unsigned cap - 4
  // would become huge.
  const Bytes payload = {0, 0, 0, 1, 0xAA};
  for (uint64_t cap = 0; cap <= 5; ++cap) {
    SCOPED_TRACE("cap " + std::to_string(cap));
    std::vector<uint8_t> out;
    bool ok = buildTileBitstream(config, payload.data(), payload.size(), out, cap);
    EXPECT_EQ(ok, cap == 5);
    EXPECT_LE(out.size(), cap);
  }
}

// The walk in place must give the build's verdict and bytes however the payload is cut into
// pieces (extents), including cuts inside a length field or a unit.
TEST(WalkTileBitstream, AgreesWithTheBuildForEveryCutOfThePayload) {
  std::vector<BitstreamRow> rows = bitstreamRows();
  // The expected units are left empty because this test never reads them; the build's result is
  // the reference here.
  rows.push_back({"many units", 4, lengthPrefixed({Bytes(5, 1), Bytes(1, 2), Bytes(9, 3), Bytes(2, 4)}), Bytes{}});
  for (const auto& row : rows) {
    HevcConfig config = configWithLengthSize(row.nalLengthSize);
    std::vector<uint8_t> built;
    const uint64_t ps = config.parameterSets.size();
    // The tighter caps make both functions stop partway. The row with two units needs 6 + 5 = 11
    // bytes after the parameter sets, so ps + 8 ends inside its second start code and ps + 13 lets
    // it through. For the row with many units, ps + 13 ends exactly behind the second start code
    // (4 + 5 + 4).
    for (uint64_t cap : {kTileBitstreamCap, ps + 8, ps + 13, ps}) {
      const bool builds = buildTileBitstream(config, row.payload.data(), row.payload.size(), built, cap);
      // Both ends are included: a cut at 0 or at the full size yields a single piece, since empty
      // pieces are not added.
      for (size_t cut = 0; cut <= row.payload.size(); ++cut) {
        SCOPED_TRACE(row.label + ", cap " + std::to_string(cap) + ", cut at " + std::to_string(cut));
        std::vector<std::span<const uint8_t>> pieces;
        if (cut > 0) pieces.push_back({row.payload.data(), cut});
        if (cut < row.payload.size()) pieces.push_back({row.payload.data() + cut, row.payload.size() - cut});
        std::vector<uint8_t> walked;
        // The receiver joins whatever chunks it is given, so only the total bytes are compared and
        // the walk may divide its output as it likes.
        auto size = walkTileBitstream(config, pieces, cap, [&](const uint8_t* data, size_t n) {
          walked.insert(walked.end(), data, data + n);
          return true;
        });
        ASSERT_EQ(size.has_value(), builds);
        if (builds) {
          EXPECT_EQ(*size, built.size());
          EXPECT_EQ(walked, built);
          EXPECT_EQ(walkTileBitstream(config, pieces, cap), size);  // without a receiver
        }
      }
    }
  }
}

// The receiver accepts two calls and refuses the third. A count of exactly 3 shows that the walk
// reports failure and does not call again after a refusal.
TEST(WalkTileBitstream, StopsWhenTheReceiverRefusesAPiece) {
  HevcConfig config = configWithLengthSize(4);
  const Bytes payload = lengthPrefixed({Bytes(3, 1), Bytes(3, 2)});
  const std::vector<std::span<const uint8_t>> pieces = {{payload.data(), payload.size()}};
  int calls = 0;
  EXPECT_FALSE(
      walkTileBitstream(config, pieces, kTileBitstreamCap, [&](const uint8_t*, size_t) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
  // No pieces at all counts as a missing payload, just as size zero does for the build.
  EXPECT_FALSE(walkTileBitstream(config, {}, kTileBitstreamCap));
}

}  // namespace
}  // namespace z8::hif::tests
