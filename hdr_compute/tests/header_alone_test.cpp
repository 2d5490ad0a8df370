// The public header compiles alone as C++ (open_probe.c does the same as C).
#include "z8/hdr_compute.h"

static_assert(Z8_HDR_MAX_PIXELS == 262144u);
