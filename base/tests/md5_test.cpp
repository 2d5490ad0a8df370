/*
 * Checks md5Hex against known digests, written in lower-case hex.
 */
#include "z8/base/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace z8 {
namespace {

TEST(Md5, MatchesTheReferenceVectors) {
  const std::string abc = "abc";
  // No bytes at all is valid input, and the null pointer must then not be read.
  EXPECT_EQ(md5Hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()), "900150983cd24fb0d6963f7d28e17f72");
  const std::string longer(1000, 'a');  // several blocks and a two-block tail
  EXPECT_EQ(md5Hex(reinterpret_cast<const uint8_t*>(longer.data()), 1000), "cabe45dcc9ae5b66ba86600cca6b8ba8");
}

}  // namespace
}  // namespace z8
