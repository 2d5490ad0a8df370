// Where the window is shown and whether that output runs in HDR10: the window check, the output
// search and check, and the display-configuration probe. Each records in the pane's probe
// record; a refusal leaves its status there and releases nothing.
#pragma once

#include "z8/platform/com_ref.h"
#include "pane_record.h"

namespace z8::pane {

using platform::ComRef;

// The window's monitor, or null after recording why not.
HMONITOR checkWindow(Z8Pane& pane);

// The adapter of the first output that shows the monitor and passes the output check.
bool searchOutputs(Z8Pane& pane, IDXGIFactory2* factory, HMONITOR monitor, ComRef<IDXGIAdapter1>& found);

bool checkOutput(Z8Pane& pane, IDXGIOutput* output, HMONITOR expected);

// Records the advanced-colour state of the monitor's display path; never refuses.
void probeDisplayConfiguration(Z8Pane& pane, HMONITOR monitor);

}  // namespace z8::pane
