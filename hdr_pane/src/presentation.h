// The pane's presentation objects: built on demand on the adapter that shows the window's
// monitor, checked before and after every frame, and released together on any failure.
#pragma once

#include <cstdint>

#include "pane_record.h"

namespace z8::pane {

// ClearState and Flush, then swap chain, immediate context, device, factory.
void release(Z8Pane& pane);

// The frame after Z8PanePresent's own checks; returns that call's result (0, 1 or 4).
std::int32_t presentFrame(Z8Pane& pane, UINT width, UINT height, UINT stride, const void* pixels);

}  // namespace z8::pane
