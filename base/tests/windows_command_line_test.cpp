/*
 * Checks that arguments are quoted so that a Windows program receives them unchanged. A table
 * pairs arguments with their quoted forms, and a second test covers whole lines and the input that
 * must be refused. On Windows the table's arguments also go through one line and back out of the
 * system's parser, so the expected forms are themselves put to the test.
 */
#include "z8/base/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "z8/base/windows_system.h"
#endif

namespace z8 {
namespace {

struct QuoteCase {
  const char* label;
  const char* argument;
  const char* quoted;
};

// The run time's rules: 2n backslashes before a quote are n backslashes and the quote toggles
// quoting; 2n + 1 are n backslashes and a literal quote; backslashes elsewhere are literal.
const QuoteCase kQuoteCases[] = {
    {"plain word", "plain", "plain"},
    {"empty", "", "\"\""},
    {"space", "a b", "\"a b\""},
    {"tab", "a\tb", "\"a\tb\""},
    {"newline", "a\nb", "\"a\nb\""},
    {"inner quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    {"quote alone needs quoting", "a\"b", "\"a\\\"b\""},
    {"backslashes inside stay", "C:\\dir\\file", "C:\\dir\\file"},
    {"trailing backslash of a quoted folder doubles", "C:\\my dir\\", "\"C:\\my dir\\\\\""},
    {"two trailing backslashes double", "a b\\\\", "\"a b\\\\\\\\\""},
    {"backslash before a quote", "a\\\"b", "\"a\\\\\\\"b\""},
    {"UNC folder with a space", "\\\\server\\my share\\", "\"\\\\server\\my share\\\\\""},
    {"trailing backslash unquoted stays", "C:\\dir\\", "C:\\dir\\"},
    {"UTF-8 untouched", "caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
};

TEST(WindowsCommandLine, QuotesEachArgumentByTheRunTimesRules) {
  for (const QuoteCase& c : kQuoteCases) {
    SCOPED_TRACE(c.label);
    // For a\"b the backslash doubles and the quote gets one of its own, which makes three: by the
    // 2n + 1 rule they read back as one backslash and a literal quote. In "C:\my dir\\" the
    // doubled pair reads as one backslash and leaves the last quote free to close the argument.
    EXPECT_EQ(quoteWindowsArgument(c.argument), c.quoted);
  }
}

TEST(WindowsCommandLine, QuotesTheProgramAlwaysAndRefusesWhatNoLineCanCarry) {
  EXPECT_EQ(windowsCommandLine("C:\\Program Files\\z8\\preflight.exe", {"--packets", "C:\\in put\\"}),
            "\"C:\\Program Files\\z8\\preflight.exe\" --packets \"C:\\in put\\\\\"");
  // The program is quoted even without a space, unlike the bare --packets above.
  EXPECT_EQ(windowsCommandLine("p.exe", {}), "\"p.exe\"");
  // Backslashes do not escape quotes in the program's name, so a quote there has no written form.
  EXPECT_EQ(windowsCommandLine("a\"b.exe", {}), std::nullopt);
  // The explicit length keeps the NUL inside the string; a plain literal would end at it. A
  // command line ends at its first NUL, so the rest of the argument would be lost.
  EXPECT_EQ(windowsCommandLine("p.exe", {std::string("a\0b", 3)}), std::nullopt);
  EXPECT_EQ(windowsCommandLine(std::string("p\0.exe", 6), {}), std::nullopt);
}

#ifdef _WIN32
// Windows' own parser takes each line apart into exactly the arguments put in.
TEST(WindowsCommandLine, WindowsSplitsTheLineIntoTheSameArguments) {
  std::vector<std::string> args;
  for (const QuoteCase& c : kQuoteCases) args.push_back(c.argument);
  const std::optional<std::string> line = windowsCommandLine("C:\\some dir\\p.exe", args);
  ASSERT_TRUE(line);
  const std::optional<std::wstring> wide = wideFromUtf8(*line);
  ASSERT_TRUE(wide);
  int count = 0;
  LPWSTR* parsed = ::CommandLineToArgvW(wide->c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  // One more than the arguments, for the program at index 0. This must hold before the loop reads
  // parsed[i + 1].
  ASSERT_EQ(size_t(count), args.size() + 1);
  EXPECT_EQ(utf8FromWide(parsed[0]), "C:\\some dir\\p.exe");
  for (size_t i = 0; i < args.size(); ++i) {
    SCOPED_TRACE(kQuoteCases[i].label);
    EXPECT_EQ(utf8FromWide(parsed[i + 1]), args[i]);
  }
  ::LocalFree(parsed);
}
#endif

}  // namespace
}  // namespace z8
