// Media Foundation as the Linux stand-in declares it: only what our Windows code calls.
#pragma once

#include "z8/standin/com.h"

inline constexpr ULONG MF_VERSION = 0x00020070;
inline constexpr DWORD MFSTARTUP_LITE = 0x1;  // no sockets

inline constexpr UINT32 MFT_ENUM_FLAG_SYNCMFT = 0x01;
inline constexpr UINT32 MFT_ENUM_FLAG_SORTANDFILTER = 0x40;

inline constexpr HRESULT MF_E_BAD_STARTUP_VERSION = static_cast<HRESULT>(0xC00D36E3u);
inline constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = static_cast<HRESULT>(0xC00D36E6u);

inline constexpr GUID MFT_CATEGORY_VIDEO_DECODER{
    0xD6C02D4B, 0x6833, 0x45B4, {0x97, 0x1A, 0x05, 0xA4, 0xB0, 0x4B, 0xAB, 0x91}};
inline constexpr GUID MFT_TRANSFORM_CLSID_Attribute{
    0x6821C42B, 0x65A4, 0x4E82, {0x99, 0xBC, 0x9A, 0x88, 0x20, 0x5E, 0xCD, 0x0C}};

// Media types and formats: a four-character code in Data1 of the common media-subtype base.
inline constexpr GUID MFMediaType_Video{
    0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};  // 'vids'
inline constexpr GUID MFVideoFormat_HEVC{
    0x43564548, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};  // 'HEVC'
inline constexpr GUID MFVideoFormat_P010{
    0x30313050, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};  // 'P010'
inline constexpr GUID MFVideoFormat_H264{
    0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};  // 'H264'
inline constexpr GUID MFVideoFormat_NV12{
    0x3231564E, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};  // 'NV12'

inline constexpr IID IID_IMFAttributes{0x2CD2D921, 0xC447, 0x44A7, {0xA1, 0x3C, 0x4A, 0xDA, 0xBF, 0xC2, 0x47, 0xE3}};
inline constexpr IID IID_IMFActivate{0x7FEE9E9A, 0x4A89, 0x47A6, {0x89, 0x9C, 0xB6, 0xA5, 0x3A, 0x70, 0xFB, 0x67}};

struct MFT_REGISTER_TYPE_INFO {
  GUID guidMajorType;
  GUID guidSubtype;
};

struct IMFAttributes : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetGUID(REFGUID key, GUID* value) = 0;
};

struct IMFActivate : IMFAttributes {};

HRESULT WINAPI MFStartup(ULONG version, DWORD flags);
HRESULT WINAPI MFShutdown();
// Hands out an array from task memory (free it with CoTaskMemFree) holding one reference per
// activation object.
HRESULT WINAPI MFTEnumEx(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* inputType,
                         const MFT_REGISTER_TYPE_INFO* outputType, IMFActivate*** activations, UINT32* count);
