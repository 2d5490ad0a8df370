// The mappings the fault handler of either platform's MappedFile may repair, by address range.
// Written only by the reading thread, outside the handler; read by the handler, which runs on
// that thread's faulting read, so everything here is lock-free atomics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace z8::detail {

struct MappingSlot {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};
inline constexpr int kMappingSlots = 8;
inline MappingSlot mappingSlots[kMappingSlots];

// The slot now covering [view, view + bytes), or -1 when every slot is taken.
inline int takeMappingSlot(const void* view, size_t bytes) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(view);
  for (int i = 0; i < kMappingSlots; ++i) {
    if (mappingSlots[i].begin.load() != 0) continue;
    mappingSlots[i].faulted.store(false);
    mappingSlots[i].end.store(begin + bytes);
    mappingSlots[i].begin.store(begin);
    return i;
  }
  return -1;
}

// The slot whose range holds address, or nullptr: not a mapping of ours.
inline MappingSlot* mappingSlotHolding(uintptr_t address) {
  for (MappingSlot& slot : mappingSlots) {
    const uintptr_t begin = slot.begin.load(), end = slot.end.load();
    if (begin != 0 && address >= begin && address < end) return &slot;
  }
  return nullptr;
}

inline void releaseMappingSlot(int slot) {
  if (slot >= 0) mappingSlots[slot].begin.store(0);
}

inline bool mappingSlotFaulted(int slot) { return slot >= 0 && mappingSlots[slot].faulted.load(); }

}  // namespace z8::detail
