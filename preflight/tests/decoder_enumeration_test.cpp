// The decoder listing against the stand-in's simulated platform: every path's lines and status,
// and that every reference, the array and both start-ups are given back in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "z8/preflight/decoder_enumeration.h"
#include "z8/platform/media.h"
#include "z8/standin/media_world.h"

namespace {

namespace standin = z8::standin;
using standin::ActivationSlot;
using standin::ArrayOut;

// Data1 to Data3 print as numbers and Data4 as single bytes, so 0xB1, 0x5D, 0x45... comes out as
// B15D-4528... The second identifier has leading zeros in every group, which catches lost padding.
// The third has its high bits set, which catches sign extension, and ends in FE so that its last
// byte differs from its neighbours.
constexpr CLSID kFirst{0x62CE7E72, 0x4C71, 0x4D20, {0xB1, 0x5D, 0x45, 0x28, 0x31, 0xA8, 0x7D, 0x9D}};
constexpr CLSID kSecond{0x0000ABCD, 0x0001, 0x00EF, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
constexpr CLSID kThird{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}};
// The expected lines are spelled out rather than formatted from the constants, so a formatting
// error cannot appear on both sides of a comparison. Identifiers are in upper-case hex, while
// result codes in the summary line are in lower case.
const std::string kFirstLine = "unverified_candidate_clsid={62CE7E72-4C71-4D20-B15D-452831A87D9D}\n";
const std::string kSecondLine = "unverified_candidate_clsid={0000ABCD-0001-00EF-0001-020304050607}\n";
const std::string kThirdLine = "unverified_candidate_clsid={FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFE}\n";

// The initial -1 matches none of the statuses expected below: 0, 1 and 3.
struct Outcome {
  int status = -1;
  std::string out;
};

Outcome runEnumeration() {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  Outcome run;
  run.status = z8::preflight::runDecoderEnumeration(file);
  // C requires a reposition between writing and reading the same stream; it also puts the read at
  // the first byte.
  std::rewind(file);
  char buffer[4096];
  // Reads until fread returns 0, so a listing longer than the buffer is collected whole.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) run.out.append(buffer, n);
  std::fclose(file);
  return run;
}

std::vector<std::string> lastCalls(std::size_t n) {
  const auto& calls = standin::comCalls();
  // With fewer than n calls the iterator below would point before the beginning. Returning the
  // short list instead makes the caller's comparison fail and show what was recorded.
  if (calls.size() < n) return calls;
  return {calls.end() - static_cast<std::ptrdiff_t>(n), calls.end()};
}

// Every object handed out is released, the array freed, Media Foundation and COM shut down in that
// order, and no COM rule is broken.
void expectCleanEnd() {
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_EQ(standin::liveAllocations(), 0u);
  // Only the tail of the log is compared, so this holds for any number of listed objects; the
  // order of reads and releases before it is pinned by a separate test.
  EXPECT_EQ(lastCalls(3), (std::vector<std::string>{"CoTaskMemFree", "MFShutdown", "CoUninitialize"}));
  // The streamed message is evaluated only when the expectation fails, which is when the list has
  // a first element; on an empty list front() would be undefined.
  EXPECT_TRUE(standin::comMisuse().empty()) << standin::comMisuse().front();
}

class DecoderEnumeration : public ::testing::Test {
 protected:
  // The simulated platform is reached through free functions and shared by all tests, so it is
  // reset on both sides of each one.
  void SetUp() override { standin::resetMedia(); }
  void TearDown() override { standin::resetMedia(); }
};

TEST_F(DecoderEnumeration, ListsWhatEachEnumerationAnswerHolds) {
  struct Case {
    const char* label;
    std::optional<standin::ScriptedEnumeration> script;  // none: the default world's registry
    std::vector<CLSID> unformattable;
    std::string out;
    int status;
  };
  // listed_p010 is the count the enumeration returned, not the number of identifier lines: six
  // slots with two readable decoders give listed_p010=6 and two lines. The status follows the sign
  // of the result code, so S_FALSE (00000001) gives 0 and 80004005 gives 1.
  const std::string okNone = "MF_ENUM_HR=00000000 listed_p010=0 native_decode=0 activated=0\n";
  const std::vector<Case> cases = {
      {"default world has no HEVC decoder", std::nullopt, {}, okNone, 0},
      {"decoders in array order",
       standin::ScriptedEnumeration{
           S_OK, {ActivationSlot::decoder(kSecond), ActivationSlot::decoder(kFirst), ActivationSlot::decoder(kThird)}},
       {},
       "MF_ENUM_HR=00000000 listed_p010=3 native_decode=0 activated=0\n" + kSecondLine + kFirstLine + kThirdLine,
       0},
      {"null entries and unreadable identifiers are skipped silently",
       standin::ScriptedEnumeration{
           S_OK,
           {ActivationSlot::nullEntry(), ActivationSlot::decoder(kFirst),
            ActivationSlot::unreadable(MF_E_ATTRIBUTENOTFOUND), ActivationSlot::unreadable(E_FAIL),
            ActivationSlot::decoder(kSecond), ActivationSlot::nullEntry()}},
       {},
       "MF_ENUM_HR=00000000 listed_p010=6 native_decode=0 activated=0\n" + kFirstLine + kSecondLine,
       0},
      {"an identifier that does not format is skipped",
       standin::ScriptedEnumeration{S_OK, {ActivationSlot::decoder(kFirst), ActivationSlot::decoder(kSecond)}},
       {kFirst},
       "MF_ENUM_HR=00000000 listed_p010=2 native_decode=0 activated=0\n" + kSecondLine,
       0},
      {"an empty array lists nothing", standin::ScriptedEnumeration{S_OK, {}, ArrayOut::allocated}, {}, okNone, 0},
      {"a count without an array lists nothing",
       standin::ScriptedEnumeration{
           S_OK, {ActivationSlot::decoder(kFirst), ActivationSlot::decoder(kSecond)}, ArrayOut::null},
       {},
       "MF_ENUM_HR=00000000 listed_p010=2 native_decode=0 activated=0\n",
       0},
      {"a positive result other than S_OK is success",
       standin::ScriptedEnumeration{S_FALSE, {ActivationSlot::decoder(kFirst)}},
       {},
       "MF_ENUM_HR=00000001 listed_p010=1 native_decode=0 activated=0\n" + kFirstLine,
       0},
      {"a failing enumeration prints its code",
       standin::ScriptedEnumeration{E_OUTOFMEMORY, {}, ArrayOut::null},
       {},
       "MF_ENUM_HR=8007000e listed_p010=0 native_decode=0 activated=0\n",
       1},
      {"a failing enumeration that writes nothing back",
       standin::ScriptedEnumeration{static_cast<HRESULT>(0xC00D36B9u), {}, ArrayOut::untouched},
       {},
       "MF_ENUM_HR=c00d36b9 listed_p010=0 native_decode=0 activated=0\n",
       1},
      {"objects handed out with a failure are still listed and released",
       standin::ScriptedEnumeration{E_FAIL, {ActivationSlot::decoder(kThird), ActivationSlot::nullEntry()}},
       {},
       "MF_ENUM_HR=80004005 listed_p010=2 native_decode=0 activated=0\n" + kThirdLine,
       1},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The fixture resets only around the whole table, so each row needs its own reset; otherwise
    // the call log and settings of the previous row would carry over.
    standin::resetMedia();
    standin::media().nextEnumeration = c.script;
    standin::media().unformattable = c.unformattable;

    const Outcome run = runEnumeration();

    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    // This applies to failing rows and to rows without an array as well: CoTaskMemFree is still
    // expected in the log there, a null pointer being a legal argument to it.
    expectCleanEnd();
  }
}

TEST_F(DecoderEnumeration, AsksForSynchronousHevcDecodersWithP010Output) {
  runEnumeration();

  const auto co = standin::lastCoInitializeEx();
  // A fatal assertion, because the recorded call is an optional that is dereferenced next.
  ASSERT_TRUE(co);
  EXPECT_TRUE(co->reservedNull);
  EXPECT_EQ(co->coInit, COINIT_MULTITHREADED);

  const auto mf = standin::lastMFStartup();
  ASSERT_TRUE(mf);
  EXPECT_EQ(mf->version, 0x00020070u);
  EXPECT_EQ(mf->flags, MFSTARTUP_LITE);

  const auto e = standin::lastMFTEnumEx();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->category == MFT_CATEGORY_VIDEO_DECODER);
  // 0x41 is MFT_ENUM_FLAG_SYNCMFT (0x01) with MFT_ENUM_FLAG_SORTANDFILTER (0x40); the asynchronous
  // (0x02) and hardware (0x04) bits must stay clear.
  EXPECT_EQ(e->flags, 0x41u);
  ASSERT_TRUE(e->input && e->output);
  EXPECT_TRUE(e->input->guidMajorType == MFMediaType_Video);
  EXPECT_TRUE(e->input->guidSubtype == MFVideoFormat_HEVC);
  EXPECT_TRUE(e->output->guidMajorType == MFMediaType_Video);
  EXPECT_TRUE(e->output->guidSubtype == MFVideoFormat_P010);
  // Both outputs must start out empty, because an enumeration may fail without writing to them.
  // The untouched row above depends on this to print a count of 0.
  EXPECT_EQ(e->countOnEntry, 0u);
  EXPECT_TRUE(e->arrayNullOnEntry);
}

