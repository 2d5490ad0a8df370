/*
 * Checks reading a source to its end into one buffer under a cap on the bytes. Sources in memory
 * stand for files and pipes: they hand out their bytes in pieces of a chosen size, and subclasses
 * change whether the size is known or an error is reported. Content is compared just for reads
 * that succeed.
 */
#include "z8/base/whole_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace z8 {
namespace {

// Reports an error from the start, yet still has its bytes to give.
class FailingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool failed() const override { return true; }
};

// A pipe: no size known in advance, so the buffer grows as the bytes come.
class UnhintedSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  uint64_t sizeHint() const override { return 0; }
};

TEST(WholeInput, KeepsExactlyTheCapInAnyPiecesAndRefusesOneByteMore) {
  struct Row {
    const char* label;
    size_t size;
    size_t piece;
    WholeInput expected;
  };
  // The 5 bytes beyond three chunks catch a limit that is counted in whole chunks.
  const uint64_t cap = 3 * kInputChunk + 5;
  // An empty source is expected to fail, not to succeed with no bytes. SIZE_MAX puts no bound on
  // the piece.
  const Row rows[] = {
      {"empty", 0, SIZE_MAX, WholeInput::failed},
      {"one byte", 1, SIZE_MAX, WholeInput::ok},
      {"the cap in whole chunks", cap, SIZE_MAX, WholeInput::ok},
      {"the cap in pieces of 7", cap, 7, WholeInput::ok},
      {"one byte over the cap", cap + 1, SIZE_MAX, WholeInput::tooLarge},
      {"one byte over the cap in pieces of 1000", cap + 1, 1000, WholeInput::tooLarge},
  };
  for (const auto& r : rows) {
    for (bool hinted : {true, false}) {
      SCOPED_TRACE(std::string(r.label) + (hinted ? ", size known" : ", size unknown"));
      std::vector<uint8_t> bytes(r.size);
      // As 7 is odd, the pattern repeats after 256 bytes, not sooner, so a piece of 7 lost or
      // stored twice shows up.
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
      MemorySource known(bytes.data(), bytes.size(), r.piece);
      UnhintedSource unknown(bytes.data(), bytes.size(), r.piece);
      InputBuffer out;
      EXPECT_EQ(readWholeInput(hinted ? static_cast<ByteSource&>(known) : unknown, cap, out), r.expected);
      if (r.expected == WholeInput::ok) {
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.bytes().begin(), out.bytes().end()));
      }
    }
  }
}

// 100 bytes are far below the cap of 1000, so the cap cannot be the cause of the failure.
TEST(WholeInput, ASourceErrorFailsEvenAfterBytesArrived) {
  std::vector<uint8_t> bytes(100, 1);
  FailingSource source(bytes.data(), bytes.size());
  InputBuffer out;
  EXPECT_EQ(readWholeInput(source, 1000, out), WholeInput::failed);
}

}  // namespace
}  // namespace z8
