// Window, monitor and display-configuration functions as the Linux stand-in declares them: only
// what our Windows code calls, under its names.
#pragma once

#include "z8/standin/windef.h"

inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;

inline constexpr int CCHDEVICENAME = 32;

// Win32 error codes, as GetLastError and the display-configuration functions give them.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_DUP_NAME = 52;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_NOT_FOUND = 1168;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr LONG ERROR_INVALID_MONITOR_HANDLE = 1461;

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

struct MONITORINFOEXW : MONITORINFO {
  WCHAR szDevice[CCHDEVICENAME];
};

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;

BOOL WINAPI IsWindow(HWND window);
// The parent of a child window, the owner of an owned top-level window, otherwise null.
HWND WINAPI GetParent(HWND window);
DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId);
HWND WINAPI GetAncestor(HWND window, UINT flags);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI GetWindowRect(HWND window, RECT* rect);
BOOL WINAPI IsRectEmpty(const RECT* rect);
HMONITOR WINAPI MonitorFromPoint(POINT point, DWORD flags);
HMONITOR WINAPI MonitorFromWindow(HWND window, DWORD flags);
BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
// Moves and sizes a window: a top-level window in screen coordinates, a child window relative to
// its parent's top-left corner; the window's descendants move with it. The z-order is not kept,
// so `insertAfter` must be null with SWP_NOZORDER.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The scale of the monitor the window is on (96 is 100%); 0 for a window that is not one.
UINT WINAPI GetDpiForWindow(HWND window);
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);
int WINAPI lstrcmpiW(const WCHAR* a, const WCHAR* b);

// Display configuration.
inline constexpr UINT32 QDC_ALL_PATHS = 0x1;
inline constexpr UINT32 QDC_ONLY_ACTIVE_PATHS = 0x2;
inline constexpr UINT32 DISPLAYCONFIG_PATH_ACTIVE = 0x1;

enum DISPLAYCONFIG_DEVICE_INFO_TYPE : UINT32 {
  DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME = 1,
  DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME = 2,
  DISPLAYCONFIG_DEVICE_INFO_GET_ADVANCED_COLOR_INFO = 9,
};

enum DISPLAYCONFIG_TOPOLOGY_ID : UINT32 {
  DISPLAYCONFIG_TOPOLOGY_INTERNAL = 0x1,
  DISPLAYCONFIG_TOPOLOGY_EXTEND = 0x4,
};

enum DISPLAYCONFIG_COLOR_ENCODING : UINT32 {
  DISPLAYCONFIG_COLOR_ENCODING_RGB = 0,
  DISPLAYCONFIG_COLOR_ENCODING_YCBCR444 = 1,
};

struct DISPLAYCONFIG_RATIONAL {
  UINT32 Numerator;
  UINT32 Denominator;
};

struct DISPLAYCONFIG_PATH_SOURCE_INFO {
  LUID adapterId;
  UINT32 id;
  UINT32 modeInfoIdx;
  UINT32 statusFlags;
};

struct DISPLAYCONFIG_PATH_TARGET_INFO {
  LUID adapterId;
  UINT32 id;
  UINT32 modeInfoIdx;
  UINT32 outputTechnology;
  UINT32 rotation;
  UINT32 scaling;
  DISPLAYCONFIG_RATIONAL refreshRate;
  UINT32 scanLineOrdering;
  BOOL targetAvailable;
  UINT32 statusFlags;
};

struct DISPLAYCONFIG_PATH_INFO {
  DISPLAYCONFIG_PATH_SOURCE_INFO sourceInfo;
  DISPLAYCONFIG_PATH_TARGET_INFO targetInfo;
  UINT32 flags;
};
static_assert(sizeof(DISPLAYCONFIG_PATH_INFO) == 72);

// Our code only zeroes and passes mode records, so their contents stay opaque here.
struct DISPLAYCONFIG_MODE_INFO {
  UINT32 infoType;
  UINT32 id;
  LUID adapterId;
  UINT64 modeData[6];
};
static_assert(sizeof(DISPLAYCONFIG_MODE_INFO) == 64);

struct DISPLAYCONFIG_DEVICE_INFO_HEADER {
  DISPLAYCONFIG_DEVICE_INFO_TYPE type;
  UINT32 size;
  LUID adapterId;
  UINT32 id;
};
static_assert(sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER) == 20);

struct DISPLAYCONFIG_SOURCE_DEVICE_NAME {
  DISPLAYCONFIG_DEVICE_INFO_HEADER header;
  WCHAR viewGdiDeviceName[CCHDEVICENAME];
};

// On Windows the value also has named bit fields (supported, enabled, wide colour enforced,
// force-disabled from bit 0 up); our code reads only the whole value.
struct DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO {
  DISPLAYCONFIG_DEVICE_INFO_HEADER header;
  union {
    UINT32 value;
  };
  DISPLAYCONFIG_COLOR_ENCODING colorEncoding;
  UINT32 bitsPerColorChannel;
};
static_assert(sizeof(DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO) == 32);

LONG WINAPI GetDisplayConfigBufferSizes(UINT32 flags, UINT32* pathCount, UINT32* modeCount);
LONG WINAPI QueryDisplayConfig(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths, UINT32* modeCount,
                               DISPLAYCONFIG_MODE_INFO* modes, DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId);
LONG WINAPI DisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* request);
