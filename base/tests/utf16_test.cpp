/*
 * Checks the conversions between UTF-8 and UTF-16 from one table: each row's bytes must give the
 * stated UTF-16, or nothing when they are malformed, and each well-formed row must also come back
 * as the same bytes. On Windows the system's converter runs over the same rows, which tests the
 * table as well as the code. Unpaired surrogates get their own test, as no valid UTF-8 produces
 * them.
 */
#include "z8/base/utf16.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace z8 {
namespace {

struct Utf8Case {
  const char* label;
  std::string utf8;
  // Nothing marks bytes that must be refused, which differs from the empty string that empty input
  // gives.
  std::optional<std::u16string> utf16;
};

const Utf8Case kUtf8Cases[] = {
    {"empty", "", u""},
    {"ASCII", "a b/C:\\", u"a b/C:\\"},
    {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"four bytes become a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"overlong slash", "\xC0\xAF", std::nullopt},
    {"overlong three bytes", "\xE0\x80\xAF", std::nullopt},
    {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
    {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
    {"cut short", "ab\xE2\x82", std::nullopt},
    {"lone continuation", "\x80", std::nullopt},
    {"invalid lead", "\xFF", std::nullopt},
    {"continuation missing", "\xC3(", std::nullopt},
};

TEST(Utf16, ConvertsUtf8StrictlyBothWays) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
    if (c.utf16) { EXPECT_EQ(utf8FromUtf16(*c.utf16), c.utf8); }
#ifdef _WIN32
    // Windows' own converter agrees on what is UTF-8 and what it becomes.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(), int(c.utf8.size()), nullptr, 0);
    // The empty row is left out: MultiByteToWideChar returns 0 for a length of 0, just as it does
    // for malformed bytes.
    if (c.utf16 && !c.utf8.empty()) {
      std::wstring w(size_t(n), L'\0');
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(), int(c.utf8.size()), w.data(), n);
      EXPECT_EQ(std::u16string(w.begin(), w.end()), *c.utf16);
    } else if (!c.utf16) {
      EXPECT_EQ(n, 0);
    }
#endif
  }
}

TEST(Utf16, RefusesLoneSurrogates) {
  const std::u16string cases[] = {std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
                                  std::u16string{u'a', char16_t(0xD83D), u'b'},
                                  std::u16string{char16_t(0xDE00), char16_t(0xD83D)}};
  for (const auto& c : cases) EXPECT_EQ(utf8FromUtf16(c), std::nullopt);
}

}  // namespace
}  // namespace z8
