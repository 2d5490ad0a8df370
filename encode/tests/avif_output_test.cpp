#include "z8/encode/avif_output.h"

#include <gtest/gtest.h>

namespace z8::encode {
namespace {

// The bytes are the same for any number of threads; a build without libavif says it writes none.
TEST(AvifOutput, WritesTheSameBytesOnAnyNumberOfThreads) {
  picture::RgbImage p;
  p.allocate(640, 400, 16);
  for (uint32_t y = 0; y < p.height; ++y)
    for (size_t i = 0; i < p.rowBytes(); ++i) p.row(y)[i] = uint8_t(i * 5 + y * 3 + (i * y) % 7);
  Outcome<std::vector<uint8_t>> one = encodeAvif(p, {}, 1);
  ASSERT_EQ(one.ok(), kWritesAvif);
  if (!kWritesAvif) {
    EXPECT_EQ(one.failure().message, "this build of z8_host writes no AVIF.");
    return;
  }
  EXPECT_EQ(std::string(one.value().begin() + 4, one.value().begin() + 12), "ftypavif");
  for (unsigned threads : {2u, 5u}) {
    Outcome<std::vector<uint8_t>> again = encodeAvif(p, {}, threads);
    ASSERT_TRUE(again.ok()) << threads;
    EXPECT_EQ(again.value(), one.value()) << threads << " threads";
  }
}

}  // namespace
}  // namespace z8::encode
