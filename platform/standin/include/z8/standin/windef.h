// Window, monitor and geometry types of the Linux stand-in, shared by the display and DXGI
// declarations.
#pragma once

#include "z8/standin/com.h"

// Handles are opaque pointers, distinct types as under STRICT.
struct HWND__;
struct HMONITOR__;
using HWND = HWND__*;
using HMONITOR = HMONITOR__*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct POINT {
  LONG x;
  LONG y;
};
