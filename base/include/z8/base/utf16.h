// UTF-8 inside, UTF-16 at the Windows boundary. Both directions are strict: a byte sequence that
// is not UTF-8 (overlong, a surrogate, past U+10FFFF, cut short) or a lone surrogate gives no
// result rather than a name that means another file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace z8 {

std::optional<std::u16string> utf16FromUtf8(std::string_view text);
std::optional<std::string> utf8FromUtf16(std::u16string_view text);

// The code point of the UTF-8 sequence at `text[at]` (at < text.size()), advancing `at` past it;
// nothing, and `at` unmoved, where the bytes there are not UTF-8 by the same strict rule.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& at);

}  // namespace z8
