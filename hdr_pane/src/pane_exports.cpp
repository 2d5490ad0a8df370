// The six exports: argument, thread and sequence checks in the documented order, then the
// presentation steps. Nothing is thrown across this boundary and nothing is printed.
#include <cstring>
#include <new>

#include "pane_record.h"
#include "presentation.h"
#include "z8/platform/kernel.h"

namespace {

// The null test must come before ownerThread is read. The pane has no lock; its state relies on
// each export that takes a pane making this check first.
bool ownedByCaller(const Z8Pane* pane) { return pane != nullptr && pane->ownerThread == GetCurrentThreadId(); }

// Repeating the last number is allowed: after 7, another 7 passes, while 5 is refused. Zero is
// refused at any time, and a refusal leaves lastSequence as it was.
bool sequenceTaken(Z8Pane& pane, std::uint64_t sequence) {
  if (sequence == 0 || sequence < pane.lastSequence) {
    z8::pane::setStatus(pane, Z8_PANE_STATUS_BAD_SEQUENCE);
    return false;
  }
  pane.lastSequence = sequence;
  return true;
}

// Rows are tightly packed at 8 bytes a pixel: 16 x 8 needs a stride of 128 and 1024 bytes. The
// products are 64 bits wide, so they cannot wrap and match a wrong count.
bool frameValid(std::uint32_t width, std::uint32_t height, std::uint32_t stride, const void* pixels,
                std::uint64_t byteCount) {
  return pixels != nullptr && width != 0 && height != 0 && width <= Z8_PANE_MAX_SIDE && height <= Z8_PANE_MAX_SIDE &&
         std::uint64_t{stride} == std::uint64_t{width} * 8 && byteCount == std::uint64_t{height} * stride;
}

}  // namespace

extern "C" {

Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneAbi(void) { return Z8_PANE_ABI_VERSION; }

Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneAttach(void* window, Z8Pane** out) {
  if (out == nullptr) return Z8_PANE_INVALID_CALL;
  *out = nullptr;
  const HWND hwnd = static_cast<HWND>(window);
  // GetParent returns the parent of a child window or the owner of an owned one, so a top-level
  // window without an owner is refused.
  if (!IsWindow(hwnd) || GetParent(hwnd) == nullptr) return Z8_PANE_INVALID_CALL;
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(hwnd, &process);
  if (thread != GetCurrentThreadId() || process != GetCurrentProcessId()) { return Z8_PANE_INVALID_CALL; }
  auto* pane = new (std::nothrow) Z8Pane{};
  if (pane == nullptr) return Z8_PANE_CREATE_FAILED;
  pane->window = hwnd;
  pane->ownerThread = thread;
  z8::pane::resetProbe(pane->probe);
  *out = pane;
  return Z8_PANE_DONE;
}

Z8_PANE_API int32_t Z8_PANE_CALL Z8PanePresent(Z8Pane* pane, uint64_t sequence, uint32_t width, uint32_t height,
                                               uint32_t stride, const void* pixels, uint64_t byte_count) {
  if (!ownedByCaller(pane)) return Z8_PANE_INVALID_CALL;
  // Without a swap chain the record starts afresh. With one, the earlier readings still describe
  // it, and only the flag of the previous present is dropped.
  if (pane->swapChain == nullptr) {
    z8::pane::resetProbe(pane->probe);
  } else {
    pane->probe.flags &= ~Z8_PANE_FLAG_PRESENT_OK;
  }
  // Taken before the frame is checked, so a bad frame uses up its number too.
  if (!sequenceTaken(*pane, sequence)) return Z8_PANE_BAD_SEQUENCE;
  if (!frameValid(width, height, stride, pixels, byte_count)) {
    z8::pane::setStatus(*pane, Z8_PANE_STATUS_BAD_FRAME);
    return Z8_PANE_INVALID_CALL;
  }
  return z8::pane::presentFrame(*pane, width, height, stride, pixels);
}

Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneClear(Z8Pane* pane, uint64_t sequence) {
  if (!ownedByCaller(pane)) return Z8_PANE_INVALID_CALL;
  if (!sequenceTaken(*pane, sequence)) return Z8_PANE_BAD_SEQUENCE;
  if (pane->swapChain != nullptr) z8::pane::release(*pane);
  return Z8_PANE_DONE;
}

Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneClose(Z8Pane* pane) {
  if (!ownedByCaller(pane)) return Z8_PANE_INVALID_CALL;
  // Z8Pane holds raw pointers and has no destructor, so deleting it without this would leak the
  // presentation objects.
  z8::pane::release(*pane);
  delete pane;
  return Z8_PANE_DONE;
}

Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneLastProbe(Z8Pane* pane, void* destination, uint32_t size) {
  if (!ownedByCaller(pane) || destination == nullptr || size != Z8_PANE_PROBE_SIZE) { return Z8_PANE_INVALID_CALL; }
  std::memcpy(destination, &pane->probe, sizeof pane->probe);
  return Z8_PANE_DONE;
}

}  // extern "C"
