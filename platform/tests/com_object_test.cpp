// The ledger and the steering that every stand-in world builds on: counts, the final-release
// order, calls of released objects and of methods a world leaves unsimulated, and call names
// that no world knows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "z8/platform/d3d11.h"
#include "z8/platform/kernel.h"
#include "z8/standin/d3d11_stubs.h"
#include "z8/standin/steering.h"

namespace {

namespace standin = z8::standin;

// Simulates GetDesc only; everything else falls to the stub defaults.
class Buffer final : public standin::ComObject<standin::D3D11BufferStub> {
 public:
  // No separate name is given, so objects are labelled by kind and number, as in ID3D11Buffer#1.
  Buffer() : ComObject("ID3D11Buffer", {IID_ID3D11Device}) {}
  void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* desc) override { desc->ByteWidth = 32; }
};

class ComLedger : public ::testing::Test {
 protected:
  // Restarts the numbering per kind, which lets the tests expect exact labels, and turns recording
  // on, without which calls and releases are not logged.
  void SetUp() override { standin::resetComLedger(); }
  // Drops the answers and actions a test left waiting, so they cannot reach a later one.
  void TearDown() override { standin::resetComLedger(); }
};

TEST_F(ComLedger, CountsReferencesAndRecordsTheFinalReleaseOrder) {
  ID3D11Buffer* first = standin::makeObject<Buffer>();
  ID3D11Buffer* second = standin::makeObject<Buffer>();
  void* again = nullptr;
  // A successful query adds a reference, so first now holds two and needs two Releases below.
  ASSERT_EQ(first->QueryInterface(IID_IUnknown, &again), S_OK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->QueryInterface(IID_ID3D11Texture2D, &again), E_NOINTERFACE);
  // The pointer still held first from the earlier query, so this shows that a refused query clears
  // it.
  EXPECT_EQ(again, nullptr);
  // Counts objects, not references: three references are held on two buffers.
  EXPECT_EQ(standin::liveComObjects(), 2u);

  EXPECT_EQ(first->Release(), 1u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(standin::liveComObjects(), 0u);
  // The order follows each object's last Release, not its creation: first was released earlier,
  // but only down to 1.
  EXPECT_EQ(standin::finalReleases(), (std::vector<std::string>{"ID3D11Buffer#2", "ID3D11Buffer#1"}));
  EXPECT_TRUE(standin::comMisuse().empty());
}

TEST_F(ComLedger, ReportsCallsAfterTheLastReleaseAndUnsimulatedMethods) {
  ID3D11Buffer* buffer = standin::makeObject<Buffer>();
  ID3D11Device* device = nullptr;
  buffer->GetDevice(&device);
  EXPECT_EQ(device, nullptr);
  buffer->Release();
  // The ledger keeps the object after its last Release, so this call reaches real memory; it
  // returns 0 and is reported.
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(standin::comMisuse(),
            (std::vector<std::string>{"ID3D11DeviceChild::GetDevice is not simulated by this world",
                                      "ID3D11Buffer#1::Release after the last Release"}));
}

// What a test sees when it names a call wrongly: the steering call itself throws, with the name.
TEST_F(ComLedger, RefusesCallNamesNoWorldSimulatesOrThatCannotAnswer) {
  // Each steer is a lambda without captures, so it converts to a plain function pointer.
  const struct {
    const char* label;
    void (*steer)();
    const char* message;
  } cases[] = {
      {"misspelled answer", [] { standin::inject("IDXGISwapChain::Presnt", E_FAIL); },
       "no stand-in world simulates a call named \"IDXGISwapChain::Presnt\""},
      {"misspelled action", [] { standin::whenCalled("QueryDisplayConfg", [] {}); },
       "no stand-in world simulates a call named \"QueryDisplayConfg\""},
      {"details are not part of the name",
       [] { standin::inject("ID3D11Device::CreateBuffer 16 usage 0", E_OUTOFMEMORY); },
       "no stand-in world simulates a call named \"ID3D11Device::CreateBuffer 16 usage 0\""},
      {"a call that returns nothing", [] { standin::inject("ID3D11DeviceContext::Dispatch", E_FAIL); },
       "\"ID3D11DeviceContext::Dispatch\" returns nothing, so it cannot answer an injected value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.steer();
      // Reached only when the steering call did not throw, which would mean the bad name was
      // accepted.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& refused) { EXPECT_STREQ(refused.what(), c.message); }
  }
  // One answer after two skipped calls: the third CreateBuffer would fail. Nothing here makes
  // those calls; only acceptance of the names is checked.
  EXPECT_NO_THROW(standin::inject("ID3D11Device::CreateBuffer", E_OUTOFMEMORY, 1, 2));
  EXPECT_NO_THROW(standin::inject("MFStartup", E_OUTOFMEMORY));
  EXPECT_NO_THROW(standin::whenCalled("IDXGISwapChain::Present", [] {}));
}

TEST(KernelStandin, CounterIsMonotonicNanosecondsAndSleepWaits) {
  LARGE_INTEGER frequency{}, before{}, after{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  Sleep(2);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  // 2 ms is 2,000,000 ns at this frequency. There is only a lower bound, because a sleep may run
  // longer than asked.
  EXPECT_GE(after.QuadPart - before.QuadPart, 2000000);
}

}  // namespace
