#include <stdio.h>

#include <z8/hdr_pane.h>

int main(void) {
  Z8Pane* pane = 0;
  /* No window: the pane refuses, which proves the call reached the installed library. */
  if (Z8PaneAbi() != Z8_PANE_ABI_VERSION || Z8PaneAttach(0, &pane) != Z8_PANE_INVALID_CALL) return 1;
  printf("Z8HdrPane %d\n", Z8PaneAbi());
  return 0;
}
