// Seam for the Windows kernel calls the libraries make (sleep, performance counter, thread
// and process identifiers): the real SDK on Windows, our stand-in elsewhere.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "z8/standin/kernel.h"
#endif
