// The stand-in's own rules that product tests lean on: text form of identifiers, the registry
// search, reference counts and the reports of misuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z8/platform/media.h"
#include "z8/standin/media_world.h"

namespace {

namespace standin = z8::standin;

// The leading zeros in the first three fields matter: the text form must pad them to 8, 4 and 4
// digits.
constexpr CLSID kHevcToP010{0x0000000A, 0x00B0, 0x0C00, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
constexpr CLSID kHevcToNv12{0x0000000B, 0x0001, 0x0002, {0, 0, 0, 0, 0, 0, 0, 1}};

// The media world is shared process state too, so it is reset on both sides of each test; registry
// entries, scripted answers and misuse reports do not carry over.
class MediaStandin : public ::testing::Test {
 protected:
  void SetUp() override { standin::resetMedia(); }
  void TearDown() override { standin::resetMedia(); }

  // Holds copies of the identifiers in enumeration order, so they can be compared after the
  // activation objects are gone.
  struct Listing {
    HRESULT hr = E_FAIL;
    std::vector<CLSID> clsids;
  };

  // Enumerates and releases everything it was handed, as a well-behaved caller does.
  static Listing enumerate(const GUID& category, const MFT_REGISTER_TYPE_INFO* input,
                           const MFT_REGISTER_TYPE_INFO* output) {
    Listing listing;
    IMFActivate** array = nullptr;
    UINT32 count = 0;
    listing.hr = MFTEnumEx(category, 0, input, output, &array, &count);
    for (UINT32 i = 0; array != nullptr && i < count; ++i) {
      GUID clsid{};
      // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
      // used in a function that returns a Listing.
      EXPECT_EQ(array[i]->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &clsid), S_OK);
      listing.clsids.push_back(clsid);
      array[i]->Release();
    }
    if (array == nullptr) { EXPECT_EQ(count, 0u); }
    // The array is a separate allocation from the objects in it: each element is released first,
    // while the array can still be read, then the block is freed. CoTaskMemFree accepts null.
    CoTaskMemFree(array);
    return listing;
  }
};

TEST_F(MediaStandin, FormatsIdentifiersInBracedUpperCaseAndRefusesShortBuffers) {
  WCHAR text[40] = {};
  // The result counts the terminator: 32 digits, 4 hyphens and 2 braces make 38 characters, plus
  // one.
  ASSERT_EQ(StringFromGUID2(kHevcToP010, text, 40), 39);
  EXPECT_EQ(std::wstring(text), L"{0000000A-00B0-0C00-0123-456789ABCDEF}");

  WCHAR shortText[38] = {};
  // A buffer of 38 is short by just the terminator. The result is 0 and no partial text is left.
  EXPECT_EQ(StringFromGUID2(kHevcToP010, shortText, 38), 0);
  EXPECT_EQ(shortText[0], L'\0');
}

TEST_F(MediaStandin, RegistryAnswersByCategoryInputAndOutput) {
  const MFT_REGISTER_TYPE_INFO hevc{MFMediaType_Video, MFVideoFormat_HEVC};
  const MFT_REGISTER_TYPE_INFO p010{MFMediaType_Video, MFVideoFormat_P010};
  const MFT_REGISTER_TYPE_INFO nv12{MFMediaType_Video, MFVideoFormat_NV12};
  ASSERT_EQ(MFStartup(MF_VERSION, MFSTARTUP_LITE), S_OK);

  EXPECT_TRUE(enumerate(MFT_CATEGORY_VIDEO_DECODER, &hevc, &p010).clsids.empty())
      << "the default world has no HEVC decoder";

  // The decoder without P010 is registered first, so a search that ignored the output type would
  // list it ahead of the right one.
  standin::media().registry.push_back({kHevcToNv12, MFT_CATEGORY_VIDEO_DECODER, {hevc}, {nv12}});
  standin::media().registry.push_back({kHevcToP010, MFT_CATEGORY_VIDEO_DECODER, {hevc}, {nv12, p010}});

  EXPECT_EQ(enumerate(MFT_CATEGORY_VIDEO_DECODER, &hevc, &p010).clsids, std::vector<CLSID>{kHevcToP010});
  EXPECT_EQ(enumerate(MFT_CATEGORY_VIDEO_DECODER, &hevc, nullptr).clsids,
            (std::vector<CLSID>{kHevcToNv12, kHevcToP010}))
      << "an absent output type matches every decoder, in registration order";
  // The two registered here plus one that the default world already has, which does not match HEVC
  // to P010.
  EXPECT_EQ(enumerate(MFT_CATEGORY_VIDEO_DECODER, nullptr, nullptr).clsids.size(), 3u);
  // An attribute key serves here as a GUID that is no category.
  EXPECT_TRUE(enumerate(MFT_TRANSFORM_CLSID_Attribute, &hevc, &p010).clsids.empty())
      << "another category lists nothing";

  EXPECT_EQ(MFShutdown(), S_OK);
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_EQ(standin::liveAllocations(), 0u);
  EXPECT_TRUE(standin::comMisuse().empty());
}

TEST_F(MediaStandin, CountsReferencesAndReportsUseAfterTheLastRelease) {
  // A scripted answer replaces the registry search for the next MFTEnumEx, here one activation
  // object whose count starts at 1.
  standin::media().nextEnumeration = {S_OK, {standin::ActivationSlot::decoder(kHevcToP010)}};
  ASSERT_EQ(MFStartup(MF_VERSION, MFSTARTUP_LITE), S_OK);
  IMFActivate** array = nullptr;
  UINT32 count = 0;
  ASSERT_EQ(MFTEnumEx(MFT_CATEGORY_VIDEO_DECODER, 0, nullptr, nullptr, &array, &count), S_OK);
  ASSERT_EQ(count, 1u);
  IMFActivate* activation = array[0];

  IUnknown* asUnknown = nullptr;
  // The query raises the count to 2 and AddRef to 3. Both pointers share that count, so releasing
  // through either one lowers it.
  ASSERT_EQ(activation->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&asUnknown)), S_OK);
  EXPECT_EQ(activation->AddRef(), 3u);
  EXPECT_EQ(asUnknown->Release(), 2u);
  EXPECT_EQ(activation->Release(), 1u);
  EXPECT_EQ(standin::liveComObjects(), 1u);
  EXPECT_EQ(activation->Release(), 0u);
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_TRUE(standin::comMisuse().empty());

  // The calls below use an object whose count is already 0. In a reset world that gives a failure
  // and a report; a process that never resets destroys the object at its last Release, as
  // ledger_off_test.cpp shows.
  GUID clsid{};
  EXPECT_TRUE(FAILED(activation->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &clsid)));
  activation->Release();
  CoTaskMemFree(array);
  // The first free is the proper one and goes unreported; only this repeat is. Reports are
  // compared in call order.
  CoTaskMemFree(array);
  EXPECT_EQ(standin::comMisuse(),
            (std::vector<std::string>{"IMFActivate[0]::GetGUID after the last Release",
                                      "IMFActivate[0]::Release after the last Release",
                                      "CoTaskMemFree of a block never handed out or already freed"}));
}

