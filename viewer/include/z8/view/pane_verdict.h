// What the viewer does with the pane's answer to a present: show the frame in HDR, or draw the
// SDR picture with GDI and say why in the status line.
#pragma once

#include <cstdint>
#include <string>

#include "z8/hdr_pane.h"

namespace z8::view {

enum class PaneAction {
  hdrShown,  // the frame is on screen in HDR
  drawSdr,   // the pane refused or failed: GDI draws the SDR picture until the next trigger
};

struct PaneVerdict {
  PaneAction action = PaneAction::drawSdr;
  std::string words;  // with the pane's numbers, for the information: "display is not in HDR mode (status 11)"
  std::string plain;  // without them, for the status line: "display is not in HDR mode"
};

// `result` is what Z8PanePresent returned, `probe` the record read right after it.
PaneVerdict verdictFor(int32_t result, const Z8PaneProbe& probe);

}  // namespace z8::view
