// The pane record behind the opaque Z8Pane pointer, and the probe-record helpers every step uses.
#pragma once

#include <cstdint>

#include "z8/hdr_pane.h"
#include "z8/platform/d3d11.h"
#include "z8/platform/display.h"
#include "z8/platform/dxgi.h"

// The four presentation references are all held (after a build) or all null.
struct Z8Pane {
  HWND window = nullptr;
  HMONITOR chainMonitor = nullptr;  // null whenever there is no swap chain
  DWORD ownerThread = 0;
  std::uint64_t lastSequence = 0;
  UINT chainWidth = 0;
  UINT chainHeight = 0;
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  IDXGIFactory2* factory = nullptr;
  IDXGISwapChain3* swapChain = nullptr;
  Z8PaneProbe probe{};
};

namespace z8::pane {

inline constexpr std::uint32_t kUnset = 0xFFFFFFFFu;

void resetProbe(Z8PaneProbe& probe);

// Records a status with its detail: an HRESULT or Win32 code kept as its 32 bits.
inline void setStatus(Z8Pane& pane, std::uint32_t status, std::int32_t detail = 0) {
  pane.probe.status = status;
  pane.probe.detail = static_cast<std::uint32_t>(detail);
}

}  // namespace z8::pane
