// Seam for DXGI: the real SDK on Windows, our stand-in elsewhere.
#pragma once

#if defined(_WIN32)
#include <dxgi1_6.h>
#else
#include "z8/standin/dxgi.h"
#endif
