// What the display world's functions and objects share inside the stand-in.
#pragma once

#include <optional>
#include <string>

#include "z8/standin/display_world.h"

namespace z8::standin::detail {

struct Records {
  std::vector<DeviceCreation> devices;
  std::vector<SwapChainCreation> swapChains;
  std::vector<TextureCreation> textures;
  std::vector<PresentedFrame> presents;
  std::vector<DeviceInfoRequest> deviceInfo;
  std::vector<QueryDisplayConfigCall> queries;
  std::vector<UINT32> bufferSizes;
};

Records& records();

// Logs the call, runs an action waiting for it, and gives the injected answer if one is due.
std::optional<std::int32_t> enter(const std::string& call);

const WindowState* findWindow(HWND window);
// The monitor with the largest share of the window's rectangle, or per the MONITOR_ flags.
HMONITOR monitorOfWindow(const WindowState& window, DWORD flags);

}  // namespace z8::standin::detail
