// The COM ledger that every stand-in world builds on: counts, the final-release order, calls of
// released objects and of methods a world leaves unsimulated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z8/platform/d3d11.h"
#include "z8/platform/kernel.h"
#include "z8/standin/d3d11_stubs.h"

namespace {

namespace standin = z8::standin;

// Simulates GetDesc only; everything else falls to the stub defaults.
class Buffer final : public standin::ComObject<standin::D3D11BufferStub> {
 public:
  Buffer() : ComObject("ID3D11Buffer", {IID_ID3D11Device}) {}
  void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* desc) override { desc->ByteWidth = 32; }
};

class ComLedger : public ::testing::Test {
 protected:
  void SetUp() override { standin::resetComLedger(); }
  void TearDown() override { standin::resetComLedger(); }
};

TEST_F(ComLedger, CountsReferencesAndRecordsTheFinalReleaseOrder) {
  ID3D11Buffer* first = standin::makeObject<Buffer>();
  ID3D11Buffer* second = standin::makeObject<Buffer>();
  void* again = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_IUnknown, &again), S_OK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->QueryInterface(IID_ID3D11Texture2D, &again), E_NOINTERFACE);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(standin::liveComObjects(), 2u);

  EXPECT_EQ(first->Release(), 1u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_EQ(standin::finalReleases(), (std::vector<std::string>{"ID3D11Buffer#2", "ID3D11Buffer#1"}));
  EXPECT_TRUE(standin::comMisuse().empty());
}

TEST_F(ComLedger, ReportsCallsAfterTheLastReleaseAndUnsimulatedMethods) {
  ID3D11Buffer* buffer = standin::makeObject<Buffer>();
  ID3D11Device* device = nullptr;
  buffer->GetDevice(&device);
  EXPECT_EQ(device, nullptr);
  buffer->Release();
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(standin::comMisuse(),
            (std::vector<std::string>{"ID3D11DeviceChild::GetDevice is not simulated by this world",
                                      "ID3D11Buffer#1::Release after the last Release"}));
}

TEST(KernelStandin, CounterIsMonotonicNanosecondsAndSleepWaits) {
  LARGE_INTEGER frequency{}, before{}, after{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  Sleep(2);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  EXPECT_GE(after.QuadPart - before.QuadPart, 2000000);
}

}  // namespace
