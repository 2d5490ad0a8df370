/*
 * Extracts a short printable-ASCII description from an ICC profile, reading both the ASCII form of
 * the tag and the multi-localised UTF-16 form. The tag table is walked to the first description
 * entry that fits in the profile, and that entry alone decides the result. A failed cursor read
 * gives an empty string, not partial text.
 */
#include "z8/colour/icc_description.h"

#include "z8/bytes.h"

namespace z8::colour {
namespace {

constexpr uint64_t kHeaderBytes = 128;
constexpr uint32_t kMaxTags = 1024;
constexpr size_t kMaxCharacters = 64;

void appendCharacter(std::string& text, uint32_t c) {
  if (text.size() < kMaxCharacters) text += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
}

// A NUL that ends UTF-16 text has become '?' by now, hence both characters are stripped.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '?')) text.pop_back();
  return text;
}

}  // namespace

std::string iccDescription(std::span<const uint8_t> profile) {
  ByteCursor c(profile.data(), kHeaderBytes, profile.size());
  const uint32_t tagCount = c.u32();
  if (!c.ok() || tagCount > kMaxTags) return {};
  for (uint32_t i = 0; i < tagCount; ++i) {
    const uint32_t signature = c.u32();
    const uint32_t offset = c.u32();
    const uint32_t size = c.u32();
    if (!c.ok()) return {};
    // An entry reaching past the profile's end is skipped, and the search goes on.
    if (signature != fourcc("desc") || !fitsIn(profile.size(), offset, size)) continue;
    ByteCursor tag(profile.data(), offset, uint64_t(offset) + size);
    const uint32_t type = tag.u32();
    tag.u32();  // reserved
    std::string text;
    if (type == fourcc("desc")) {
      const uint32_t count = tag.u32();  // ASCII with its terminator
      for (uint32_t k = 0; k < count && tag.has(1); ++k) {
        const uint8_t ch = tag.u8();
        if (ch == 0) break;
        appendCharacter(text, ch);
      }
    } else if (type == fourcc("mluc")) {
      const uint32_t records = tag.u32();
      const uint32_t recordSize = tag.u32();
      if (!tag.ok() || records == 0 || recordSize < 12) return {};
      tag.u16(), tag.u16();  // the first record's language and country
      const uint32_t length = tag.u32();
      const uint32_t start = tag.u32();
      if (!tag.ok() || !fitsIn(size, start, length)) return {};
      // `start` counts from the tag's first byte, so the tag's offset is added, in 64 bits to
      // avoid wrapping.
      ByteCursor utf16(profile.data(), uint64_t(offset) + start, uint64_t(offset) + start + length);
      while (utf16.has(2)) appendCharacter(text, utf16.u16());
    }
    return tag.ok() ? trimmed(text) : std::string();
  }
  return {};
}

}  // namespace z8::colour
