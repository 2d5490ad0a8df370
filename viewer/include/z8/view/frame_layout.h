// The frame window's children at the scale of the monitor it is on: the picture, the information
// panel beside it and the status line under both; and what the frame does when Windows says it
// moved to a monitor of another scale (WM_DPICHANGED, the manifest being per-monitor aware).
#pragma once

#include <cstdint>

#include "z8/platform/display.h"
#include "z8/view/frame_composition.h"

namespace z8::view {

// At 100% (96 dpi): the status line's height, its margin and the information panel's width.
inline constexpr int kStatusHeightAt96 = 22;
inline constexpr int kStatusMarginAt96 = 4;
inline constexpr int kInformationWidthAt96 = 340;
inline constexpr uint32_t kBaseDpi = 96;

// `pixels` at 96 dpi at `dpi`, rounded to the nearest, as MulDiv does.
int scaledForDpi(int pixels, uint32_t dpi);

struct ChildPlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool shown = true;
  friend bool operator==(const ChildPlace&, const ChildPlace&) = default;
};

struct FrameLayout {
  ChildPlace picture, information, status;
  friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

// Where the children go in a client area of `client` at `dpi`. Full screen: the picture alone.
// No place is negative, however small the window.
FrameLayout layoutFrame(Size client, uint32_t dpi, bool informationShown, bool fullScreen);

// WM_DPICHANGED: the frame takes the rectangle Windows suggests for the new scale, which keeps
// its size in points on the monitor it moved to; the children are laid out again at
// GetDpiForWindow's scale once it has (the shell's WM_SIZE). False when the window refused.
bool takeSuggestedRectangle(HWND frame, const RECT& suggested);

}  // namespace z8::view
