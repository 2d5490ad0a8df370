// Seam for COM and Media Foundation: the real SDK on Windows, our stand-in elsewhere.
// Product code includes only this header and is written as Windows code.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <objbase.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mftransform.h>
#else
#include "z8/standin/media.h"
#endif
