#include "z8/encode/huffman_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace z8::encode {
namespace {

using Bytes = std::vector<uint8_t>;

// zlib is the oracle: the pieces, joined in order, must inflate to the input joined in order,
// end the stream exactly at their end, and stay within the bound.
void expectInflatesBack(const std::vector<Bytes>& pieces, const std::string& label) {
  Bytes stream, expected;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Bytes out(huffmanDeflateBound(pieces[i].size()));
    size_t n = huffmanDeflate(pieces[i], i + 1 == pieces.size(), out.data());
    ASSERT_LE(n, out.size()) << label;
    stream.insert(stream.end(), out.begin(), out.begin() + std::ptrdiff_t(n));
    expected.insert(expected.end(), pieces[i].begin(), pieces[i].end());
  }
  Bytes back(expected.size() + 1);
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = stream.data();
  z.avail_in = uInt(stream.size());
  z.next_out = back.data();
  z.avail_out = uInt(back.size());
  int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END) << label << ": " << (z.msg ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << label << ": bytes after the final block";
  back.resize(z.total_out);
  EXPECT_TRUE(back == expected) << label;
}

Bytes generated(size_t n, const std::function<uint8_t(size_t)>& f) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = f(i);
  return b;
}

// Fibonacci counts 1, 2, 3, 5, ... over 22 symbols (with the end of block's count of 1): the
// Huffman code would be 22 bits deep, past deflate's 15.
Bytes fibonacciCounts() {
  Bytes b;
  uint32_t a = 1, c = 2;
  for (uint8_t s = 0; s < 22; ++s) {
    b.insert(b.end(), a, s);
    uint32_t next = a + c;
    a = c, c = next;
  }
  return b;
}

TEST(HuffmanDeflate, JoinedPiecesInflateToTheirInput) {
  std::mt19937 random(7);
  const Bytes noise = generated(300'000, [&](size_t) { return uint8_t(random()); });
  const Bytes ramp = generated(300'000, [](size_t i) { return uint8_t((i / 1000) % 7 + (i % 3) * 40); });
  struct Row {
    const char* label;
    std::vector<Bytes> pieces;
  } rows[] = {
      {"empty", {{}}},
      {"one byte", {{42}}},
      {"one value only", {Bytes(200'000, 0)}},
      {"two values", {generated(1000, [](size_t i) { return uint8_t(i % 2 ? 7 : 200); })}},
      {"noise: stored blocks", {noise}},
      {"a stored block's largest size and one past",
       {Bytes(noise.begin(), noise.begin() + 65535), Bytes(noise.begin(), noise.begin() + 65536)}},
      {"counts deeper than 15 bits", {fibonacciCounts()}},
      {"several blocks whose codes differ", {ramp}},
      {"many pieces, some of one byte", {ramp, {1}, noise, {}, {9}, Bytes(70'000, 3)}},
  };
  for (const auto& row : rows) expectInflatesBack(row.pieces, row.label);
}

TEST(HuffmanDeflate, CodesSkewedBytesInFewerBytesThanTheInput) {
  // The picture case: small differences between rows, mostly near zero.
  std::mt19937 random(3);
  std::geometric_distribution<int> small(0.3);
  Bytes rows = generated(1 << 20, [&](size_t) { return uint8_t(small(random) * (random() % 2 ? 1 : -1)); });
  Bytes out(huffmanDeflateBound(rows.size()));
  size_t n = huffmanDeflate(rows, true, out.data());
  EXPECT_LT(n, rows.size() / 2);
}

}  // namespace
}  // namespace z8::encode
