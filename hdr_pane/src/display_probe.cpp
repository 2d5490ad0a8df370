/*
 * Decides in stages whether the pane's window is shown on an HDR10 output and writes what it
 * learns into the pane's probe record. checkWindow comes first and yields a monitor only when the
 * root window's centre and the pane window agree on one. searchOutputs then walks adapters and
 * outputs for that monitor and passes each candidate to checkOutput. The display-configuration
 * probe runs beside this chain: it records a Win32 code and colour details but sets no status.
 */
#include "display_probe.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace z8::pane {
namespace {

constexpr UINT kMaxAdapters = 64;
constexpr UINT kMaxOutputs = 32;
constexpr UINT32 kMaxPaths = 128;
constexpr UINT32 kMaxModes = 512;
// Keeps the low four bits of the reported value, so 0xFFFFFFF5 is recorded as 0x5.
constexpr std::uint32_t kAdvancedColourBits = 0xF;

// Half the extent, truncated towards zero, computed wide so that extreme rectangles cannot
// overflow.
LONG middle(LONG low, LONG high) { return static_cast<LONG>(std::int64_t{low} + (std::int64_t{high} - low) / 2); }

// Asks about the path's target, not its source. The two colour fields are written only on success,
// so after a failure they keep the zeros resetProbe gave them.
LONG advancedColourOfPath(Z8Pane& pane, const DISPLAYCONFIG_PATH_INFO& path) {
  DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO colour{};
  colour.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_ADVANCED_COLOR_INFO;
  colour.header.size = sizeof colour;
  colour.header.adapterId = path.targetInfo.adapterId;
  colour.header.id = path.targetInfo.id;
  const LONG result = DisplayConfigGetDeviceInfo(&colour.header);
  if (result == ERROR_SUCCESS) {
    pane.probe.advancedColor = colour.value & kAdvancedColourBits;
    pane.probe.displayBitsPerChannel = colour.bitsPerColorChannel;
  }
  return result;
}

// Looks through all paths before choosing, because a second path with the same source name makes
// the answer ambiguous and gives ERROR_DUP_NAME instead of the first match.
LONG matchPath(Z8Pane& pane, const WCHAR* deviceName, const DISPLAYCONFIG_PATH_INFO* paths, UINT32 pathCount) {
  const DISPLAYCONFIG_PATH_INFO* match = nullptr;
  for (UINT32 i = 0; i < pathCount; ++i) {
    DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
    source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    source.header.size = sizeof source;
    source.header.adapterId = paths[i].sourceInfo.adapterId;
    source.header.id = paths[i].sourceInfo.id;
    // One unreadable name must not hide a good match further on, so that path is passed over.
    if (DisplayConfigGetDeviceInfo(&source.header) != ERROR_SUCCESS) continue;
    if (lstrcmpiW(source.viewGdiDeviceName, deviceName) != 0) continue;
    if (match != nullptr) return ERROR_DUP_NAME;
    match = &paths[i];
  }
  if (match == nullptr) return ERROR_NOT_FOUND;
  return advancedColourOfPath(pane, *match);
}

LONG displayConfigResult(Z8Pane& pane, HMONITOR monitor) {
  MONITORINFOEXW info{};
  // The extended size is what makes GetMonitorInfoW fill in szDevice, the name matchPath compares.
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, reinterpret_cast<MONITORINFO*>(&info))) { return static_cast<LONG>(GetLastError()); }
  // Fixed buffers for one probe: a larger configuration is recorded, never grown into.
  DISPLAYCONFIG_PATH_INFO paths[kMaxPaths];
  DISPLAYCONFIG_MODE_INFO modes[kMaxModes];
  for (int attempt = 0; attempt < 2; ++attempt) {
    UINT32 pathCount = 0;
    UINT32 modeCount = 0;
    LONG result = GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount);
    if (result != ERROR_SUCCESS) return result;
    // Exactly 128 paths still fit; 129 give ERROR_INVALID_DATA before the query is made.
    if (pathCount == 0 || pathCount > kMaxPaths || modeCount > kMaxModes) return ERROR_INVALID_DATA;
    // Cleared on each attempt, so a second query starts from zeroed arrays as well.
    std::fill(std::begin(paths), std::end(paths), DISPLAYCONFIG_PATH_INFO{});
    std::fill(std::begin(modes), std::end(modes), DISPLAYCONFIG_MODE_INFO{});
    result = QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths, &modeCount, modes, nullptr);
    // The configuration may change between the two calls; one more try covers that.
    if (result == ERROR_INSUFFICIENT_BUFFER && attempt == 0) continue;
    if (result != ERROR_SUCCESS) return result;
    // pathCount now holds the number of paths the query returned, and only those are searched.
    return matchPath(pane, info.szDevice, paths, std::min(pathCount, kMaxPaths));
  }
  return ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

