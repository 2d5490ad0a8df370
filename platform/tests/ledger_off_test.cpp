// A process that never resets a world, as one running only product code: the ledger keeps no
// call and each object goes at its last Release, however many are made.
#include <gtest/gtest.h>

#include "z8/standin/d3d11_stubs.h"

namespace {

namespace standin = z8::standin;

int destroyed = 0;

class Buffer final : public standin::ComObject<standin::D3D11BufferStub> {
 public:
  Buffer() : ComObject("ID3D11Buffer", {}) {}
  ~Buffer() override { ++destroyed; }
};

class Holder final : public standin::ComObject<standin::D3D11BufferStub> {
 public:
  explicit Holder(Buffer* held) : ComObject("ID3D11Buffer", {}) { held_.reset(held); }

 private:
  standin::Pinned<Buffer> held_;
};

TEST(LedgerOff, KeepsNoCallsAndGivesBackEveryObjectAtItsLastRelease) {
  for (int i = 0; i < 1000; ++i) {
    ID3D11Buffer* buffer = standin::makeObject<Buffer>();
    buffer->AddRef();
    buffer->Release();
    buffer->Release();
  }
  EXPECT_EQ(destroyed, 1000);

  // A pinned object outlives its last Release until whoever pinned it goes.
  auto* pinned = standin::makeObject<Buffer>();
  ID3D11Buffer* holder = standin::makeObject<Holder>(pinned);
  static_cast<ID3D11Buffer*>(pinned)->Release();
  EXPECT_EQ(destroyed, 1000);
  holder->Release();
  EXPECT_EQ(destroyed, 1001);

  EXPECT_FALSE(standin::recording());
  EXPECT_TRUE(standin::comCalls().empty());
  EXPECT_TRUE(standin::finalReleases().empty());
  EXPECT_EQ(standin::liveComObjects(), 0u);
}

}  // namespace
