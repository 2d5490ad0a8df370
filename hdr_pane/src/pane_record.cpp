/*
 * Starts a probe record afresh, with kUnset where zero would be a real value.
 */
#include "pane_record.h"

namespace z8::pane {

void resetProbe(Z8PaneProbe& probe) {
  probe = {};
  probe.size = Z8_PANE_PROBE_SIZE;
  probe.adapterIndex = kUnset;
  probe.outputIndex = kUnset;
  probe.outputColorSpace = kUnset;
  probe.displayConfigResult = kUnset;
}

}  // namespace z8::pane
