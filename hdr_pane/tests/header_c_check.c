/* The public header compiles on its own as C11 with every warning as an error. */
#include "z8/hdr_pane.h"

int z8PaneHeaderCompilesAsC(void) {
  Z8PaneProbe probe = {0};
  Z8Pane* pane = 0;
  probe.size = Z8_PANE_PROBE_SIZE;
  return pane == 0 && probe.size == 48 && Z8_PANE_ABI_VERSION == 2;
}
