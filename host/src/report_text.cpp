#include "z8/host/report_text.h"

#include <cstdint>
#include <optional>

#include "z8/base/utf16.h"

namespace z8::host {
namespace {

// C0 and C1 controls and DEL: a terminal acts on them instead of showing them.
bool control(char32_t c) { return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f); }

}  // namespace

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    const std::optional<char32_t> c = decodeUtf8(text, end);
    std::string_view sequence = text.substr(i, c ? end - i : 1);
    if (!c || control(*c)) {
      for (char b : sequence) out.append("\\x").append(1, kHex[uint8_t(b) >> 4]).append(1, kHex[uint8_t(b) & 15]);
    } else {
      out.append(sequence);
    }
    i += sequence.size();
  }
  return out;
}

}  // namespace z8::host
