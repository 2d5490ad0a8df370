/*
 * Divides the client area into picture, information panel and status line, with fixed sizes scaled
 * to the display's dpi. Full screen gives the picture everything, whatever informationShown says.
 */
#include "z8/view/frame_layout.h"

#include <algorithm>

namespace z8::view {

int scaledForDpi(int pixels, uint32_t dpi) {
  const int64_t scaled = int64_t(pixels) * dpi;
  // Rounds halves away from zero: division truncates, so half the base is added with the value's
  // own sign. With a base of 96, 25 pixels at 120 dpi give (3000 + 48) / 96 = 31.
  return int((scaled + (scaled >= 0 ? 1 : -1) * int64_t(kBaseDpi / 2)) / int64_t(kBaseDpi));
}

FrameLayout layoutFrame(Size client, uint32_t dpi, bool informationShown, bool fullScreen) {
  const int width = int(std::min<uint32_t>(client.width, INT32_MAX));
  const int height = int(std::min<uint32_t>(client.height, INT32_MAX));
  const bool side = informationShown && !fullScreen;
  const int statusHeight = fullScreen ? 0 : scaledForDpi(kStatusHeightAt96, dpi);
  const int margin = scaledForDpi(kStatusMarginAt96, dpi);
  const int pictureWidth = std::max(0, width - (side ? scaledForDpi(kInformationWidthAt96, dpi) : 0));
  const int pictureHeight = std::max(0, height - statusHeight);
  FrameLayout layout;
  layout.picture = {0, 0, pictureWidth, pictureHeight, true};
  // Takes what the picture leaves: no width when hidden, the whole client when that is narrower
  // than the panel.
  layout.information = {pictureWidth, 0, width - pictureWidth, pictureHeight, side};
  layout.status = {margin, pictureHeight + margin, std::max(0, width - 2 * margin), std::max(0, statusHeight - margin),
                   !fullScreen};
  return layout;
}

bool takeSuggestedRectangle(HWND frame, const RECT& suggested) {
  // RECT holds edges, so the size is their difference. The flags keep the window's stacking order
  // and activation.
  return SetWindowPos(frame, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                      suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

}  // namespace z8::view
