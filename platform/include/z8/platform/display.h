// Seam for the window, monitor and display-configuration functions: the real SDK on Windows,
// our stand-in elsewhere. Product code includes only this header and is written as Windows code.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "z8/standin/display.h"
#endif