HMONITOR checkWindow(Z8Pane& pane) {
  // Dropped first, so that each early return below leaves the flag off.
  pane.probe.flags &= ~Z8_PANE_FLAG_WINDOW_ON_MONITOR;
  // Minimising acts on the top-level window, so IsIconic has to ask the root and not the pane
  // window.
  const HWND root = GetAncestor(pane.window, GA_ROOT);
  if (root == nullptr || !IsWindowVisible(pane.window) || IsIconic(root)) {
    setStatus(pane, Z8_PANE_STATUS_WINDOW_HIDDEN);
    return nullptr;
  }
  RECT rect{};
  if (!GetWindowRect(root, &rect) || IsRectEmpty(&rect)) {
    setStatus(pane, Z8_PANE_STATUS_NO_MONITOR);
    return nullptr;
  }
  // A root window from x = 100 to x = 500 gives 300.
  const POINT centre{middle(rect.left, rect.right), middle(rect.top, rect.bottom)};
  // The nearest monitor is accepted for the centre, which may lie off screen; the pane window
  // itself must touch a monitor, or the next call returns null.
  const HMONITOR centreMonitor = MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST);
  const HMONITOR windowMonitor = MonitorFromWindow(pane.window, MONITOR_DEFAULTTONULL);
  if (centreMonitor == nullptr || windowMonitor == nullptr) {
    setStatus(pane, Z8_PANE_STATUS_NO_MONITOR);
    return nullptr;
  }
  if (centreMonitor != windowMonitor) {
    setStatus(pane, Z8_PANE_STATUS_MONITOR_MISMATCH);
    return nullptr;
  }
  pane.probe.flags |= Z8_PANE_FLAG_WINDOW_ON_MONITOR;
  return windowMonitor;
}

// Writes found only on success. The recorded indices are those of the latest output that showed
// the monitor, so after a refusal they belong to the same candidate as the status.
bool searchOutputs(Z8Pane& pane, IDXGIFactory2* factory, HMONITOR monitor, ComRef<IDXGIAdapter1>& found) {
  bool shown = false;
  for (UINT a = 0; a < kMaxAdapters; ++a) {
    ComRef<IDXGIAdapter1> adapter;
    // The first result other than S_OK ends the enumeration; kMaxAdapters merely bounds it.
    if (factory->EnumAdapters1(a, adapter.put()) != S_OK || !adapter) break;
    for (UINT o = 0; o < kMaxOutputs; ++o) {
      ComRef<IDXGIOutput> output;
      if (adapter->EnumOutputs(o, output.put()) != S_OK || !output) break;
      DXGI_OUTPUT_DESC desc{};
      if (FAILED(output->GetDesc(&desc)) || desc.Monitor != monitor) continue;
      shown = true;
      pane.probe.adapterIndex = a;
      pane.probe.outputIndex = o;
      if (checkOutput(pane, output.get(), monitor)) {
        found = std::move(adapter);
        return true;
      }
    }
  }
  // Otherwise the status of the last failed output check stands.
  if (!shown) setStatus(pane, Z8_PANE_STATUS_NO_OUTPUT);
  return false;
}

// Used both by the search and by the checks on a finished swap chain. A pass leaves the status
// alone, so one set by an earlier candidate stays until a later step replaces it.
bool checkOutput(Z8Pane& pane, IDXGIOutput* output, HMONITOR expected) {
  ComRef<IDXGIOutput6> output6;
  HRESULT hr = output->QueryInterface(IID_IDXGIOutput6, output6.putVoid());
  if (FAILED(hr) || !output6) {
    setStatus(pane, Z8_PANE_STATUS_NO_OUTPUT6, FAILED(hr) ? hr : E_NOINTERFACE);
    return false;
  }
  DXGI_OUTPUT_DESC1 desc{};
  hr = output6->GetDesc1(&desc);
  if (FAILED(hr)) {
    setStatus(pane, Z8_PANE_STATUS_OUTPUT_DESC, hr);
    return false;
  }
  // Recorded before the checks, so a refused output still shows its colour space and depth.
  pane.probe.outputColorSpace = static_cast<std::uint32_t>(desc.ColorSpace);
  pane.probe.outputBitsPerColor = desc.BitsPerColor;
  if (desc.Monitor != expected) {
    setStatus(pane, Z8_PANE_STATUS_MONITOR_MISMATCH);
    return false;
  }
  if (!desc.AttachedToDesktop) {
    setStatus(pane, Z8_PANE_STATUS_NOT_ATTACHED);
    return false;
  }
  if (desc.ColorSpace != DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020) {
    setStatus(pane, Z8_PANE_STATUS_NOT_HDR);
    return false;
  }
  return true;
}

void probeDisplayConfiguration(Z8Pane& pane, HMONITOR monitor) {
  pane.probe.displayConfigResult = static_cast<std::uint32_t>(displayConfigResult(pane, monitor));
}

}  // namespace z8::pane
