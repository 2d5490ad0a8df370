/*
 * Checks that separately compressed strips, appended byte for byte, form one valid deflate stream.
 * The strips come from libdeflate, from zlib or from both in turn, and in a second test from whole
 * zlib streams that are reopened so that more can follow. Both tests collect the compressed pieces
 * and their inputs side by side and hand them to one helper, which wraps the pieces as a zlib
 * stream and inflates it. The remaining tests cover broken streams, missing room and the two
 * header bytes.
 */
#include "z8/encode/strip_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace z8::encode {
namespace {

using Bytes = std::vector<uint8_t>;

// zlib's inflate is the oracle: the pieces joined in order behind the header must inflate to
// their inputs joined in order and end the stream exactly at their end.
void expectInflatesBack(const Bytes& pieces, const Bytes& all, const std::string& label) {
  // A zlib stream is two header bytes, the deflate data and an Adler-32 of the input. The level in
  // the header is only a hint to readers, so 6 serves pieces of every level.
  Bytes stream(2);
  StripDeflater::header(6, stream.data());
  stream.insert(stream.end(), pieces.begin(), pieces.end());
  const uLong adler = adler32(1, all.data(), uInt(all.size()));
  // The checksum goes out high byte first: 0x11223344 becomes 11 22 33 44.
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(uint8_t(adler >> shift));
  // The spare byte lets output that is one byte too long show up as a wrong size.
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
  // Input left over means that a piece before the last one already ended the stream.
  EXPECT_EQ(z.avail_in, 0u) << label << ": bytes after the stream";
  back.resize(z.total_out);
  EXPECT_TRUE(back == all) << label;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
Bytes noiseOf(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(random());
  return b;
}

TEST(StripDeflate, JoinedStripsInflateToTheirInput) {
  const Bytes noise = noiseOf(400'000, 11);
  Bytes rows(300'000);
  // The pattern repeats every 24,001 bytes, which is within deflate's 32 KiB window, so there are
  // distant matches to find. Byte 300 is 2100 + 1, cut to 53.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((i % 24'001) * 7 + (i % 24'001) / 300);
  const Bytes half(rows.begin(), rows.begin() + 150'000), rest(rows.begin() + 150'000, rows.end());
  struct Row {
    const char* label;
    int level;
    std::vector<Bytes> strips;
    // ZlibStripDeflater at `level` on every strip (zlib), or on every other one from the first
    // (alternate, libdeflate's level 6 on the rest).
    enum { libdeflate, zlib, alternate } coder = libdeflate;
    std::optional<ZlibStripDeflater::Search> search = std::nullopt;  // zlib's, in place of the level's
  } cases[] = {
      {"one strip", 6, {rows}},
      {"one byte", 6, {{42}}},
      {"an empty strip between others", 6, {half, {}, rest}},
      {"incompressible noise in two strips (stored blocks)", 6, {noise, noise}},
      {"short strips (fixed codes)", 6, {{1, 2, 3}, {4}, {5, 5, 5, 5, 5, 5}, {6}}},
      {"zeros, then rows, then noise", 6, {Bytes(200'000), half, noise, {7}}},
      {"fastest level", 1, {half, noise, rest}},
      {"slowest level", 12, {rest, noise, half}},
      {"zlib: runs, then rows", 9, {Bytes(300'000, 5), half, Bytes(70'000, 9)}, Row::zlib},
      {"zlib: noise (stored blocks), an empty strip and one byte", 9, {noise, {}, {42}}, Row::zlib},
      {"zlib's and libdeflate's strips in turn", 9, {Bytes(100'000, 1), half, Bytes(100'000, 2), rest}, Row::alternate},
      {"zlib with a search of its own, in turn with libdeflate",
       9,
       {half, Bytes(100'000, 3), noise, rest},
       Row::alternate,
       ZlibStripDeflater::Search{4, 16, 258, 2560}},
  };
  for (const auto& c : cases) {
    // One coder of each kind serves all strips of a case, so state left over from one strip would
    // spoil the next. Both are built even where the case uses one; in the alternating cases the
    // row's level goes to zlib.
    StripDeflater deflater(c.coder == Row::libdeflate ? c.level : 6);
    ZlibStripDeflater zlib(c.coder == Row::libdeflate ? 9 : c.level, c.search);
    Bytes joined, all;
    for (size_t i = 0; i < c.strips.size(); ++i) {
      Bytes out(StripDeflater::bound(c.strips[i].size()));
      // Only the last strip may end the stream. The others must leave it open and stop at a whole
      // byte, because they are joined by plain appending.
      const bool last = i + 1 == c.strips.size();
      const bool byZlib = c.coder == Row::zlib || (c.coder == Row::alternate && i % 2 == 0);
      const size_t n =
          byZlib ? zlib.deflate(c.strips[i], last, out.data()) : deflater.deflate(c.strips[i], last, out.data());
      // An empty strip has to produce bytes as well.
      ASSERT_GT(n, 0u) << c.label;
      // StripDeflater::bound sizes the buffer for both coders, so zlib's strips must keep within
      // it too.
      ASSERT_LE(n, out.size()) << c.label;
      joined.insert(joined.end(), out.begin(), out.begin() + std::ptrdiff_t(n));
      all.insert(all.end(), c.strips[i].begin(), c.strips[i].end());
    }
    expectInflatesBack(joined, all, c.label);
  }
}

// Whole raw deflate streams from zlib, of every block type and ending at every bit of a byte
// (pieces of 1 to 40 bytes under the fixed code), joined by continueAfter.
TEST(StripDeflate, ContinuesStreamsOfEveryBlockTypeFromAnotherCoder) {
  struct Way {
    const char* label;
    int level, strategy;
  } ways[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
              {"fixed codes", 6, Z_FIXED},
              {"Huffman codes only", 6, Z_HUFFMAN_ONLY},
              {"dynamic codes with matches", 9, Z_DEFAULT_STRATEGY}};
  const Bytes noise = noiseOf(100'000, 3);
  for (const Way& way : ways) {
    Bytes joined, all;
    for (size_t n = 1; n <= 40; ++n) {
      // Fixed codes get pieces of 1 to 40 bytes; the other ways get 2,500 to 100,000, the last
      // being the whole noise.
      Bytes piece(noise.begin(), noise.begin() + std::ptrdiff_t(n * (way.strategy == Z_FIXED ? 1 : 2500)));
      for (size_t i = 0; i < piece.size(); i += 7) piece[i] = 0;  // something to match
      z_stream z{};
      // Negative window bits make zlib write raw deflate, with no header or checksum between the
      // pieces.
      ASSERT_EQ(deflateInit2(&z, way.level, Z_DEFLATED, -15, 8, way.strategy), Z_OK);
      Bytes out(deflateBound(&z, uLong(piece.size())) + 8);
      z.next_in = piece.data();
      z.avail_in = uInt(piece.size());
      z.next_out = out.data();
      // Keeps the 8 extra bytes out of zlib's reach, as room for what continueAfter appends.
      z.avail_out = uInt(out.size() - 8);
      ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
      size_t size = z.total_out;
      deflateEnd(&z);
      // Piece 40 keeps its final block and so ends the joined stream; the 39 before it are changed
      // in place to let another piece follow.
      if (n < 40) {
        const std::optional<size_t> continued = continueAfter(out.data(), size, out.size());
        ASSERT_TRUE(continued) << way.label << ", piece " << n;
        // An empty stored block needs 3 bits, padding to a whole byte and 4 length bytes. That
        // adds 4 bytes if the bits fit into the last byte, otherwise 5.
        ASSERT_LE(*continued, size + 5);
        size = *continued;
      }
      joined.insert(joined.end(), out.begin(), out.begin() + std::ptrdiff_t(size));
      all.insert(all.end(), piece.begin(), piece.end());
    }
    expectInflatesBack(joined, all, way.label);
  }
}

TEST(StripDeflate, RefusesBrokenStreamsAndTooLittleRoom) {
  StripDeflater deflater(6);
  Bytes rows(50'000);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7 + i / 300);
  Bytes out(StripDeflater::bound(rows.size()));
  const size_t n = deflater.deflate(rows, true, out.data());
  ASSERT_TRUE(findFinalBlock({out.data(), n}));
  EXPECT_FALSE(findFinalBlock({out.data(), n / 2})) << "cut short";
  EXPECT_FALSE(findFinalBlock({})) << "empty";
  // Bits are read from the lowest up: 0x07 sets the final bit, then gives type 3, which deflate
  // reserves.
  const uint8_t reservedType[] = {0x07, 0x00};
  EXPECT_FALSE(findFinalBlock(reservedType)) << "block type 3";
  // A final stored block with LEN 2. NLEN would have to be its complement, 0xfffd, but is 0.
  const uint8_t storedMismatch[] = {0x01, 0x02, 0x00, 0x00, 0x00, 0xaa, 0xbb};
  EXPECT_FALSE(findFinalBlock(storedMismatch)) << "LEN and NLEN disagree";
  // LEN 5 and NLEN 0xfffa agree here, but one data byte follows instead of five.
  const uint8_t storedShort[] = {0x01, 0x05, 0x00, 0xfa, 0xff, 0xaa};
  EXPECT_FALSE(findFinalBlock(storedShort)) << "stored bytes missing";
  // No block that says it is the last.
  const uint8_t emptyStored[] = {0x00, 0x00, 0x00, 0xff, 0xff};
  // The block itself is well formed, with LEN 0 and NLEN 0xffff, but its final bit is clear and
  // nothing follows.
  EXPECT_FALSE(findFinalBlock(emptyStored));
  // The capacity equals the stream's size, so not one byte can be added.
  EXPECT_FALSE(continueAfter(out.data(), n, n)) << "no room for the stored block";
}

TEST(StripDeflate, WritesAValidHeaderForEveryLevel) {
  for (int level = 0; level <= 12; ++level) {
    uint8_t h[2];
    StripDeflater::header(level, h);
    // The low digit 8 means deflate, the high digit 7 a 32 KiB window.
    EXPECT_EQ(h[0], 0x78) << level;
    // The two bytes read as one big-endian number must divide by 31: 0x789c is 30876, or 31 * 996.
    EXPECT_EQ((h[0] * 256 + h[1]) % 31, 0) << level;
    EXPECT_EQ(h[1] & 0x20, 0) << level << ": no preset dictionary";
  }
}

}  // namespace
}  // namespace z8::encode
