/*
 * Checks that caseKey joins names differing only in case and keeps others apart, including bytes
 * that are not UTF-8, and that caseKeyOf returns caseless characters unchanged.
 */
#include "z8/base/case_key.h"

#include <gtest/gtest.h>

#include <string>

namespace z8 {
namespace {

TEST(CaseKey, NamesOneCaseIgnoringFileSystemTakesForOneShareAKey) {
  struct Case {
    const char* label;
    std::string a, b;
    // Whether the two keys must be equal; the rows never fix what a key looks like, so its form
    // may change.
    bool same;
  } cases[] = {
      {"ASCII", "Photo.HEIC", "photo.heic", true},
      {"E acute", "\xC3\x89.png", "\xC3\xA9.png", true},
      {"A diaeresis", "\xC3\x84.png", "\xC3\xA4.png", true},
      {"E acute is not A diaeresis", "\xC3\x89.png", "\xC3\x84.png", false},
      {"final sigma folds with sigma", "\xCF\x82", "\xCE\xA3", true},
      {"Kelvin sign folds to k", "\xE2\x84\xAA", "k", true},
      {"dotless i upper-cases to I", "\xC4\xB1", "i", true},
      {"I with dot has no simple fold", "\xC4\xB0", "i", false},
      {"capital sharp s folds to sharp s", "\xE1\xBA\x9E", "\xC3\x9F", true},
      {"Deseret, beyond the first plane", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
      {"Cherokee", "\xE1\x8F\xB8", "\xE1\x8F\xB0", true},
      {"digits differ", "a1", "a2", false},
      {"not UTF-8 stays apart", "\xC3", "\xC4", false},
      {"not UTF-8 is not its code point", "\xC3", "\xC3\x83", false},
  };
  for (const Case& c : cases) EXPECT_EQ(caseKey(c.a) == caseKey(c.b), c.same) << c.label;
}

TEST(CaseKey, KeepsCodePointsWithoutAnotherCase) {
  // The last character lies beyond the first plane, so a key cut to 16 bits would fail here. The
  // cast prints the code point as a number.
  for (char32_t c : {U'1', U'.', U'~', U'\u4E2D', U'\U0001F600'}) EXPECT_EQ(caseKeyOf(c), c) << unsigned(c);
}

}  // namespace
}  // namespace z8
