// Small compositions of the fixture builder shared by the reader's tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "z8/hif/document.h"
#include "z8/testing/heif_builder.h"

namespace z8::hif::tests {

using namespace z8::testing;

// ftyp, then one meta box holding a handler and `children`, then `after` at the top level.
inline Bytes fileWithMeta(const std::vector<Bytes>& children, const std::vector<Bytes>& after = {}) {
  std::vector<Bytes> all = {hdlr()};
  all.insert(all.end(), children.begin(), children.end());
  return concat({ftyp(), meta(all), concat(after)});
}

// The boxes every parse needs: primary item 1, its info, its location and an empty ipco.
inline Bytes primaryPitm() { return pitm(1); }
inline Bytes primaryIinf() { return iinf({infe(1, "hvc1")}); }
inline Bytes primaryIloc() { return iloc({}, {{.itemId = 1, .extents = {{.offset = 0, .length = 4}}}}); }

// An infe box of `version` whose content (version and flags included) is `contentSize` bytes,
// at least 12.
inline Bytes infeOfContentSize(uint8_t version, size_t contentSize) {
  return fullBox("infe", version, 0, ByteWriter().u16(7).u16(0).code("hvc1").raw(Bytes(contentSize - 12, 0)).bytes());
}

// `count` copies of one box back to back, for the limit tests' many-children boxes.
inline Bytes repeated(const Bytes& box, size_t count) {
  Bytes out;
  out.reserve(box.size() * count);
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), box.begin(), box.end());
  return out;
}

// Whether each mode accepts a file: the two modes differ only where a row says so.
struct Outcome {
  bool lenient;
  bool strict;
};
inline constexpr Outcome kBoth{true, true};
inline constexpr Outcome kNeither{false, false};
inline constexpr Outcome kLenientOnly{true, false};

// Parses in both modes against the row's outcome; returns the lenient document.
inline Document expectParse(const Bytes& file, Outcome expected) {
  Document strictDoc;
  EXPECT_EQ(parseDocument(file.data(), file.size(), ParseMode::strict, strictDoc), expected.strict) << "strict";
  Document doc;
  EXPECT_EQ(parseDocument(file.data(), file.size(), ParseMode::lenient, doc), expected.lenient) << "lenient";
  return doc;
}

inline ByteSpan spanOf(const Bytes& b) { return {b.data(), b.size()}; }

}  // namespace z8::hif::tests
