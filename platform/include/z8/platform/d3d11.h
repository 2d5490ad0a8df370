// Seam for Direct3D 11: the real SDK on Windows, our stand-in elsewhere.
// Product code includes only this header (and dxgi.h) and is written as Windows code.
#pragma once

#if defined(_WIN32)
#include <d3d11.h>
#else
#include "z8/standin/d3d11.h"
#endif
