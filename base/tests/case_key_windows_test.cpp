// The case keys against the system's own comparison of names (CompareStringOrdinal ignoring case,
// as NTFS compares them): names Windows takes for one must share a key, or a folder's outputs
// could replace each other there. The other way round is allowed: a key may join names that
// Windows keeps apart (the Kelvin sign and k), which costs only a rename.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "z8/base/case_key.h"

namespace z8 {
namespace {

bool systemTakesForOne(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

TEST(CaseKeyOnWindows, TheSystemTakesTheLaneNamesForOne) {
  EXPECT_TRUE(systemTakesForOne(L"\u00C9.png", L"\u00E9.png"));
  EXPECT_TRUE(systemTakesForOne(L"\u00C4.png", L"\u00E4.png"));
  EXPECT_FALSE(systemTakesForOne(L"\u00C9.png", L"\u00C4.png"));
}

// Every character of the first plane (surrogates aside), ordered by the system's comparison: each
// run that it takes for one character has one key.
TEST(CaseKeyOnWindows, CharactersTheSystemTakesForOneShareAKey) {
  std::vector<wchar_t> all;
  for (unsigned c = 1; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) all.push_back(wchar_t(c));
  auto order = [](wchar_t a, wchar_t b) { return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_LESS_THAN; };
  std::stable_sort(all.begin(), all.end(), order);
  int disagreements = 0;
  for (size_t i = 1; i < all.size(); ++i)
    if (!order(all[i - 1], all[i]) && caseKeyOf(char32_t(all[i - 1])) != caseKeyOf(char32_t(all[i])) &&
        ++disagreements <= 10)
      ADD_FAILURE() << std::hex << "U+" << unsigned(all[i - 1]) << " and U+" << unsigned(all[i])
                    << " are one name on Windows but have two keys";
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace z8
