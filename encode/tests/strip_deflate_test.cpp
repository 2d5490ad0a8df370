#include "z8/encode/strip_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace z8::encode {
namespace {

using Bytes = std::vector<uint8_t>;

// zlib's inflate is the oracle: the strips, each primed with what came before it and joined in
// order behind the header, must inflate to the input joined in order, end the stream exactly at
// their end, and stay within the bound.
void expectInflatesBack(const std::vector<Bytes>& strips, int level, bool runsOnly, const std::string& label) {
  Bytes stream(2), all;
  StripDeflater::header(level, stream.data());
  StripDeflater deflater(level, runsOnly);
  for (size_t i = 0; i < strips.size(); ++i) {
    Bytes out(StripDeflater::bound(strips[i].size(), runsOnly));
    const size_t n = deflater.deflate(strips[i], all, i + 1 == strips.size(), out.data());
    ASSERT_GT(n, 0u) << label;
    ASSERT_LE(n, out.size()) << label;
    stream.insert(stream.end(), out.begin(), out.begin() + std::ptrdiff_t(n));
    all.insert(all.end(), strips[i].begin(), strips[i].end());
  }
  const uLong adler = adler32(1, all.data(), uInt(all.size()));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(uint8_t(adler >> shift));
  Bytes back(all.size() + 1);
  z_stream z{};
  ASSERT_EQ(inflateInit(&z), Z_OK);
  z.next_in = stream.data();
  z.avail_in = uInt(stream.size());
  z.next_out = back.data();
  z.avail_out = uInt(back.size());
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END) << label << ": " << (z.msg ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << label << ": bytes after the stream";
  back.resize(z.total_out);
  EXPECT_TRUE(back == all) << label;
}

TEST(StripDeflate, JoinedStripsInflateToTheirInput) {
  std::mt19937 random(11);
  Bytes noise(400'000), rows(300'000);
  for (auto& b : noise) b = uint8_t(random());
  // Repeats that reach back across a strip's start: found only through the priming.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((i % 24'001) * 7 + (i % 24'001) / 300);
  const Bytes half(rows.begin(), rows.begin() + 150'000), rest(rows.begin() + 150'000, rows.end());
  struct Row {
    const char* label;
    int level;
    std::vector<Bytes> strips;
    bool runsOnly = false;
  } cases[] = {
      {"one strip", 6, {rows}},
      {"one byte", 6, {{42}}},
      {"incompressible noise in two strips", 6, {noise, noise}},
      {"strips that repeat across their joins", 6, {half, rest, half, {1}, rest}},
      {"fastest level", 1, {half, rest}},
      {"slowest level", 9, {rest, noise, half}},
      {"runs only, across joins", 6, {half, rest, {1}, half}, true},
      {"runs only, noise then zeros", 6, {noise, Bytes(70'000), {7}}, true},
  };
  for (const auto& c : cases) expectInflatesBack(c.strips, c.level, c.runsOnly, c.label);
}

TEST(StripDeflate, PrimingFindsRepeatsAcrossTheJoin) {
  std::mt19937 random(5);
  Bytes strip(20'000);
  for (auto& b : strip) b = uint8_t(random());
  StripDeflater deflater(6);
  Bytes out(StripDeflater::bound(strip.size()));
  const size_t alone = deflater.deflate(strip, {}, false, out.data());
  const size_t primed = deflater.deflate(strip, strip, false, out.data());
  EXPECT_GT(alone, strip.size());
  EXPECT_LT(primed, strip.size() / 20);
}

TEST(StripDeflate, WritesAValidHeaderForEveryLevel) {
  for (int level = 1; level <= 9; ++level) {
    uint8_t h[2];
    StripDeflater::header(level, h);
    EXPECT_EQ(h[0], 0x78) << level;
    EXPECT_EQ((h[0] * 256 + h[1]) % 31, 0) << level;
    EXPECT_EQ(h[1] & 0x20, 0) << level << ": no preset dictionary";
  }
}

}  // namespace
}  // namespace z8::encode
