// DXGI as the Linux stand-in declares it: only what our Windows code calls, under its names.
// One set of declarations for every library that uses DXGI; add what a new caller needs here
// (and its E_NOTIMPL default in dxgi_stubs.h), never a second copy elsewhere.
#pragma once

#include "z8/standin/windef.h"

// Declares the values, records and abstract interfaces through which a caller walks from a factory
// to its adapters and their outputs, or from a device and a window to a swap chain. It holds no
// behaviour: the interfaces consist of pure virtual methods that a simulated object implements.
// Results mostly come back through a pointer argument, with an HRESULT telling whether they may be
// read. Where a method sits on a later interface, such as GetDesc1 on IDXGIOutput6, a caller
// holding the base pointer asks for it through QueryInterface with the matching IID.
enum DXGI_FORMAT : UINT {
  DXGI_FORMAT_UNKNOWN = 0,
  DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
  DXGI_FORMAT_R32G32B32_FLOAT = 6,
  DXGI_FORMAT_R8G8B8A8_UNORM = 28,
  DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

// The cast keeps the bit pattern. The leading 8 sets the sign bit, so these codes are negative and
// FAILED catches them.
inline constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
inline constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_HUNG = static_cast<HRESULT>(0x887A0006u);
inline constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = static_cast<HRESULT>(0x887A000Au);
// The top bit is clear here (0x08 rather than 0x88), so SUCCEEDED accepts this status. A caller
// that must notice it has to compare for it by value.
inline constexpr HRESULT DXGI_STATUS_OCCLUDED = static_cast<HRESULT>(0x087A0001u);

struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
};

struct DXGI_ADAPTER_DESC {
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  SIZE_T DedicatedVideoMemory;
  SIZE_T DedicatedSystemMemory;
  SIZE_T SharedSystemMemory;
  LUID AdapterLuid;
};

// Repeats the fields of DXGI_ADAPTER_DESC and adds Flags, but the two types are unrelated, so a
// pointer to one can't be passed for the other. AdapterLuid is what ties an adapter to the
// adapterId of a display path; both halves of the LUID must match.
struct DXGI_ADAPTER_DESC1 {
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  SIZE_T DedicatedVideoMemory;
  SIZE_T DedicatedSystemMemory;
  SIZE_T SharedSystemMemory;
  LUID AdapterLuid;
  UINT Flags;
};

// QueryInterface compares these values, so a wrong digit makes a request fail at run time, not at
// compile time. An object that offers a derived interface must also answer to the identifiers of
// its bases.
inline constexpr IID IID_IDXGIObject{0xAEC22FB8, 0x76F3, 0x4639, {0x9B, 0xE0, 0x28, 0xEB, 0x43, 0xA6, 0x7A, 0x2E}};
inline constexpr IID IID_IDXGIDevice{0x54EC77FA, 0x1377, 0x44E6, {0x8C, 0x32, 0x88, 0xFD, 0x5F, 0x44, 0xC8, 0x4C}};
inline constexpr IID IID_IDXGIAdapter{0x2411E7E1, 0x12AC, 0x4CCF, {0xBD, 0x14, 0x97, 0x98, 0xE8, 0x53, 0x4D, 0xC0}};
inline constexpr IID IID_IDXGIAdapter1{0x29038F61, 0x3839, 0x4626, {0x91, 0xFD, 0x08, 0x68, 0x79, 0x01, 0x1A, 0x05}};

inline constexpr IID IID_IDXGIOutput{0xAE02EEDB, 0xC735, 0x4690, {0x8D, 0x52, 0x5A, 0x8D, 0xC2, 0x02, 0x13, 0xAA}};
inline constexpr IID IID_IDXGIOutput6{0x068346E8, 0xAAEC, 0x4B84, {0xAD, 0xD7, 0x13, 0x7F, 0x51, 0x3F, 0x77, 0xA1}};
inline constexpr IID IID_IDXGIFactory{0x7B7166EC, 0x21C7, 0x44AE, {0xB2, 0x1A, 0xC9, 0xAE, 0x32, 0x1A, 0xE3, 0x69}};
inline constexpr IID IID_IDXGIFactory1{0x770AAE78, 0xF26F, 0x4DBA, {0xA8, 0x29, 0x25, 0x3C, 0x83, 0xD1, 0xB3, 0x87}};
inline constexpr IID IID_IDXGIFactory2{0x50C83A1C, 0xE072, 0x4C48, {0x87, 0xB0, 0x36, 0x30, 0xFA, 0x36, 0xA6, 0xD0}};
inline constexpr IID IID_IDXGISwapChain{0x310D36A0, 0xD2E7, 0x4C0A, {0xAA, 0x04, 0x6A, 0x9D, 0x23, 0xB8, 0x88, 0x6A}};
inline constexpr IID IID_IDXGISwapChain1{0x790A45F7, 0x0D42, 0x4876, {0x98, 0x3A, 0x0A, 0x55, 0xCF, 0xE6, 0xF4, 0xAA}};
inline constexpr IID IID_IDXGISwapChain3{0x94D99BDB, 0xF1F8, 0x4AB0, {0xB2, 0x36, 0x7D, 0xA0, 0x17, 0x0E, 0xDA, 0xB1}};

