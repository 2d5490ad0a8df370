/* A z8_hdr_compute for the Windows tests of the library guard. Written in C so that it can be
 * linked with a C run time of its own (the universal C run time, where the tests and z8_host.exe
 * have msvcrt), as a library built with another toolchain is: its exit() runs only its own atexit
 * and then ends the process by ExitProcess, past the program's.
 * Z8_FAKE_EXIT_IN / Z8_FAKE_HANG_IN: exit(0), or never return, in DllMain as it loads (0),
 * z8_hdr_open (1), z8_hdr_dispatch (2) or z8_hdr_close (3).
 * Z8_FAKE_CRASH_LATER: z8_hdr_open starts a thread of the library's own that, once a file is
 * made in the current folder after it returned (z8_host's temporary output file), or 10 s later,
 * writes to an unmapped address: between calls, while z8_host writes its output.
 * Otherwise every pixel becomes mid grey with a ratio of 0, and every peak 1000 cd/m2. */
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#define Z8_HDR_COMPUTE_BUILDING
#include "z8/hdr_compute.h"

static int handle;

static void faultIn(int where) {
#if defined(Z8_FAKE_EXIT_IN)
  if (where == Z8_FAKE_EXIT_IN) exit(0);
#elif defined(Z8_FAKE_HANG_IN)
  while (where == Z8_FAKE_HANG_IN) Sleep(1000);
#else
  (void)where;
#endif
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) faultIn(0);
  return TRUE;
}

#ifdef Z8_FAKE_CRASH_LATER
static DWORD WINAPI crashLater(LPVOID change) {
  if (change != INVALID_HANDLE_VALUE) WaitForSingleObject(change, 10000);
  /* z8_host unloads the library before it writes its output: then the return from the wait
   * into this code, no longer mapped, is the crash. */
  volatile uintptr_t address = 16;
  *(volatile int*)address = 1;
  return 0;
}
#endif

z8_hdr_context* z8_hdr_open(z8_hdr_device_info* info) {
  faultIn(1);
#ifdef Z8_FAKE_CRASH_LATER
  /* Watched from before z8_hdr_open returns, so that every file made after it is seen. */
  HANDLE change = FindFirstChangeNotificationA(".", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  CloseHandle(CreateThread(NULL, 0, crashLater, change, 0, NULL));
#endif
  if (!info) return NULL;
  info->level = 2;
  info->vendor_id = 0x10005;
  info->device_id = 0;
  info->adapter_luid_low = 1;
  info->adapter_luid_high = 0;
  return (z8_hdr_context*)&handle;
}

static int32_t dispatch(z8_hdr_context* context, const float* codes, uint32_t count, uint32_t transferPQ,
                        uint32_t reducePeak, float pqPeak, void* out, z8_hdr_timings* timings) {
  faultIn(2);
  (void)transferPQ;
  (void)pqPeak;
  if (!context || !timings) return Z8_HDR_NO_HANDLE;
  if (!codes || !out || count == 0 || count > Z8_HDR_MAX_PIXELS) return Z8_HDR_REFUSED;
  timings->upload_ms = 0;
  timings->gpu_ms = -1;
  timings->run_ms = 0;
  if (reducePeak) {
    const float peak = 1000;
    memcpy(out, &peak, 4);
    return Z8_HDR_OK;
  }
  float* pixels = (float*)out;
  for (uint32_t i = 0; i < count; ++i) {
    pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = 0.5f;
    pixels[4 * i + 3] = 0;
  }
  return Z8_HDR_OK;
}

int32_t z8_hdr_dispatch(z8_hdr_context* context, const float* codes, uint32_t count, uint32_t transferPQ,
                        uint32_t reducePeak, float pqPeak, void* out, z8_hdr_timings* timings) {
  return dispatch(context, codes, count, transferPQ, reducePeak, pqPeak, out, timings);
}

int32_t z8_hdr_dispatch_p3(z8_hdr_context* context, const float* codes, uint32_t count, uint32_t transferPQ,
                           uint32_t reducePeak, float pqPeak, void* out, z8_hdr_timings* timings) {
  return dispatch(context, codes, count, transferPQ, reducePeak, pqPeak, out, timings);
}

void z8_hdr_close(z8_hdr_context* context) {
  faultIn(3);
  (void)context;
}
