// z8_hdr_compute.dll: the four exports, a null record, and an open that either gives a working
// handle or returns null cleanly (Wine may have no GPU or no shader support).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "checks.h"

namespace z8::windows {
namespace {

// The library's records, declared here from the interface description.
struct DeviceInfo {
  uint32_t level;
  uint32_t vendorId;
  uint32_t deviceId;
  uint32_t adapterLuidLow;
  int32_t adapterLuidHigh;
};
struct Timings {
  double uploadMs;
  double gpuMs;
  double runMs;
};
// Both records cross the library boundary by pointer, so their layout must not shift: five 4-byte
// fields make 20 bytes, three doubles make 24.
static_assert(sizeof(DeviceInfo) == 20 && sizeof(Timings) == 24);

using OpenFunction = void* (*)(DeviceInfo*);
using DispatchFunction = int32_t (*)(void*, const float*, uint32_t, uint32_t, uint32_t, float, void*, Timings*);
using CloseFunction = void (*)(void*);

// Gives null when the module has no export of that name, so a result must be tested before it is
// called. The step through void* keeps compilers from warning about a cast between unrelated
// function types.
template <typename Function>
Function lookUp(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Needs an open handle, which stays the caller's to close. A result of 3 passes as an answer but
// ends the checks that depend on a working conversion.
void checkDispatches(void* handle, const DeviceInfo& info, DispatchFunction dispatch, DispatchFunction dispatchP3,
                     Report& report) {
  // Four PQ pixels: black, a dim grey, a bright grey and full signal.
  const float codes[12] = {0, 0, 0, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 1, 1, 1};
  // Four floats for each of the 4 pixels: three colour values and the ratio printed below.
  float out[16];
  Timings timings{};
  report.check(dispatch(handle, codes, 4, 1, 0, 1000.0f, out, nullptr) == 1,
               "dispatch without a timing record returns 1");
  // This call and the next each change one argument of the valid call after them, so a 2 can be
  // put down to that argument.
  report.check(dispatch(handle, codes, 0, 1, 0, 1000.0f, out, &timings) == 2, "dispatch of 0 pixels returns 2");
  report.check(dispatch(handle, codes, 4, 1, 0, 599.0f, out, &timings) == 2, "dispatch with pqPeak 599 returns 2");
  int32_t result = dispatch(handle, codes, 4, 1, 0, 1000.0f, out, &timings);
  report.check(result == 0 || result == 3, "BT.709 conversion of 4 PQ pixels returns 0 or 3: %d", result);
  if (result == 0) {
    bool finite = true;
    for (float v : out) finite = finite && std::isfinite(v);
    report.check(finite, "conversion results are finite");
    for (int i = 0; i < 4; ++i)
      report.note("pixel%d=%.4f,%.4f,%.4f ratio=%.4f", i, out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]);
    report.note("timings upload_ms=%.3f gpu_ms=%.3f run_ms=%.3f", timings.uploadMs, timings.gpuMs, timings.runMs);
    float peak = -1;
    result = dispatch(handle, codes, 4, 1, 1, 1000.0f, &peak, &timings);
    report.check(result == 0 || result == 3, "peak pass returns 0 or 3: %d", result);
    if (result == 0) report.note("peak_cd_m2=%.1f", peak);
  }
  // The peak pass reuses result, so a 3 from either call skips the P3 conversion.
  if (result != 3) {
    int32_t p3 = dispatchP3(handle, codes, 4, 1, 0, 1000.0f, out, &timings);
    if (info.level == 2)
      report.check(p3 == 0 || p3 == 3, "Display-P3 conversion with level 2 returns 0 or 3: %d", p3);
    else
      report.check(p3 == 2, "Display-P3 conversion without its shader returns 2: %d", p3);
  }
}

}  // namespace

void checkComputeLibrary(HMODULE module, Report& report) {
  checkExactExports(module, {"z8_hdr_open", "z8_hdr_dispatch", "z8_hdr_dispatch_p3", "z8_hdr_close"}, report);
  auto open = lookUp<OpenFunction>(module, "z8_hdr_open");
  auto dispatch = lookUp<DispatchFunction>(module, "z8_hdr_dispatch");
  auto dispatchP3 = lookUp<DispatchFunction>(module, "z8_hdr_dispatch_p3");
  auto close = lookUp<CloseFunction>(module, "z8_hdr_close");
  // A missing name has already been counted as a failure by checkExactExports, so leaving here
  // does not hide it.
  if (!open || !dispatch || !dispatchP3 || !close) return;

  report.check(open(nullptr) == nullptr, "z8_hdr_open(null) returns null");
  Timings timings{};
  float out[16];
  const float codes[12] = {};
  report.check(dispatch(nullptr, codes, 4, 1, 0, 1000.0f, out, &timings) == 1, "dispatch on a null handle returns 1");

  DeviceInfo info;
  // The fill exposes a field that open leaves unwritten: an untouched level would read 0xA5A5A5A5
  // and fail the test for 1 or 2.
  std::memset(&info, 0xA5, sizeof info);
  void* handle = open(&info);
  if (handle == nullptr) {
    report.note("z8_hdr_open=null (no usable Direct3D 11 device or shaders here)");
  } else {
    report.note("z8_hdr_open=handle level=%u vendor_id=0x%04x device_id=0x%04x adapter_luid=%d:%u", info.level,
                info.vendorId, info.deviceId, info.adapterLuidHigh, info.adapterLuidLow);
    report.check(info.level == 1 || info.level == 2, "device information level is 1 or 2");
    checkDispatches(handle, info, dispatch, dispatchP3, report);
    close(handle);
    report.note("z8_hdr_close(handle) returned");
  }
  // Runs whether or not a handle was obtained. The call has no result to test; the note after it
  // appears only if the call came back.
  close(nullptr);
  report.note("z8_hdr_close(null) returned");
}

}  // namespace z8::windows
