/*
 * Converts between UTF-8 and UTF-16 strictly: malformed input gives nullopt, not a replacement
 * character. Both directions pass through single code points, and decodeUtf8 moves the caller's
 * position past each one it accepts.
 */
#include "z8/base/utf16.h"

#include <cstdint>

namespace z8 {
namespace {

constexpr char32_t kSurrogateFirst = 0xD800, kSurrogateLow = 0xDC00, kSurrogateLast = 0xDFFF;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

// at must be below text.size(). It moves only on success, so after a failure it still marks the
// start of the bad sequence.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length;
  char32_t value, least;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // least is the smallest value that needs this length. Anything below is an overlong form: C0
    // 80 decodes to 0, under 0x80, and is refused.
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Compared by subtraction, which cannot wrap while at is inside the text.
  if (length > text.size() - at) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(c)) return std::nullopt;
    value = (value << 6) | (c & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= kSurrogateFirst && value <= kSurrogateLast)) return std::nullopt;
  at += length;
  return value;
}

std::optional<std::u16string> utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    std::optional<char32_t> c = decodeUtf8(text, at);
    if (!c) return std::nullopt;
    if (*c < 0x10000) {
      out += char16_t(*c);
    } else {
      // U+1F600 leaves v = 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
      // give DE00.
      const char32_t v = *c - 0x10000;
      out += char16_t(kSurrogateFirst + (v >> 10));
      out += char16_t(kSurrogateLow + (v & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= kSurrogateFirst && c <= kSurrogateLast) {
      const bool high = c < kSurrogateLow;
      // Refuses a low half that comes first, a high half at the end, and a high half without a low
      // one after it.
      if (!high || i + 1 == text.size() || text[i + 1] < kSurrogateLow || text[i + 1] > kSurrogateLast)
        return std::nullopt;
      // The increment consumes the low half, so the loop does not meet it again as a lone
      // surrogate.
      c = 0x10000 + ((c - kSurrogateFirst) << 10) + (char32_t(text[++i]) - kSurrogateLow);
    }
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace z8
