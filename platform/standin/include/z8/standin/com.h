// COM base types of the Linux stand-in: what our Windows code uses, under the names it uses.
// Every seam header of the stand-in builds on this one.
#pragma once

#include <cstddef>
#include <cstdint>

// Calling conventions mean nothing on Linux.
#define STDMETHODCALLTYPE
#define WINAPI

using HRESULT = std::int32_t;  // never long: 8 bytes here, which would turn 0x80004005 positive
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UINT32 = std::uint32_t;
using WCHAR = wchar_t;  // 4 bytes on Linux; -fshort-wchar would break the C library
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPVOID = void*;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;  // 4 bytes as on Windows
using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using FLOAT = float;
using UINT64 = std::uint64_t;
using INT64 = std::int64_t;
using SIZE_T = std::size_t;
using HMODULE = void*;
using HANDLE = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
static_assert(sizeof(LUID) == 8);

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  INT64 QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Windows writes these as unsigned hexadecimal; the cast keeps their bits.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(HRESULT) == 4);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Interfaces are abstract classes without a virtual destructor: objects go away through Release.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
void WINAPI CoUninitialize();
void WINAPI CoTaskMemFree(LPVOID block);
// Writes the braced upper-case text form and its terminator; returns the characters written
// including the terminator, or 0 when the buffer is too small.
int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);