// The fixed UINT base lets the enumeration hold 0xFFFFFFFF as an unsigned value.
enum DXGI_COLOR_SPACE_TYPE : UINT {
  DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709 = 0,
  DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709 = 1,
  DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 = 12,
  DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P2020 = 17,
  DXGI_COLOR_SPACE_CUSTOM = 0xFFFFFFFF,
};

// These are bits to be tested with a mask: a support value of 3 means both, so comparing it for
// equality with PRESENT would miss it.
enum DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG : UINT {
  DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT = 0x1,
  DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_OVERLAY_PRESENT = 0x2,
};

enum DXGI_MODE_ROTATION : UINT {
  DXGI_MODE_ROTATION_UNSPECIFIED = 0,
  DXGI_MODE_ROTATION_IDENTITY = 1,
};

enum DXGI_SWAP_EFFECT : UINT {
  DXGI_SWAP_EFFECT_DISCARD = 0,
  DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
  DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
  DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

enum DXGI_SCALING : UINT {
  DXGI_SCALING_STRETCH = 0,
  DXGI_SCALING_NONE = 1,
  DXGI_SCALING_ASPECT_RATIO_STRETCH = 2,
};

enum DXGI_ALPHA_MODE : UINT {
  DXGI_ALPHA_MODE_UNSPECIFIED = 0,
  DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
  DXGI_ALPHA_MODE_STRAIGHT = 2,
  DXGI_ALPHA_MODE_IGNORE = 3,
};

using DXGI_USAGE = UINT;
inline constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

struct DXGI_OUTPUT_DESC {
  WCHAR DeviceName[32];
  RECT DesktopCoordinates;
  BOOL AttachedToDesktop;
  DXGI_MODE_ROTATION Rotation;
  HMONITOR Monitor;
};

// DeviceName has the same 32 characters as CCHDEVICENAME, so it can hold the names found in
// MONITORINFOEXW and in the display-configuration source name.
struct DXGI_OUTPUT_DESC1 {
  WCHAR DeviceName[32];
  RECT DesktopCoordinates;
  BOOL AttachedToDesktop;
  DXGI_MODE_ROTATION Rotation;
  HMONITOR Monitor;
  UINT BitsPerColor;
  DXGI_COLOR_SPACE_TYPE ColorSpace;
  FLOAT RedPrimary[2];
  FLOAT GreenPrimary[2];
  FLOAT BluePrimary[2];
  FLOAT WhitePoint[2];
  FLOAT MinLuminance;
  FLOAT MaxLuminance;
  FLOAT MaxFullFrameLuminance;
};

// Zeroing the record selects the zero enumerators (unknown format, stretch, discard, unspecified
// alpha) and leaves SampleDesc.Count at 0, which is not a valid sample count, so a caller has to
// fill it in.
struct DXGI_SWAP_CHAIN_DESC1 {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  BOOL Stereo;
  DXGI_SAMPLE_DESC SampleDesc;
  DXGI_USAGE BufferUsage;
  UINT BufferCount;
  DXGI_SCALING Scaling;
  DXGI_SWAP_EFFECT SwapEffect;
  DXGI_ALPHA_MODE AlphaMode;
  UINT Flags;
};

// Only passed as a null pointer by our code.
struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;

// IDXGIFactory2 takes an IDXGISwapChain1 pointer before that interface is defined; a declaration
// is enough for pointers.
struct IDXGIOutput;
struct IDXGIAdapter;
struct IDXGIAdapter1;
struct IDXGISwapChain1;

// Windows has methods here that are left out, so vtable slots differ from the real ones. Caller
// and object must both be compiled against these declarations.
struct IDXGIObject : IUnknown {};

struct IDXGIOutput : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
};

struct IDXGIOutput6 : IDXGIOutput {
  virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_OUTPUT_DESC1* desc) = 0;
};

struct IDXGIAdapter : IDXGIObject {
  // Enumeration counts up from 0 until the answer is DXGI_ERROR_NOT_FOUND, which marks the end of
  // the list rather than a fault. Each output handed out carries a reference the caller must
  // release.
  virtual HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};

struct IDXGIAdapter1 : IDXGIAdapter {
  virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

struct IDXGIDevice : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) = 0;
};

struct IDXGIFactory : IDXGIObject {};

struct IDXGIFactory1 : IDXGIFactory {
  virtual HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) = 0;
  // Returns a BOOL, not an HRESULT: FALSE is 0, the same number as S_OK, so SUCCEEDED would accept
  // a factory that is out of date.
  virtual BOOL STDMETHODCALLTYPE IsCurrent() = 0;
};

struct IDXGIFactory2 : IDXGIFactory1 {
  virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window,
                                                           const DXGI_SWAP_CHAIN_DESC1* desc,
                                                           const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                                           IDXGIOutput* restrictToOutput,
                                                           IDXGISwapChain1** swapChain) = 0;
};

struct IDXGISwapChain : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) = 0;
  // The surface is untyped, so the pointer passed in must be of the interface that riid names.
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainingOutput(IDXGIOutput** output) = 0;
};

struct IDXGISwapChain1 : IDXGISwapChain {
  virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
};

struct IDXGISwapChain3 : IDXGISwapChain1 {
  // Success only means the question was answered. Whether the colour space can be presented is
  // told by the PRESENT bit in support.
  virtual HRESULT STDMETHODCALLTYPE CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colourSpace, UINT* support) = 0;
};

// The interface named by riid decides what the pointer may be used as; CreateSwapChainForHwnd
// needs IID_IDXGIFactory2.
HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** factory);