TEST_F(DecoderEnumeration, FindsRegisteredDecoderThatMatchesAndNoOther) {
  const MFT_REGISTER_TYPE_INFO hevc{MFMediaType_Video, MFVideoFormat_HEVC};
  const MFT_REGISTER_TYPE_INFO p010{MFMediaType_Video, MFVideoFormat_P010};
  const MFT_REGISTER_TYPE_INFO nv12{MFMediaType_Video, MFVideoFormat_NV12};
  // The first entry takes HEVC but puts out only NV12, so it must not be listed. The second offers
  // NV12 before P010, so a match on any of its output types has to count.
  standin::media().registry.push_back({kSecond, MFT_CATEGORY_VIDEO_DECODER, {hevc}, {nv12}});
  standin::media().registry.push_back({kFirst, MFT_CATEGORY_VIDEO_DECODER, {hevc}, {nv12, p010}});

  const Outcome run = runEnumeration();

  EXPECT_EQ(run.out, "MF_ENUM_HR=00000000 listed_p010=1 native_decode=0 activated=0\n" + kFirstLine);
  EXPECT_EQ(run.status, 0);
  expectCleanEnd();
}

TEST_F(DecoderEnumeration, ReadsFormatsAndReleasesEachObjectBeforeTheNext) {
  standin::media().nextEnumeration =
      standin::ScriptedEnumeration{S_OK,
                                   {ActivationSlot::decoder(kFirst), ActivationSlot::nullEntry(),
                                    ActivationSlot::unreadable(MF_E_ATTRIBUTENOTFOUND)}};

  runEnumeration();

  // The whole log is compared, so an extra call fails too. Slot 1 is null and leaves no trace;
  // slot 2 fails GetGUID, so it is never formatted but is still released. Release of slot 0 comes
  // before slot 2 is read.
  EXPECT_EQ(standin::comCalls(),
            (std::vector<std::string>{"CoInitializeEx", "MFStartup", "MFTEnumEx", "IMFActivate[0]::GetGUID",
                                      "StringFromGUID2", "IMFActivate[0]::Release", "IMFActivate[2]::GetGUID",
                                      "IMFActivate[2]::Release", "CoTaskMemFree", "MFShutdown", "CoUninitialize"}));
}

TEST_F(DecoderEnumeration, ComStartFailureEndsAtOnceWithoutOutput) {
  standin::inject("CoInitializeEx", RPC_E_CHANGED_MODE);

  const Outcome run = runEnumeration();

  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  // COM requires CoUninitialize only for a successful CoInitializeEx, so one here would be
  // unbalanced.
  EXPECT_EQ(standin::comCalls(), std::vector<std::string>{"CoInitializeEx"}) << "a failed start-up is not undone";
}

TEST_F(DecoderEnumeration, MediaStartFailurePrintsItsCodeAndUndoesCom) {
  standin::inject("MFStartup", MF_E_BAD_STARTUP_VERSION);

  const Outcome run = runEnumeration();

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "MFSTARTUP_FAILED=c00d36e3\n");
  // MFShutdown is absent because MFStartup failed, while COM did start and must be closed. The
  // shared clean-end check does not fit here, since it expects an array to be freed and Media
  // Foundation to be shut down.
  EXPECT_EQ(standin::comCalls(), (std::vector<std::string>{"CoInitializeEx", "MFStartup", "CoUninitialize"}));
  EXPECT_TRUE(standin::comMisuse().empty());
}

}  // namespace
