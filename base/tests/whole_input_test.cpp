#include "z8/base/whole_input.h"

#include <gtest/gtest.h>

namespace z8 {
namespace {

class FailingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool failed() const override { return true; }
};

TEST(WholeInput, KeepsExactlyTheCapInAnyPiecesAndRefusesOneByteMore) {
  struct Row {
    const char* label;
    size_t size;
    size_t piece;
    WholeInput expected;
  };
  const uint64_t cap = 3 * kInputChunk + 5;
  const Row rows[] = {
      {"empty", 0, SIZE_MAX, WholeInput::failed},
      {"one byte", 1, SIZE_MAX, WholeInput::ok},
      {"the cap in whole chunks", cap, SIZE_MAX, WholeInput::ok},
      {"the cap in pieces of 7", cap, 7, WholeInput::ok},
      {"one byte over the cap", cap + 1, SIZE_MAX, WholeInput::tooLarge},
      {"one byte over the cap in pieces of 1000", cap + 1, 1000, WholeInput::tooLarge},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    std::vector<uint8_t> bytes(r.size, 0x5A);
    MemorySource source(bytes.data(), bytes.size(), r.piece);
    std::vector<uint8_t> out;
    EXPECT_EQ(readWholeInput(source, cap, out), r.expected);
    if (r.expected == WholeInput::ok) {
      EXPECT_EQ(out, bytes);
    }
  }
}

TEST(WholeInput, ASourceErrorFailsEvenAfterBytesArrived) {
  std::vector<uint8_t> bytes(100, 1);
  FailingSource source(bytes.data(), bytes.size());
  std::vector<uint8_t> out;
  EXPECT_EQ(readWholeInput(source, 1000, out), WholeInput::failed);
}

}  // namespace
}  // namespace z8
