#include "z8/preflight/decoder_enumeration.h"

#include <cinttypes>
#include <cstdint>
#include <string>

#include "z8/platform/media.h"

namespace z8::preflight {
namespace {

constexpr int kStatusListed = 0;
constexpr int kStatusMediaFailed = 1;
constexpr int kStatusComFailed = 3;

// Synchronous decoders only, in the platform's order of preference.
constexpr UINT32 kEnumFlags = MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_SORTANDFILTER;
// The braced form needs 39 characters with its terminator.
constexpr int kClsidTextCapacity = 40;

// HRESULTs print as their 32 bits, whatever width the platform gives them.
std::uint32_t bits(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

#if !defined(_WIN32)
// wchar_t holds one code point here; anything that is not one becomes U+FFFD.
std::string toUtf8(const WCHAR* text) {
  std::string utf8;
  for (; *text != L'\0'; ++text) {
    auto cp = static_cast<std::uint32_t>(*text);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8 += static_cast<char>(0xC0 | (cp >> 6));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (cp >> 12));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (cp >> 18));
      utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return utf8;
}
#endif

// A decoder whose identifier cannot be read or formatted is skipped without a word.
void printCandidate(std::FILE* out, IMFActivate* activation) {
  GUID clsid{};
  if (FAILED(activation->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &clsid))) return;
  WCHAR text[kClsidTextCapacity] = {};
  if (StringFromGUID2(clsid, text, kClsidTextCapacity) == 0) return;
#if defined(_WIN32)
  std::fprintf(out, "unverified_candidate_clsid=%ls\n", text);
#else
  std::fprintf(out, "unverified_candidate_clsid=%s\n", toUtf8(text).c_str());
#endif
}

}  // namespace

int runDecoderEnumeration(std::FILE* out) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return kStatusComFailed;

  const HRESULT startup = MFStartup(MF_VERSION, MFSTARTUP_LITE);
  if (FAILED(startup)) {
    std::fprintf(out, "MFSTARTUP_FAILED=%08" PRIx32 "\n", bits(startup));
    CoUninitialize();
    return kStatusMediaFailed;
  }

  MFT_REGISTER_TYPE_INFO input{MFMediaType_Video, MFVideoFormat_HEVC};
  MFT_REGISTER_TYPE_INFO output{MFMediaType_Video, MFVideoFormat_P010};
  // Both start empty: a failing call may write neither, and the array is freed regardless.
  IMFActivate** activations = nullptr;
  UINT32 count = 0;
  const HRESULT enumerated = MFTEnumEx(MFT_CATEGORY_VIDEO_DECODER, kEnumFlags, &input, &output, &activations, &count);
  std::fprintf(out, "MF_ENUM_HR=%08" PRIx32 " listed_p010=%u native_decode=0 activated=0\n", bits(enumerated),
               static_cast<unsigned>(count));

  // Whatever the result, every object handed out holds a reference that is ours to release.
  for (UINT32 i = 0; activations != nullptr && i < count; ++i) {
    IMFActivate* activation = activations[i];
    if (activation == nullptr) continue;
    printCandidate(out, activation);
    activation->Release();
  }

  CoTaskMemFree(activations);
  MFShutdown();
  CoUninitialize();
  return FAILED(enumerated) ? kStatusMediaFailed : kStatusListed;
}

}  // namespace z8::preflight
