// Control of the stand-in's simulated display world (windows, monitors, adapters and outputs,
// display paths, Direct3D devices and swap chains), for tests in the same process. Tests edit
// the world between calls through display(); the simulated functions read it when called. Calls
// are steered with steering.h (inject, whenCalled) and logged in the shared ledger (ledger.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "z8/standin/com_object.h"
#include "z8/standin/ledger.h"
#include "z8/standin/steering.h"
#include "z8/standin/d3d11.h"
#include "z8/standin/display.h"
#include "z8/standin/dxgi.h"

namespace z8::standin {

struct MonitorState {
  RECT rect{};
  std::wstring deviceName;  // szDevice of MONITORINFOEXW
  UINT dpi = 96;            // its scale, as a per-monitor aware window sees it (96 is 100%)
};

struct WindowState {
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // owned top-level windows
  RECT rect{};            // screen coordinates
  bool visible = true;    // its own visibility; IsWindowVisible also asks its parents
  bool minimised = false;
  bool rectReadable = true;  // GetWindowRect fails otherwise
  DWORD thread = 0;          // 0: the thread that adds the window
  DWORD process = 0;         // 0: this process
  bool destroyed = false;
};

struct OutputState {
  HMONITOR monitor = nullptr;  // what GetDesc and GetDesc1 report
  bool attached = true;
  DXGI_COLOR_SPACE_TYPE colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
  UINT bitsPerColour = 8;
  bool offersOutput6 = true;
  std::optional<HMONITOR> desc1Monitor;  // GetDesc1 reports this monitor instead

  friend bool operator==(const OutputState&, const OutputState&) = default;
};

struct AdapterState {
  LUID luid{};
  std::vector<OutputState> outputs;

  friend bool operator==(const AdapterState& a, const AdapterState& b) {
    return a.luid.LowPart == b.luid.LowPart && a.luid.HighPart == b.luid.HighPart && a.outputs == b.outputs;
  }
};

// An active display path: its source (a GDI device name) and target (the monitor's connector).
struct DisplayPathState {
  LUID adapter{};
  UINT32 sourceId = 0;
  UINT32 targetId = 0;
  std::wstring sourceName;
  LONG sourceNameResult = ERROR_SUCCESS;  // the source-name request answers this when non-zero
  UINT32 advancedColour = 0;              // the advanced-colour bit field
  UINT32 bitsPerChannel = 8;
  LONG advancedColourResult = ERROR_SUCCESS;
};

struct SwapChainBehaviour {
  bool offersSwapChain3 = true;
  UINT linearSupport = DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT;  // for G10 P709
  std::optional<DXGI_FORMAT> reportedFormat;                              // GetDesc1 reports this format instead
  std::optional<DXGI_SWAP_EFFECT> reportedSwapEffect;                     // and this swap effect
  // GetContainingOutput hands out this output (adapter, output) instead of the window's.
  std::optional<std::pair<std::size_t, std::size_t>> containingOutput;
};

struct DisplayWorld {
  std::vector<MonitorState> monitors;  // monitorHandle(i)
  std::vector<WindowState> windows;    // windowHandle(i)
  std::vector<AdapterState> adapters;  // EnumAdapters1 order
  std::vector<DisplayPathState> paths;
  UINT32 modesPerPath = 2;  // mode records GetDisplayConfigBufferSizes counts per path
  // Factories made before a change of adapters, outputs or this number are no longer current.
  unsigned dxgiGeneration = 0;
  SwapChainBehaviour swapChains;
};

// The default world: one monitor (0,0)-(1920,1080) named \\.\DISPLAY1, one adapter whose one
// output shows it attached in SDR (G22 P709, 8 bits), one display path for it whose
// advanced-colour information says supported but not enabled; no windows; empty logs; every
// object from earlier runs destroyed.
void resetDisplay();
DisplayWorld& display();

HMONITOR monitorHandle(std::size_t index);
HWND windowHandle(std::size_t index);
HWND addWindow(WindowState window);

struct DeviceCreation {
  std::optional<std::size_t> adapterIndex;  // null: no adapter or not one of ours
  D3D_DRIVER_TYPE driverType{};
  bool softwareNull = false;
  UINT flags = 0;
  bool featureLevelsNull = false;
  UINT featureLevelCount = 0;
  UINT sdkVersion = 0;
  bool featureLevelAsked = false;
};

struct SwapChainCreation {
  bool deviceIsOurs = false;
  HWND window = nullptr;
  DXGI_SWAP_CHAIN_DESC1 desc{};
  bool fullscreenDescNull = false;
  bool restrictToOutputNull = false;
};

struct TextureCreation {
  D3D11_TEXTURE2D_DESC desc{};
  bool initialData = false;
  UINT sysMemPitch = 0;
  UINT sysMemSlicePitch = 0;
};

struct PresentedFrame {
  UINT syncInterval = 0;
  UINT flags = 0;
  HRESULT result = S_OK;
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint8_t> backBuffer;  // rows of width * 8 bytes as they reached the chain
};

struct DeviceInfoRequest {
  DISPLAYCONFIG_DEVICE_INFO_TYPE type{};
  UINT32 size = 0;
  LUID adapter{};
  UINT32 id = 0;
  bool valueFieldsZero = false;  // everything after the header was zero on entry
};

struct QueryDisplayConfigCall {
  UINT32 flags = 0;
  UINT32 pathCapacity = 0;
  UINT32 modeCapacity = 0;
  bool arraysZero = false;
  bool topologyNull = false;
};

// What callers asked for, kept while the ledger records (see ledger.h).
const std::vector<DeviceCreation>& deviceCreations();
const std::vector<SwapChainCreation>& swapChainCreations();
const std::vector<TextureCreation>& textureCreations();
const std::vector<PresentedFrame>& presents();
const std::vector<DeviceInfoRequest>& deviceInfoRequests();
const std::vector<QueryDisplayConfigCall>& displayConfigQueries();
// Flags given to GetDisplayConfigBufferSizes, one per call.
const std::vector<UINT32>& bufferSizeQueries();

}  // namespace z8::standin
