// Standard-input reading for "--packets -": the 64 MiB cap holds across chunks, and for a file
// on standard input, which is mapped.
#include <gtest/gtest.h>

#include <cstdio>

#include "z8/preflight/command_line.h"

namespace z8::preflight {
namespace {

std::FILE* streamOf(size_t size) {
  std::FILE* f = std::tmpfile();
  std::vector<uint8_t> bytes(size, 0x5A);
  if (size > 0) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

TEST(ReadWholeStream, AcceptsExactlySixtyFourMebibytesAndRefusesOneByteMore) {
  struct Case {
    const char* label;
    size_t size;
    InputStatus expected;
  };
  const Case cases[] = {
      {"empty", 0, InputStatus::failed},
      {"one short chunk", 100, InputStatus::ok},
      {"exactly one chunk", kStdinChunk, InputStatus::ok},
      {"exactly 64 MiB", size_t(kMaxInputBytes), InputStatus::ok},
      {"64 MiB and one byte", size_t(kMaxInputBytes) + 1, InputStatus::failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::FILE* f = streamOf(c.size);
    WholeInputBytes out;
    EXPECT_EQ(readWholeStream(f, out), c.expected);
    if (c.expected == InputStatus::ok) { EXPECT_EQ(out.bytes().size(), c.size); }
    std::fclose(f);
  }
}

}  // namespace
}  // namespace z8::preflight
