// The stand-in's simulated display world: windows, monitors and the display configuration, and
// records of what the callers asked for.
#include "z8/standin/display_world.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <utility>

#include "display_records.h"
#include "z8/standin/kernel.h"

namespace z8::standin {
namespace {

struct State {
  DisplayWorld world;
  detail::Records records;
};

State& state() {
  static State s;
  return s;
}

thread_local DWORD lastError = 0;

// Handles are small distinct numbers; windows and monitors never share one.
constexpr std::uintptr_t kWindowBase = 0x10000;
constexpr std::uintptr_t kMonitorBase = 0x20000;
constexpr std::uintptr_t kHandleStep = 0x10;

DisplayWorld makeDefaultWorld() {
  DisplayWorld w;
  w.monitors.push_back({{0, 0, 1920, 1080}, L"\\\\.\\DISPLAY1"});
  AdapterState adapter;
  adapter.luid = {0x1000, 0};
  OutputState output;
  output.monitor = monitorHandle(0);
  adapter.outputs.push_back(output);
  w.adapters.push_back(adapter);
  DisplayPathState path;
  path.adapter = adapter.luid;
  path.sourceId = 0;
  path.targetId = 0x1100;
  path.sourceName = L"\\\\.\\DISPLAY1";
  path.advancedColour = 0x1;  // supported, not enabled
  path.bitsPerChannel = 8;
  w.paths.push_back(path);
  return w;
}

std::optional<std::size_t> indexOf(std::uintptr_t handle, std::uintptr_t base, std::size_t count) {
  if (handle < base + kHandleStep || (handle - base) % kHandleStep != 0) return std::nullopt;
  const std::size_t index = (handle - base) / kHandleStep - 1;
  if (index >= count) return std::nullopt;
  return index;
}

const MonitorState* findMonitor(HMONITOR monitor) {
  const auto& monitors = state().world.monitors;
  const auto index = indexOf(reinterpret_cast<std::uintptr_t>(monitor), kMonitorBase, monitors.size());
  return index ? &monitors[*index] : nullptr;
}

std::int64_t overlap(const RECT& a, const RECT& b) {
  const std::int64_t w = std::int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const std::int64_t h = std::int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

std::int64_t distanceSquared(const RECT& r, POINT p) {
  const std::int64_t dx = p.x < r.left     ? std::int64_t(r.left) - p.x
                          : p.x >= r.right ? std::int64_t(p.x) - r.right + 1
                                           : 0;
  const std::int64_t dy = p.y < r.top       ? std::int64_t(r.top) - p.y
                          : p.y >= r.bottom ? std::int64_t(p.y) - r.bottom + 1
                                            : 0;
  return dx * dx + dy * dy;
}

HMONITOR nearestMonitor(POINT p) {
  const auto& monitors = state().world.monitors;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (!best || distanceSquared(monitors[i].rect, p) < distanceSquared(monitors[*best].rect, p)) { best = i; }
  }
  return best ? monitorHandle(*best) : nullptr;
}

HMONITOR fallback(POINT p, DWORD flags) {
  if (flags == MONITOR_DEFAULTTONEAREST) return nearestMonitor(p);
  if (flags == MONITOR_DEFAULTTOPRIMARY && !state().world.monitors.empty()) return monitorHandle(0);
  return nullptr;
}

BOOL failWith(DWORD error) {
  lastError = error;
  return FALSE;
}

bool sameLuid(const LUID& a, const LUID& b) { return a.LowPart == b.LowPart && a.HighPart == b.HighPart; }

bool allZero(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

namespace detail {

Records* records() { return recording() ? &state().records : nullptr; }

const WindowState* findWindow(HWND window) {
  const auto& windows = state().world.windows;
  const auto index = indexOf(reinterpret_cast<std::uintptr_t>(window), kWindowBase, windows.size());
  if (!index || windows[*index].destroyed) return nullptr;
  return &windows[*index];
}

HMONITOR monitorOfWindow(const WindowState& window, DWORD flags) {
  const auto& monitors = state().world.monitors;
  std::optional<std::size_t> best;
  std::int64_t bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t area = overlap(monitors[i].rect, window.rect);
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  if (best) return monitorHandle(*best);
  const POINT centre{LONG(window.rect.left + (std::int64_t(window.rect.right) - window.rect.left) / 2),
                     LONG(window.rect.top + (std::int64_t(window.rect.bottom) - window.rect.top) / 2)};
  return fallback(centre, flags);
}

}  // namespace detail

void resetDisplay() {
  resetComLedger();
  state() = State{};
  state().world = makeDefaultWorld();
}

DisplayWorld& display() { return state().world; }

HMONITOR monitorHandle(std::size_t index) {
  return reinterpret_cast<HMONITOR>(kMonitorBase + (index + 1) * kHandleStep);
}

HWND windowHandle(std::size_t index) { return reinterpret_cast<HWND>(kWindowBase + (index + 1) * kHandleStep); }

HWND addWindow(WindowState window) {
  if (window.thread == 0) window.thread = GetCurrentThreadId();
  if (window.process == 0) window.process = GetCurrentProcessId();
  state().world.windows.push_back(window);
  return windowHandle(state().world.windows.size() - 1);
}

const std::vector<DeviceCreation>& deviceCreations() { return state().records.devices; }
const std::vector<SwapChainCreation>& swapChainCreations() { return state().records.swapChains; }
const std::vector<TextureCreation>& textureCreations() { return state().records.textures; }
const std::vector<PresentedFrame>& presents() { return state().records.presents; }
const std::vector<DeviceInfoRequest>& deviceInfoRequests() { return state().records.deviceInfo; }
const std::vector<QueryDisplayConfigCall>& displayConfigQueries() { return state().records.queries; }
const std::vector<UINT32>& bufferSizeQueries() { return state().records.bufferSizes; }

}  // namespace z8::standin

namespace standin = z8::standin;
using standin::detail::enter;
using standin::detail::findWindow;

BOOL WINAPI IsWindow(HWND window) {
  enter("IsWindow");
  return findWindow(window) != nullptr;
}

HWND WINAPI GetParent(HWND window) {
  enter("GetParent");
  const auto* w = findWindow(window);
  if (w == nullptr) {
    standin::lastError = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  return w->parent != nullptr ? w->parent : w->owner;
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId) {
  enter("GetWindowThreadProcessId");
  const auto* w = findWindow(window);
  if (w == nullptr) return 0;
  if (processId != nullptr) *processId = w->process;
  return w->thread;
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
  enter("GetAncestor");
  const auto* w = findWindow(window);
  if (w == nullptr) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  if (flags != GA_ROOT) {
    standin::noteMisuse("GetAncestor with flags other than GA_PARENT or GA_ROOT");
    return nullptr;
  }
  // A parent chain that loops would hang Windows' own walk too; stop at the window count.
  HWND root = window;
  for (std::size_t steps = 0; steps <= standin::display().windows.size(); ++steps) {
    const auto* current = findWindow(root);
    if (current == nullptr) return nullptr;
    if (current->parent == nullptr) return root;
    root = current->parent;
  }
  return nullptr;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  enter("IsWindowVisible");
  HWND current = window;
  for (std::size_t steps = 0; steps <= standin::display().windows.size(); ++steps) {
    const auto* w = findWindow(current);
    if (w == nullptr || !w->visible) return FALSE;
    if (w->parent == nullptr) return TRUE;
    current = w->parent;
  }
  return FALSE;
}

BOOL WINAPI IsIconic(HWND window) {
  enter("IsIconic");
  const auto* w = findWindow(window);
  return w != nullptr && w->minimised;
}

BOOL WINAPI GetWindowRect(HWND window, RECT* rect) {
  if (const auto injected = enter("GetWindowRect")) return standin::failWith(DWORD(*injected));
  const auto* w = findWindow(window);
  if (w == nullptr) return standin::failWith(ERROR_INVALID_WINDOW_HANDLE);
  if (rect == nullptr || !w->rectReadable) return standin::failWith(ERROR_ACCESS_DENIED);
  *rect = w->rect;
  return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rect) {
  enter("IsRectEmpty");
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

HMONITOR WINAPI MonitorFromPoint(POINT point, DWORD flags) {
  enter("MonitorFromPoint");
  const auto& monitors = standin::display().monitors;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (standin::contains(monitors[i].rect, point)) return standin::monitorHandle(i);
  }
  return standin::fallback(point, flags);
}

HMONITOR WINAPI MonitorFromWindow(HWND window, DWORD flags) {
  enter("MonitorFromWindow");
  const auto* w = findWindow(window);
  if (w == nullptr) return nullptr;
  return standin::detail::monitorOfWindow(*w, flags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  if (const auto injected = enter("GetMonitorInfoW")) return standin::failWith(DWORD(*injected));
  const auto* m = standin::findMonitor(monitor);
  if (m == nullptr) return standin::failWith(ERROR_INVALID_MONITOR_HANDLE);
  if (info == nullptr || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
    return standin::failWith(ERROR_INVALID_PARAMETER);
  }
  info->rcMonitor = m->rect;
  info->rcWork = m->rect;
  info->dwFlags = monitor == standin::monitorHandle(0) ? 1 : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = static_cast<MONITORINFOEXW*>(info);
    const std::size_t n = std::min<std::size_t>(m->deviceName.size(), CCHDEVICENAME - 1);
    std::wmemcpy(ex->szDevice, m->deviceName.data(), n);
    ex->szDevice[n] = L'\0';
  }
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (const auto injected = enter("SetWindowPos", std::to_string(x) + "," + std::to_string(y) + " " +
                                                      std::to_string(width) + "x" + std::to_string(height)))
    return standin::failWith(DWORD(*injected));
  const auto* found = findWindow(window);
  if (found == nullptr) return standin::failWith(ERROR_INVALID_WINDOW_HANDLE);
  if (!(flags & SWP_NOZORDER) || insertAfter != nullptr) {
    standin::noteMisuse("SetWindowPos that changes the z-order, which the stand-in does not keep");
    return standin::failWith(ERROR_INVALID_PARAMETER);
  }
  auto& windows = standin::display().windows;
  const std::size_t index = std::size_t(found - windows.data());
  RECT to = windows[index].rect;
  if (!(flags & SWP_NOMOVE)) {
    LONG originX = 0, originY = 0;
    if (const auto* parent = findWindow(windows[index].parent)) originX = parent->rect.left, originY = parent->rect.top;
    to.right += originX + x - to.left;
    to.bottom += originY + y - to.top;
    to.left = originX + x;
    to.top = originY + y;
  }
  if (!(flags & SWP_NOSIZE)) {
    to.right = to.left + std::max(width, 0);
    to.bottom = to.top + std::max(height, 0);
  }
  // Descendants keep their place in the window: they move by as much as it does.
  const LONG dx = to.left - windows[index].rect.left, dy = to.top - windows[index].rect.top;
  windows[index].rect = to;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    bool below = false;
    // A parent chain that loops ends at the window count, as GetAncestor's walk does.
    HWND up = windows[i].parent;
    for (std::size_t steps = 0; up != nullptr && !below && steps <= windows.size(); ++steps) {
      below = up == window;
      const auto* p = findWindow(up);
      up = p ? p->parent : nullptr;
    }
    if (!below || i == index) continue;
    RECT& r = windows[i].rect;
    r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  }
  return TRUE;
}

UINT WINAPI GetDpiForWindow(HWND window) {
  enter("GetDpiForWindow");
  const auto* w = findWindow(window);
  if (w == nullptr) return 0;
  const auto* monitor = standin::findMonitor(standin::detail::monitorOfWindow(*w, MONITOR_DEFAULTTONEAREST));
  return monitor ? monitor->dpi : 96;
}

DWORD WINAPI GetLastError() { return standin::lastError; }
void WINAPI SetLastError(DWORD error) { standin::lastError = error; }

int WINAPI lstrcmpiW(const WCHAR* a, const WCHAR* b) {
  enter("lstrcmpiW");
  for (;; ++a, ++b) {
    const auto ca = std::towlower(static_cast<std::wint_t>(*a));
    const auto cb = std::towlower(static_cast<std::wint_t>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

LONG WINAPI GetDisplayConfigBufferSizes(UINT32 flags, UINT32* pathCount, UINT32* modeCount) {
  if (auto* kept = standin::detail::records()) kept->bufferSizes.push_back(flags);
  if (const auto injected = enter("GetDisplayConfigBufferSizes")) return *injected;
  if (pathCount == nullptr || modeCount == nullptr) return ERROR_INVALID_PARAMETER;
  if (flags != QDC_ONLY_ACTIVE_PATHS && flags != QDC_ALL_PATHS) return ERROR_INVALID_PARAMETER;
  const auto& w = standin::display();
  *pathCount = UINT32(w.paths.size());
  *modeCount = UINT32(w.paths.size()) * w.modesPerPath;
  return ERROR_SUCCESS;
}

LONG WINAPI QueryDisplayConfig(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths, UINT32* modeCount,
                               DISPLAYCONFIG_MODE_INFO* modes, DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId) {
  standin::QueryDisplayConfigCall call;
  call.flags = flags;
  call.pathCapacity = pathCount != nullptr ? *pathCount : 0;
  call.modeCapacity = modeCount != nullptr ? *modeCount : 0;
  call.arraysZero = paths != nullptr && modes != nullptr &&
                    standin::allZero(paths, sizeof(*paths) * call.pathCapacity) &&
                    standin::allZero(modes, sizeof(*modes) * call.modeCapacity);
  call.topologyNull = currentTopologyId == nullptr;
  if (auto* kept = standin::detail::records()) kept->queries.push_back(call);
  if (const auto injected = enter("QueryDisplayConfig")) return *injected;
  if (pathCount == nullptr || modeCount == nullptr || paths == nullptr || modes == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  // Active paths come without a topology; asking for one is a caller error.
  if (flags != QDC_ONLY_ACTIVE_PATHS || currentTopologyId != nullptr) return ERROR_INVALID_PARAMETER;
  const auto& w = standin::display();
  const UINT32 neededModes = UINT32(w.paths.size()) * w.modesPerPath;
  if (*pathCount < w.paths.size() || *modeCount < neededModes) return ERROR_INSUFFICIENT_BUFFER;
  for (std::size_t i = 0; i < w.paths.size(); ++i) {
    const auto& p = w.paths[i];
    DISPLAYCONFIG_PATH_INFO info{};
    info.sourceInfo.adapterId = p.adapter;
    info.sourceInfo.id = p.sourceId;
    info.sourceInfo.modeInfoIdx = UINT32(i * 2);
    info.targetInfo.adapterId = p.adapter;
    info.targetInfo.id = p.targetId;
    info.targetInfo.modeInfoIdx = UINT32(i * 2 + 1);
    info.targetInfo.targetAvailable = TRUE;
    info.flags = DISPLAYCONFIG_PATH_ACTIVE;
    paths[i] = info;
  }
  for (UINT32 i = 0; i < neededModes; ++i) {
    DISPLAYCONFIG_MODE_INFO mode{};
    const auto& p = w.paths[i / w.modesPerPath];
    mode.infoType = i % 2 == 0 ? 1 : 2;  // source, target
    mode.id = i % 2 == 0 ? p.sourceId : p.targetId;
    mode.adapterId = p.adapter;
    modes[i] = mode;
  }
  *pathCount = UINT32(w.paths.size());
  *modeCount = neededModes;
  return ERROR_SUCCESS;
}

LONG WINAPI DisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* request) {
  if (request == nullptr) {
    enter("DisplayConfigGetDeviceInfo");
    return ERROR_INVALID_PARAMETER;
  }
  const bool sourceName = request->type == DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
  const bool advancedColour = request->type == DISPLAYCONFIG_DEVICE_INFO_GET_ADVANCED_COLOR_INFO;
  const std::size_t expectedSize = sourceName       ? sizeof(DISPLAYCONFIG_SOURCE_DEVICE_NAME)
                                   : advancedColour ? sizeof(DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO)
                                                    : 0;
  standin::DeviceInfoRequest record{request->type, request->size, request->adapterId, request->id, false};
  if (expectedSize != 0 && request->size == expectedSize) {
    record.valueFieldsZero = standin::allZero(request + 1, expectedSize - sizeof(*request));
  }
  if (auto* kept = standin::detail::records()) kept->deviceInfo.push_back(record);
  const std::string call = sourceName       ? "DisplayConfigGetDeviceInfo source-name"
                           : advancedColour ? "DisplayConfigGetDeviceInfo advanced-colour"
                                            : "DisplayConfigGetDeviceInfo";
  if (const auto injected = enter(call)) return *injected;
  if (expectedSize == 0 || request->size != expectedSize) return ERROR_INVALID_PARAMETER;

  for (const auto& p : standin::display().paths) {
    if (!standin::sameLuid(p.adapter, request->adapterId)) continue;
    if (sourceName && p.sourceId == request->id) {
      if (p.sourceNameResult != ERROR_SUCCESS) return p.sourceNameResult;
      auto* answer = reinterpret_cast<DISPLAYCONFIG_SOURCE_DEVICE_NAME*>(request);
      const std::size_t n = std::min<std::size_t>(p.sourceName.size(), CCHDEVICENAME - 1);
      std::wmemcpy(answer->viewGdiDeviceName, p.sourceName.data(), n);
      answer->viewGdiDeviceName[n] = L'\0';
      return ERROR_SUCCESS;
    }
    if (advancedColour && p.targetId == request->id) {
      if (p.advancedColourResult != ERROR_SUCCESS) return p.advancedColourResult;
      auto* answer = reinterpret_cast<DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO*>(request);
      answer->value = p.advancedColour;
      answer->colorEncoding = DISPLAYCONFIG_COLOR_ENCODING_RGB;
      answer->bitsPerColorChannel = p.bitsPerChannel;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_PARAMETER;
}
