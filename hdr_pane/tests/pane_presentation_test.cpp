// The presentation objects: what is created and with which parameters, when a chain is reused,
// rebuilt or refused, the release order, and the frame bytes that reach the back buffer.
#include <algorithm>
#include <functional>
#include <string>

#include "pane_world.h"

namespace z8::pane_test {
namespace {

using PanePresentation = PaneWorld;

// Presents the fixture's 16 x 8 frame once on a fresh pane, so each creation list must hold
// exactly one entry; a second entry would mean that a single present builds twice.
TEST_F(PanePresentation, BuildsADeviceAndATwoBufferFlipChainOfHalfFloatsForTheWindow) {
  attach();
  ASSERT_EQ(present(1), Z8_PANE_DONE);

  ASSERT_EQ(standin::deviceCreations().size(), 1u);
  const auto& device = standin::deviceCreations()[0];
  EXPECT_EQ(device.adapterIndex, 0u);
  // D3D11CreateDevice rejects any other driver type when it is given an explicit adapter, so
  // UNKNOWN has to go with the chosen adapter.
  EXPECT_EQ(device.driverType, D3D_DRIVER_TYPE_UNKNOWN);
  EXPECT_TRUE(device.softwareNull);
  EXPECT_EQ(device.flags, 0x20u) << "BGRA support only";
  EXPECT_TRUE(device.featureLevelsNull);
  EXPECT_EQ(device.featureLevelCount, 0u);
  EXPECT_EQ(device.sdkVersion, 7u);
  EXPECT_FALSE(device.featureLevelAsked);

  ASSERT_EQ(standin::swapChainCreations().size(), 1u);
  const auto& chain = standin::swapChainCreations()[0];
  EXPECT_TRUE(chain.deviceIsOurs);
  EXPECT_EQ(chain.window, child_);
  EXPECT_TRUE(chain.fullscreenDescNull);
  EXPECT_TRUE(chain.restrictToOutputNull);
  EXPECT_EQ(chain.desc.Width, 16u);
  EXPECT_EQ(chain.desc.Height, 8u);
  EXPECT_EQ(chain.desc.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
  EXPECT_EQ(chain.desc.Stereo, FALSE);
  EXPECT_EQ(chain.desc.SampleDesc.Count, 1u);
  EXPECT_EQ(chain.desc.SampleDesc.Quality, 0u);
  EXPECT_EQ(chain.desc.BufferUsage, DXGI_USAGE_RENDER_TARGET_OUTPUT);
  EXPECT_EQ(chain.desc.BufferCount, 2u);
  EXPECT_EQ(chain.desc.Scaling, DXGI_SCALING_STRETCH);
  // The flip model takes no multisampling and needs at least two buffers, so the sample count of 1
  // and buffer count of 2 above are conditions of this effect.
  EXPECT_EQ(chain.desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
  EXPECT_EQ(chain.desc.AlphaMode, DXGI_ALPHA_MODE_IGNORE);
  EXPECT_EQ(chain.desc.Flags, 0u);

  ASSERT_EQ(standin::presents().size(), 1u);
  EXPECT_EQ(standin::presents()[0].syncInterval, 0u);
  EXPECT_EQ(standin::presents()[0].flags, 0u);

  const auto& calls = standin::comCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "IDXGISwapChain::GetDesc1"), 3)
      << "the chain is checked twice after the build and once after Present";
  // An exact count, so adding or dropping a factory check anywhere in a successful first present
  // changes it.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "IDXGIFactory::IsCurrent"), 6);
  // The texture in this list is the back buffer, held alongside its swap chain; a sixth label
  // would be a temporary that was not released.
  EXPECT_EQ(standin::liveComLabels(),
            (std::vector<std::string>{"IDXGIFactory#1", "ID3D11Device#1", "ID3D11DeviceContext#1", "ID3D11Texture2D#1",
                                      "IDXGISwapChain#1"}))
      << "adapters, outputs and the upload texture are gone; the four objects remain";
}

TEST_F(PanePresentation, FramesReachTheBackBufferBitForBit) {
  attach();
  std::uint64_t sequence = 0;
  // The shapes make row errors visible: 37 x 5 has rows of 296 bytes, and the one-pixel-wide and
  // one-pixel-high frames would expose a swapped width and height.
  for (const auto& [w, h] : {std::pair{1024u, 1024u}, {37u, 5u}, {1u, 1024u}, {1024u, 1u}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const Frame frame = patternFrame(w, h);
    ASSERT_EQ(present(++sequence, frame), Z8_PANE_DONE);
    const auto& shown = standin::presents().back();
    EXPECT_EQ(shown.width, w);
    EXPECT_EQ(shown.height, h);
    EXPECT_TRUE(shown.backBuffer == frame.bytes);

    // Takes the most recent texture creation, which must be the upload made for this frame.
    const auto& upload = standin::textureCreations().back();
    EXPECT_TRUE(upload.initialData);
    EXPECT_EQ(upload.sysMemPitch, w * 8);
    EXPECT_EQ(upload.sysMemSlicePitch, 0u);
    EXPECT_EQ(upload.desc.Width, w);
    EXPECT_EQ(upload.desc.Height, h);
    EXPECT_EQ(upload.desc.MipLevels, 1u);
    EXPECT_EQ(upload.desc.ArraySize, 1u);
    EXPECT_EQ(upload.desc.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(upload.desc.SampleDesc.Count, 1u);
    EXPECT_EQ(upload.desc.Usage, D3D11_USAGE_DEFAULT);
    // Without bind flags the texture can be neither sampled nor drawn to, which is enough for a
    // resource that is only copied from.
    EXPECT_EQ(upload.desc.BindFlags, 0u);
    EXPECT_EQ(upload.desc.CPUAccessFlags, 0u);
    EXPECT_EQ(upload.desc.MiscFlags, 0u);
  }
}

TEST_F(PanePresentation, ReusesBuildsAgainOrRefusesAsTheWorldChanges) {
  struct Case {
    const char* name;
    std::function<void(PaneWorld&)> change;  // between the first and the second present
    Frame second;
    // In the table 0 stands for Z8_PANE_DONE and 1 for Z8_PANE_REFUSED.
    std::int32_t result;
    std::uint32_t status;
    std::size_t swapChains;  // made over both presents
    // A window refusal leaves this at kUnset because no output was looked up yet; an output that
    // was found and then rejected keeps its index 0 in the record.
    std::uint32_t outputIndex;
  };
  const Case cases[] = {
      {"same size reuses the chain", [](PaneWorld&) {}, patternFrame(16, 8), 0, 1, 1, 0},
      {"new size rebuilds", [](PaneWorld&) {}, patternFrame(17, 8), 0, 1, 2, 0},
      {"monitor change rebuilds on the new output",
       [](PaneWorld& t) {
         // The second monitor spans x 1920 to 3840, so after the move the host at 2020 to 2820 and
         // its child lie wholly on it, and output 1 is expected.
         t.addSecondMonitor();
         t.moveWindows(1920);
       },
       patternFrame(16, 8), 0, 1, 2, 1},
      {"factory no longer current rebuilds", [](PaneWorld&) { ++standin::display().dxgiGeneration; },
       patternFrame(16, 8), 0, 1, 2, 0},
      {"window hidden refuses", [](PaneWorld& t) { t.childWindow().visible = false; }, patternFrame(16, 8), 1, 2, 1,
       kUnset},
      {"root minimised refuses", [](PaneWorld& t) { t.hostWindow().minimised = true; }, patternFrame(16, 8), 1, 2, 1,
       kUnset},
      {"output leaving HDR refuses",
       [](PaneWorld& t) { t.output().colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709; }, patternFrame(16, 8), 1,
       11, 1, 0},
      {"output detached refuses", [](PaneWorld& t) { t.output().attached = false; }, patternFrame(16, 8), 1, 10, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework runs the fixture once per test, not per case, so each case rebuilds the world
    // by hand. TearDown tolerates the null pane of the first round and of a round that has already
    // closed it.
    TearDown();
    SetUp();
    attach();
    ASSERT_EQ(present(1), Z8_PANE_DONE);
    c.change(*this);
    EXPECT_EQ(present(2, c.second), c.result);
    const Z8PaneProbe after = probe();
    EXPECT_EQ(after.status, c.status);
    EXPECT_EQ(after.outputIndex, c.outputIndex);
    // The totals count from this case's own SetUp: 1 means the first chain was kept or the second
    // present was refused before building, 2 means it was replaced.
    EXPECT_EQ(standin::swapChainCreations().size(), c.swapChains);
    EXPECT_EQ(standin::deviceCreations().size(), c.swapChains) << "a rebuild is a whole rebuild";
    if (c.result == Z8_PANE_DONE) {
      EXPECT_TRUE(standin::presents().back().backBuffer == c.second.bytes);
      EXPECT_EQ(standin::liveComObjects(), 5u);
    } else {
      EXPECT_EQ(standin::liveComLabels(), std::vector<std::string>{}) << "a refusal releases all";
    }
    closeAndExpectAllReleased();
  }
}

// Without the reset, the record would still show adapter 0, output 0 and the HDR10 colour space
// from the first present, although the second never got as far as an output.
TEST_F(PanePresentation, ANewSizeResetsTheProbeRecordBeforeTheRebuild) {
  attach();
  ASSERT_EQ(present(1), Z8_PANE_DONE);
  standin::inject("CreateDXGIFactory1", E_OUTOFMEMORY);
  EXPECT_EQ(present(2, patternFrame(8, 8)), Z8_PANE_CREATE_FAILED);
  // The advanced colour state, the 10 display bits and the config result 0 are new readings: the
  // display configuration is queried before the factory is created.
  EXPECT_EQ(probe(), (Z8PaneProbe{48, 5, bits(E_OUTOFMEMORY), kUnset, kUnset, kUnset, 0, 0, kEnabled, 10, 0, 1}))
      << "nothing of the first chain's checks is left";
}

TEST_F(PanePresentation, OccludedPresentReleasesEverythingAndTheNextPresentBuildsAgain) {
  attach();
  ASSERT_EQ(present(1), Z8_PANE_DONE);
  // An injected result serves one call, which is why present(3) succeeds below with nothing
  // cleared in between.
  standin::inject("IDXGISwapChain::Present", DXGI_STATUS_OCCLUDED);
  EXPECT_EQ(present(2), Z8_PANE_REFUSED);
  EXPECT_EQ(probe().status, 22u);
  // DXGI_STATUS_OCCLUDED has its top bit clear and so passes a SUCCEEDED test; the pane must
  // compare for it explicitly to refuse the frame.
  EXPECT_EQ(probe().detail, 0x087A0001u);
  EXPECT_EQ(probe().flags & Z8_PANE_FLAG_PRESENT_OK, 0u);
  EXPECT_EQ(standin::liveComLabels(), std::vector<std::string>{});

  EXPECT_EQ(present(3), Z8_PANE_DONE);
  EXPECT_EQ(standin::swapChainCreations().size(), 2u);
  // The full record equals that of a first successful present, so neither status 22 nor its detail
  // survives the rebuild.
  EXPECT_EQ(probe(), (Z8PaneProbe{48, 1, 0, 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 3}));
}

// Uses the second output so that a kept index of 1 can be told from a zeroed field. Linear support
// stays 0, since without a device there is no chain to ask.
TEST_F(PanePresentation, DeviceFailureKeepsTheIndicesOfTheOutputThatPassed) {
  addSecondMonitor();
  moveWindows(1920);
  attach();
  standin::inject("D3D11CreateDevice", E_OUTOFMEMORY);
  EXPECT_EQ(present(1), Z8_PANE_CREATE_FAILED);
  EXPECT_EQ(probe(), (Z8PaneProbe{48, 13, bits(E_OUTOFMEMORY), 0, 1, kHdr10, 10, 0, kEnabled, 10, 0, 1}));
}

// The calls from the context's ClearState on, and the labels finally released since then.
void expectReleasedInOrder(std::size_t callsBefore, std::size_t releasesBefore) {
  const auto& calls = standin::comCalls();
  const std::vector<std::string> tail(calls.begin() + std::ptrdiff_t(callsBefore), calls.end());
  const auto clear = std::find(tail.begin(), tail.end(), "ID3D11DeviceContext::ClearState");
  // A failed ASSERT leaves only this helper; the calling loop goes on with its remaining checks.
  ASSERT_NE(clear, tail.end());
  // The cap of 7 keeps the copy inside the log when fewer calls follow, so a short sequence fails
  // the comparison instead of reading past the end.
  EXPECT_EQ(
      std::vector<std::string>(clear, clear + std::min<std::ptrdiff_t>(7, tail.end() - clear)),
      (std::vector<std::string>{"ID3D11DeviceContext::ClearState", "ID3D11DeviceContext::Flush",
                                "IDXGISwapChain::Release", "ID3D11Texture2D::Release", "ID3D11DeviceContext::Release",
                                "ID3D11Device::Release", "IDXGIFactory::Release"}));
  const auto& releases = standin::finalReleases();
  const std::vector<std::string> released(releases.begin() + std::ptrdiff_t(releasesBefore), releases.end());
  ASSERT_GE(released.size(), 5u);
  // Only the last five are compared because temporaries of a second present may be released before
  // them. The #1 in each label shows that these are the objects of the first build.
  EXPECT_EQ(std::vector<std::string>(released.end() - 5, released.end()),
            (std::vector<std::string>{"IDXGISwapChain#1", "ID3D11Texture2D#1", "ID3D11DeviceContext#1",
                                      "ID3D11Device#1", "IDXGIFactory#1"}))
      << "swap chain (with its back buffer), context, device, factory";
}

TEST_F(PanePresentation, ReleasesSwapChainContextDeviceFactoryAfterClearStateAndFlush) {
  // Each way of ending returns 0 on success, so that one expectation serves them all; the two that
  // end in a refused present map Z8_PANE_REFUSED to 0.
  const struct {
    const char* name;
    std::function<std::int32_t(PaneWorld&)> end;
  } cases[] = {
      {"Z8PaneClear", [](PaneWorld& t) { return Z8PaneClear(t.pane_, 2); }},
      {"Z8PaneClose",
       [](PaneWorld& t) {
         const std::int32_t r = Z8PaneClose(t.pane_);
         // Cleared so that neither the end of the loop nor TearDown closes the same pane twice.
         t.pane_ = nullptr;
         return r;
       }},
      {"a failed Present",
       [](PaneWorld& t) {
         standin::inject("IDXGISwapChain::Present", DXGI_ERROR_DEVICE_HUNG);
         return t.present(2) == Z8_PANE_REFUSED ? 0 : -1;
       }},
      {"a refused chain check after Present",
       [](PaneWorld& t) {
         // Present itself succeeds here; the generation changes during the call, so it is the
         // check afterwards that finds the factory outdated.
         standin::whenCalled("IDXGISwapChain::Present", [] { standin::display().dxgiGeneration++; });
         return t.present(2) == Z8_PANE_REFUSED ? 0 : -1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    attach();
    ASSERT_EQ(present(1), Z8_PANE_DONE);
    // Both positions are taken after the first present, which keeps the releases of its own
    // temporaries out of the comparison.
    const std::size_t callsBefore = standin::comCalls().size();
    const std::size_t releasesBefore = standin::finalReleases().size();
    EXPECT_EQ(c.end(*this), 0);
    expectReleasedInOrder(callsBefore, releasesBefore);
    EXPECT_EQ(standin::liveComLabels(), std::vector<std::string>{});
    // After the other three endings the pane is still open though it holds no objects, and closing
    // it must still succeed.
    if (pane_ != nullptr) closeAndExpectAllReleased();
  }
}

// Close must not call ClearState, Flush or Release when no device was ever built, so the call log
// may not grow.
TEST_F(PanePresentation, ClosingAPaneThatNeverPresentedReleasesNothing) {
  attach();
  const std::size_t callsBefore = standin::comCalls().size();
  closeAndExpectAllReleased();
  EXPECT_EQ(standin::comCalls().size(), callsBefore);
}

}  // namespace
}  // namespace z8::pane_test
