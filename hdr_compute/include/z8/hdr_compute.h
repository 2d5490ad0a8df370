/* z8_hdr_compute: BT.2100 HDR pixels to an SDR rendition (BT.709 or Display P3) plus a log2
 * HDR/SDR ratio per pixel, or the batch's peak luminance, on a Direct3D 11 GPU.
 * Compiles alone as C and as C++. All records are little-endian and have no gaps. */
#ifndef Z8_HDR_COMPUTE_H
#define Z8_HDR_COMPUTE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(Z8_HDR_COMPUTE_BUILDING)
#define Z8_HDR_EXPORT __declspec(dllexport)
#else
#define Z8_HDR_EXPORT __declspec(dllimport)
#endif
#else
#define Z8_HDR_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define Z8_HDR_STATIC_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define Z8_HDR_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* Opaque handle from z8_hdr_open. */
typedef struct z8_hdr_context z8_hdr_context;

/* Filled by z8_hdr_open. */
typedef struct z8_hdr_device_info {
  uint32_t level; /* 1: device and adapter known; 2: also the Display-P3 shader */
  uint32_t vendor_id;
  uint32_t device_id;
  uint32_t adapter_luid_low;
  int32_t adapter_luid_high;
} z8_hdr_device_info;

/* Milliseconds; gpu_ms is -1.0 when the GPU time was not measured. */
typedef struct z8_hdr_timings {
  double upload_ms;
  double gpu_ms;
  double run_ms;
} z8_hdr_timings;

#define Z8_HDR_OK 0
#define Z8_HDR_NO_HANDLE 1
#define Z8_HDR_REFUSED 2
#define Z8_HDR_GPU_FAILED 3

/* Pixels per dispatch, each three 32-bit floats (R', G', B'). */
#define Z8_HDR_MAX_PIXELS 262144u

Z8_HDR_STATIC_ASSERT(sizeof(z8_hdr_device_info) == 20, "device information is 20 bytes");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_device_info, level) == 0, "level at 0");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_device_info, vendor_id) == 4, "vendor_id at 4");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_device_info, device_id) == 8, "device_id at 8");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_device_info, adapter_luid_low) == 12, "adapter_luid_low at 12");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_device_info, adapter_luid_high) == 16, "adapter_luid_high at 16");
Z8_HDR_STATIC_ASSERT(sizeof(z8_hdr_timings) == 24, "timings are 24 bytes");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_timings, upload_ms) == 0, "upload_ms at 0");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_timings, gpu_ms) == 8, "gpu_ms at 8");
Z8_HDR_STATIC_ASSERT(offsetof(z8_hdr_timings, run_ms) == 16, "run_ms at 16");
Z8_HDR_STATIC_ASSERT(sizeof(float) == 4, "pixels are 32-bit floats");

/* Opens a device on the default adapter; null on any failure or when info is null. Each handle has
 * its own device: different handles share nothing and may be used on different threads at once. */
Z8_HDR_EXPORT z8_hdr_context* z8_hdr_open(z8_hdr_device_info* info);

/* BT.709 shader. codes: 12 x count bytes. out: 16 x count bytes (conversion pass, reducePeak 0)
 * or 4 bytes (peak pass, reducePeak 1, PQ only). Blocks until the result is copied (at most about
 * 2.5 s of waiting for the GPU).
 *
 * One thread at a time per handle: calls on one handle must not overlap. The library takes no
 * locks; overlapping calls on one handle can crash the process.
 *
 * Returns:
 * - Z8_HDR_NO_HANDLE (1) when handle or timings is null, whatever the other arguments are;
 * - Z8_HDR_REFUSED (2), with nothing done or written, for count 0 or above Z8_HDR_MAX_PIXELS, a
 *   null codes or out, transferPQ or reducePeak above 1, the peak pass with transferPQ 0, a
 *   pqPeak that is not finite or outside 600 to 10,000 cd/m2 (checked in every mode, also HLG
 *   and the peak pass, which do not use it), or a handle on which a call returned 3;
 * - Z8_HDR_GPU_FAILED (3) when the readback failed; the handle then refuses every later call and
 *   only z8_hdr_close is useful;
 * - Z8_HDR_OK (0) with the result in out and all three timings written. */
Z8_HDR_EXPORT int32_t z8_hdr_dispatch(z8_hdr_context* handle, const float* codes, uint32_t count, uint32_t transferPQ,
                                      uint32_t reducePeak, float pqPeak, void* out, z8_hdr_timings* timings);

/* Display-P3 shader, conversion pass only (reducePeak 1 gives Z8_HDR_REFUSED); same arguments,
 * same rules and results; Z8_HDR_REFUSED always when the handle's device info level is 1. */
Z8_HDR_EXPORT int32_t z8_hdr_dispatch_p3(z8_hdr_context* handle, const float* codes, uint32_t count,
                                         uint32_t transferPQ, uint32_t reducePeak, float pqPeak, void* out,
                                         z8_hdr_timings* timings);

/* Releases everything of the handle; a null handle is ignored. */
Z8_HDR_EXPORT void z8_hdr_close(z8_hdr_context* handle);

#ifdef __cplusplus
}
#endif

#endif
