// A z8_hdr_compute that opens and then crashes in every conversion call (an access violation):
// the Wine lane gives it to z8_host.exe to see the library guard report the crash.
#include <cstdint>

namespace {
int handle;
}

extern "C" {

__declspec(dllexport) void* z8_hdr_open(void* info) {
  if (info) *static_cast<uint32_t*>(info) = 0xb000;  // the device level, as the real library sets it
  return &handle;
}

__declspec(dllexport) int32_t z8_hdr_dispatch(void*, const float*, uint32_t, uint32_t, uint32_t, float, float*, void*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

__declspec(dllexport) int32_t
    z8_hdr_dispatch_p3(void*, const float*, uint32_t, uint32_t, uint32_t, float, float*, void*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

__declspec(dllexport) void z8_hdr_close(void*) {}
}