TEST_F(MediaStandin, InjectedFailuresAndScriptsLastOneCall) {
  // Without counts an injected answer applies to the next call only, so the second call succeeds.
  standin::inject("CoInitializeEx", RPC_E_CHANGED_MODE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);

  standin::inject("MFStartup", E_OUTOFMEMORY);
  EXPECT_EQ(MFStartup(MF_VERSION, MFSTARTUP_LITE), E_OUTOFMEMORY);
  EXPECT_EQ(MFStartup(MF_VERSION, MFSTARTUP_LITE), S_OK);

  standin::media().nextEnumeration = {E_FAIL, {}, standin::ArrayOut::untouched};
  IMFActivate** array = nullptr;
  // Starts at a value that no answer here would write, so an unwanted write to the count would
  // show.
  UINT32 count = 7;
  EXPECT_EQ(MFTEnumEx(MFT_CATEGORY_VIDEO_DECODER, 0, nullptr, nullptr, &array, &count), E_FAIL);
  EXPECT_EQ(count, 7u) << "an untouched answer writes nothing";
  EXPECT_EQ(MFTEnumEx(MFT_CATEGORY_VIDEO_DECODER, 0, nullptr, nullptr, &array, &count), S_OK);
  // The script is used up, and the registry holds just the default world's decoder.
  EXPECT_EQ(count, 1u) << "the next call searches the registry again";
  array[0]->Release();
  CoTaskMemFree(array);

  // A failed start does not count: one MFStartup and one CoInitializeEx succeeded, so one closing
  // call each balances them and the next of each is misuse.
  EXPECT_EQ(MFShutdown(), S_OK);
  CoUninitialize();
  EXPECT_TRUE(standin::comMisuse().empty());
  EXPECT_TRUE(FAILED(MFShutdown()));
  // CoUninitialize returns nothing, so the misuse list is the only place where the extra call can
  // be seen.
  CoUninitialize();
  EXPECT_EQ(standin::comMisuse(), (std::vector<std::string>{"MFShutdown without a successful MFStartup",
                                                            "CoUninitialize without a successful CoInitializeEx"}));
}

}  // namespace
