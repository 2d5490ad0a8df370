// Names as a file system that ignores case compares them: two names with the same key may be one
// file there. The classes join Unicode's simple case folding and simple upper-casing (the table
// tools/case-key-table generates from Debian's Unicode data), so names Windows or a folding
// file system takes for one always share a key; the same on every platform, so a folder's
// outputs get the same names everywhere.
#pragma once

#include <string>
#include <string_view>

namespace z8 {

// The smallest code point of `c`'s case class (`c` itself where it has no other case).
char32_t caseKeyOf(char32_t c);

// A name's key: each code point's class; a byte that is not UTF-8 stands for itself, beyond every
// code point, so that two different names of such bytes keep different keys.
std::u32string caseKey(std::string_view utf8);

}  // namespace z8
