// Windows kernel calls as the Linux stand-in declares them, on the system's monotonic clock.
#pragma once

#include "z8/standin/com.h"

void WINAPI Sleep(DWORD milliseconds);
// Nanoseconds of the monotonic clock; the frequency is 1e9.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The system's thread identifier and the process identifier, as 32-bit values.
DWORD WINAPI GetCurrentThreadId();
DWORD WINAPI GetCurrentProcessId();
