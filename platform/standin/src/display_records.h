// What the display world's functions and objects share inside the stand-in.
#pragma once

#include <optional>
#include <string>

#include "entry.h"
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

// Null while the ledger does not record: then nothing of the calls is kept.
Records* records();

const WindowState* findWindow(HWND window);
// The monitor with the largest share of the window's rectangle, or per the MONITOR_ flags.
HMONITOR monitorOfWindow(const WindowState& window, DWORD flags);

}  // namespace z8::standin::detail
