/*
 * Compares printable() with exact expected bytes: well-formed UTF-8 text passes unchanged, while
 * control characters and malformed sequences turn byte by byte into \x and two lowercase hex
 * digits.
 */
#include "z8/host/report_text.h"

#include <gtest/gtest.h>

namespace z8::host {
namespace {

TEST(ReportText, EscapesControlCharactersAndWhatIsNotUtf8AndKeepsTheRest) {
  // In the CSI row the literal is split after \x9b because a hex escape takes in all hex digits
  // that follow, so the letter b would join it.
  struct Row {
    const char* label;
    std::string in, out;
  } rows[] = {
      {"plain", "a b.heic", "a b.heic"},
      {"backslash kept", "a\\n.heic", "a\\n.heic"},
      {"line feed", "new\nline.heic", "new\\x0aline.heic"},
      {"carriage return, tab, escape, delete", "\r\t\x1b[2J\x7f", "\\x0d\\x09\\x1b[2J\\x7f"},
      {"C1 control (CSI)",
       "a\xc2\x9b"
       "b",
       "a\\xc2\\x9bb"},
      {"two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
      {"no lead byte", "\xff\xfe.heic", "\\xff\\xfe.heic"},
      {"cut short", "a\xe2\x82", "a\\xe2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  // A mismatch does not end the loop, so one run names every failing row.
  for (const auto& row : rows) EXPECT_EQ(printable(row.in), row.out) << row.label;
}

}  // namespace
}  // namespace z8::host
