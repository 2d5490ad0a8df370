// Walking a SPIR-V module instruction by instruction (inside the GPU world only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z8::standin::spirv {

constexpr std::uint32_t kMagic = 0x07230203;
// Magic, version, generator, bound and schema come before the first instruction.
constexpr std::size_t kHeaderWords = 5;

// Each instruction of a module: its opcode, word count and words; stops at a malformed length.
template <class Visit>
void eachInstruction(std::vector<std::uint32_t>& words, Visit visit) {
  for (std::size_t i = kHeaderWords; i < words.size();) {
    const std::uint32_t count = words[i] >> 16;
    if (count == 0 || count > words.size() - i) return;
    visit(words[i] & 0xFFFF, count, &words[i]);
    i += count;
  }
}

}  // namespace z8::standin::spirv
