/*
 * Turns UTF-8 text into a UTF-32 key, one element per decoded code point or undecodable byte, by
 * looking each code point up in a sorted table.
 */
#include "z8/base/case_key.h"

#include <algorithm>
#include <iterator>

#include "z8/base/utf16.h"

namespace z8 {
namespace {

struct KeyEntry {
  char32_t from, key;
};

constexpr KeyEntry kKeys[] = {
#include "case_key_table.inc"
};

constexpr bool sorted() {
  for (size_t i = 1; i < std::size(kKeys); ++i)
    if (kKeys[i - 1].from >= kKeys[i].from) return false;
  return true;
}
static_assert(sorted(), "the search needs the table sorted");

// One past the last Unicode code point. An undecodable byte 0xFF becomes 0x1100FF, so different
// bad bytes stay distinct.
constexpr char32_t kNotUtf8 = 0x110000;

}  // namespace

char32_t caseKeyOf(char32_t c) {
  const KeyEntry* e =
      std::lower_bound(std::begin(kKeys), std::end(kKeys), c, [](const KeyEntry& k, char32_t v) { return k.from < v; });
  // lower_bound may stop at a larger entry; a character without its own entry is its own key.
  return e != std::end(kKeys) && e->from == c ? e->key : c;
}

std::u32string caseKey(std::string_view utf8) {
  std::u32string key;
  key.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    if (std::optional<char32_t> c = decodeUtf8(utf8, at))
      key += caseKeyOf(*c);
    else
      key += kNotUtf8 + static_cast<unsigned char>(utf8[at++]);
  }
  return key;
}

}  // namespace z8
