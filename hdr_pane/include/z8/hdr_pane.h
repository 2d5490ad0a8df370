/* Z8HdrPane: shows half-float RGBA frames in a child window of the host while the window's display
   output runs in HDR10, and keeps a 48-byte probe record of what it found and did.
   Compiles on its own as C (C11) and as C++. */
#ifndef Z8_HDR_PANE_H
#define Z8_HDR_PANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define Z8_PANE_CALL __cdecl
#if defined(Z8_PANE_BUILDING)
#define Z8_PANE_API __declspec(dllexport)
#else
#define Z8_PANE_API __declspec(dllimport)
#endif
#else
#define Z8_PANE_CALL
#define Z8_PANE_API __attribute__((visibility("default")))
#endif

#if defined(__cplusplus)
#define Z8_PANE_STATIC_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define Z8_PANE_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* The interface version Z8PaneAbi returns. */
#define Z8_PANE_ABI_VERSION 2

/* Results of the exports. */
#define Z8_PANE_DONE 0
#define Z8_PANE_REFUSED 1       /* window, display or swap-chain state; the status says which */
#define Z8_PANE_INVALID_CALL 2  /* null pointer, wrong thread, unsuitable window, bad frame, probe size */
#define Z8_PANE_BAD_SEQUENCE 3  /* sequence number 0 or going backwards */
#define Z8_PANE_CREATE_FAILED 4 /* a Direct3D or DXGI object could not be created, or no memory */

/* Status codes of the probe record; 12 and 19 are never set. */
#define Z8_PANE_STATUS_NONE 0
#define Z8_PANE_STATUS_PRESENTED 1
#define Z8_PANE_STATUS_WINDOW_HIDDEN 2
#define Z8_PANE_STATUS_NO_MONITOR 3
#define Z8_PANE_STATUS_MONITOR_CHANGED 4
#define Z8_PANE_STATUS_FACTORY 5
#define Z8_PANE_STATUS_NO_OUTPUT 6
#define Z8_PANE_STATUS_NO_OUTPUT6 7
#define Z8_PANE_STATUS_OUTPUT_DESC 8
#define Z8_PANE_STATUS_MONITOR_MISMATCH 9
#define Z8_PANE_STATUS_NOT_ATTACHED 10
#define Z8_PANE_STATUS_NOT_HDR 11
#define Z8_PANE_STATUS_CREATE_DEVICE 13
#define Z8_PANE_STATUS_CREATE_SWAP_CHAIN 14
#define Z8_PANE_STATUS_NO_SWAP_CHAIN3 15
#define Z8_PANE_STATUS_CONTAINING_OUTPUT 16
#define Z8_PANE_STATUS_CHAIN_DESC_AND_SUPPORT 17
#define Z8_PANE_STATUS_CHAIN_DESC 18
#define Z8_PANE_STATUS_BACK_BUFFER 20
#define Z8_PANE_STATUS_UPLOAD_TEXTURE 21
#define Z8_PANE_STATUS_OCCLUDED 22
#define Z8_PANE_STATUS_PRESENT_FAILED 23
#define Z8_PANE_STATUS_BAD_FRAME 24
#define Z8_PANE_STATUS_BAD_SEQUENCE 25

/* Bits of the probe's flags field. */
#define Z8_PANE_FLAG_WINDOW_ON_MONITOR 0x1u /* the last window check confirmed the window's monitor */
#define Z8_PANE_FLAG_PRESENT_OK 0x2u        /* the last Z8PanePresent got S_OK from Present */

/* Bits of the probe's advancedColor field. */
#define Z8_PANE_ADVANCED_COLOR_SUPPORTED 0x1u
#define Z8_PANE_ADVANCED_COLOR_ENABLED 0x2u
#define Z8_PANE_ADVANCED_COLOR_WIDE_ENFORCED 0x4u
#define Z8_PANE_ADVANCED_COLOR_FORCE_DISABLED 0x8u

#define Z8_PANE_PROBE_SIZE 48u
#define Z8_PANE_MAX_SIDE 1024u

/* What the pane last did or found, in the host's native byte order. */
typedef struct Z8PaneProbe {
  uint32_t size;             /* always 48 */
  uint32_t status;           /* Z8_PANE_STATUS_* */
  uint32_t detail;           /* the HRESULT or Win32 error behind the status, else 0 */
  uint32_t adapterIndex;     /* EnumAdapters1 position of the adapter showing the monitor */
  uint32_t outputIndex;      /* EnumOutputs position of that output */
  uint32_t outputColorSpace; /* DXGI_COLOR_SPACE_TYPE of the output last checked */
  uint32_t outputBitsPerColor;
  uint32_t linearColorSupport; /* CheckColorSpaceSupport flags for linear scRGB */
  uint32_t advancedColor;      /* Z8_PANE_ADVANCED_COLOR_* of the display path */
  uint32_t displayBitsPerChannel;
  uint32_t displayConfigResult; /* Win32 result of the display-configuration probe */
  uint32_t flags;               /* Z8_PANE_FLAG_* */
} Z8PaneProbe;

Z8_PANE_STATIC_ASSERT(sizeof(Z8PaneProbe) == 48, "the probe record is 48 bytes");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, size) == 0, "probe size at 0");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, status) == 4, "probe status at 4");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, detail) == 8, "probe detail at 8");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, adapterIndex) == 12, "probe adapter index at 12");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, outputIndex) == 16, "probe output index at 16");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, outputColorSpace) == 20, "probe colour space at 20");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, outputBitsPerColor) == 24, "probe output bits at 24");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, linearColorSupport) == 28, "probe linear support at 28");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, advancedColor) == 32, "probe advanced colour at 32");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, displayBitsPerChannel) == 36, "probe display bits at 36");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, displayConfigResult) == 40, "probe config result at 40");
Z8_PANE_STATIC_ASSERT(offsetof(Z8PaneProbe, flags) == 44, "probe flags at 44");

/* A pane attached to one window; only its owner thread may use it. */
typedef struct Z8Pane Z8Pane;

/* Returns Z8_PANE_ABI_VERSION. */
Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneAbi(void);

/* window is the HWND of a child or owned window of the calling thread. Stores the new pane (or
   null) in *out. */
Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneAttach(void* window, Z8Pane** out);

/* pixels: height rows of width half-float RGBA pixels, rows stride (= width * 8) bytes apart,
   byte_count = height * stride; read only during the call. */
Z8_PANE_API int32_t Z8_PANE_CALL Z8PanePresent(Z8Pane* pane, uint64_t sequence, uint32_t width, uint32_t height,
                                               uint32_t stride, const void* pixels, uint64_t byte_count);

/* Releases the presentation objects; the next present builds them again. */
Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneClear(Z8Pane* pane, uint64_t sequence);

/* Releases everything and frees the pane. */
Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneClose(Z8Pane* pane);

/* Copies the probe record; size must be exactly Z8_PANE_PROBE_SIZE. */
Z8_PANE_API int32_t Z8_PANE_CALL Z8PaneLastProbe(Z8Pane* pane, void* destination, uint32_t size);

#if defined(__cplusplus)
}
#endif

#endif /* Z8_HDR_PANE_H */
