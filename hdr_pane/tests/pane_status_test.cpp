// Every status the pane can set, each from one world and one sequence of calls, with the probe
// record expected field by field; every path ends with all objects released after Close.
#include <functional>
#include <string>

#include "pane_world.h"

namespace z8::pane_test {
namespace {

// The record is compared whole, so a row also fixes which fields must still be untouched. That
// shows how far the pane got: the display fields are filled first, then the adapter and output
// indices, then the colour space and output bits, and last the linear support.
struct StatusCase {
  const char* name;
  std::function<void(PaneWorld&)> world;  // run after attach, before the calls
  std::function<std::int32_t(PaneWorld&)> calls;
  std::int32_t result;
  // size, status, detail, adapter, output, colour space, output bits, linear support,
  // advanced colour, display bits, config result, flags
  Z8PaneProbe probe;
};

using PaneStatus = PaneWorld;

// Sequence 1 is the first number the pane is given, and the fixture's 16 x 8 frame is valid, so a
// refusal comes from the world and not from the arguments.
std::int32_t presentOnce(PaneWorld& t) { return t.present(1); }

// Returns the same reference, so as(t) and t act on one world.
PaneWorld& as(PaneWorld& t) { return t; }

// Several statuses have more than one row because they can arise at different stages. Status 5
// appears with unset indices when the factory cannot be made, and with indices 0 and 0 when it
// goes stale during Present. In the flags, 1 appears once the display was queried and 3 once
// Present has also succeeded, so a refusal after a good Present still shows 3. Bad arguments and
// sequence number 0 leave a record too, though nothing of the world was examined.
const StatusCase kCases[] = {
    {"presented", [](PaneWorld&) {}, presentOnce, Z8_PANE_DONE, {48, 1, 0, 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 3}},
    {"root window minimised",
     [](PaneWorld& t) { as(t).hostWindow().minimised = true; },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 2, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
    {"window not visible",
     [](PaneWorld& t) { as(t).childWindow().visible = false; },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 2, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
    {"root rectangle empty",
     [](PaneWorld& t) { as(t).hostWindow().rect.right = 100; },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 3, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
    {"root rectangle unreadable",
     [](PaneWorld&) { standin::inject("GetWindowRect", ERROR_ACCESS_DENIED); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 3, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
    {"window on no monitor",
     [](PaneWorld& t) {
       // The rectangle is a valid 100 x 50, so its position alone causes the refusal. The host
       // stays on the monitor, which shows that the child's own monitor is looked up, and that
       // this happens before it is compared with the root's.
       as(t).childWindow().rect = {5000, 0, 5100, 50};
     },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 3, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
    {"window moved to another monitor during Present",
     [](PaneWorld& t) {
       // The second monitor must exist before the move, or the windows would land on no monitor
       // and give status 3 instead of 4.
       as(t).addSecondMonitor();
       // Runs inside Present, after all earlier checks have passed, so the record keeps output 0
       // and its readings while the status tells of the move.
       standin::whenCalled("IDXGISwapChain::Present", [&t] { as(t).moveWindows(1920); });
     },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 4, 0, 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 3}},
    {"factory cannot be created",
     [](PaneWorld&) { standin::inject("CreateDXGIFactory1", E_FAIL); },
     presentOnce,
     Z8_PANE_CREATE_FAILED,
     {48, 5, bits(E_FAIL), kUnset, kUnset, kUnset, 0, 0, kEnabled, 10, 0, 1}},
    {"factory no longer current after Present",
     [](PaneWorld&) { standin::whenCalled("IDXGISwapChain::Present", [] { ++standin::display().dxgiGeneration; }); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 5, 0, 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 3}},
    {"no output shows the monitor",
     [](PaneWorld&) { standin::display().adapters[0].outputs.clear(); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 6, 0, kUnset, kUnset, kUnset, 0, 0, kEnabled, 10, 0, 1}},
    {"output without IDXGIOutput6",
     [](PaneWorld& t) { as(t).output().offersOutput6 = false; },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 7, bits(E_NOINTERFACE), 0, 0, kUnset, 0, 0, kEnabled, 10, 0, 1}},
    {"output description unreadable",
     [](PaneWorld&) { standin::inject("IDXGIOutput::GetDesc1", DXGI_ERROR_DEVICE_REMOVED); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 8, bits(DXGI_ERROR_DEVICE_REMOVED), 0, 0, kUnset, 0, 0, kEnabled, 10, 0, 1}},
    {"window on another monitor than its root's centre",
     [](PaneWorld& t) {
       // The root spans 100 to 900 by 100 to 700, so its centre (500, 400) is on the first
       // monitor, while the child at x 2000 is on the second. This is refused before the display
       // is queried, unlike the next row, where the same status 9 comes from the output's own
       // description and the indices are already filled.
       as(t).addSecondMonitor();
       as(t).childWindow().rect = {2000, 100, 2600, 500};
     },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 9, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
    {"output reports another monitor",
     [](PaneWorld& t) { as(t).output().desc1Monitor = standin::monitorHandle(1); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 9, 0, 0, 0, kHdr10, 10, 0, kEnabled, 10, 0, 1}},
    {"output not attached to the desktop",
     [](PaneWorld& t) { as(t).output().attached = false; },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 10, 0, 0, 0, kHdr10, 10, 0, kEnabled, 10, 0, 1}},
    {"output in SDR",
     [](PaneWorld& t) {
       // The output and the display path are separate sources for the record, so both are switched
       // to SDR to keep the world consistent. The value 0x1 leaves advanced colour supported but
       // not enabled.
       as(t).output().colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
       as(t).output().bitsPerColour = 8;
       standin::display().paths[0].advancedColour = 0x1;
       standin::display().paths[0].bitsPerChannel = 8;
     },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 11, 0, 0, 0, kSdr, 8, 0, 0x1, 8, 0, 1}},
    {"device cannot be created",
     [](PaneWorld&) { standin::inject("D3D11CreateDevice", DXGI_ERROR_UNSUPPORTED); },
     presentOnce,
     Z8_PANE_CREATE_FAILED,
     {48, 13, bits(DXGI_ERROR_UNSUPPORTED), 0, 0, kHdr10, 10, 0, kEnabled, 10, 0, 1}},
    {"swap chain cannot be created",
     [](PaneWorld&) { standin::inject("IDXGIFactory::CreateSwapChainForHwnd", E_INVALIDARG); },
     presentOnce,
     Z8_PANE_CREATE_FAILED,
     {48, 14, bits(E_INVALIDARG), 0, 0, kHdr10, 10, 0, kEnabled, 10, 0, 1}},
    {"swap chain without IDXGISwapChain3",
     [](PaneWorld&) { standin::display().swapChains.offersSwapChain3 = false; },
     presentOnce,
     Z8_PANE_CREATE_FAILED,
     {48, 15, bits(E_NOINTERFACE), 0, 0, kHdr10, 10, 0, kEnabled, 10, 0, 1}},
    {"containing output not found",
     [](PaneWorld&) { standin::inject("IDXGISwapChain::GetContainingOutput", DXGI_ERROR_NOT_FOUND); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 16, bits(DXGI_ERROR_NOT_FOUND), 0, 0, kHdr10, 10, 0, kEnabled, 10, 0, 1}},
    {"chain not as built and support query failed",
     [](PaneWorld&) {
       // Two faults at once settle their precedence: the failed support query gives 17, although
       // the wrong format alone would give 18. The next row has only a mismatch, and its linear
       // support of 1 shows that the query is made even then.
       standin::display().swapChains.reportedFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
       standin::inject("IDXGISwapChain::CheckColorSpaceSupport", E_FAIL);
     },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 17, bits(E_FAIL), 0, 0, kHdr10, 10, 0, kEnabled, 10, 0, 1}},
    {"chain not as built",
     [](PaneWorld&) { standin::display().swapChains.reportedSwapEffect = DXGI_SWAP_EFFECT_DISCARD; },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 18, 0, 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 1}},
    {"back buffer unavailable",
     [](PaneWorld&) { standin::inject("IDXGISwapChain::GetBuffer", DXGI_ERROR_DEVICE_REMOVED); },
     presentOnce,
     Z8_PANE_CREATE_FAILED,
     {48, 20, bits(DXGI_ERROR_DEVICE_REMOVED), 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 1}},
    {"upload texture cannot be created",
     [](PaneWorld&) { standin::inject("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY); },
     presentOnce,
     Z8_PANE_CREATE_FAILED,
     {48, 21, bits(E_OUTOFMEMORY), 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 1}},
    {"occluded",
     [](PaneWorld&) { standin::inject("IDXGISwapChain::Present", DXGI_STATUS_OCCLUDED); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 22, 0x087A0001, 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 1}},
    {"Present fails",
     [](PaneWorld&) { standin::inject("IDXGISwapChain::Present", DXGI_ERROR_DEVICE_REMOVED); },
     presentOnce,
     Z8_PANE_REFUSED,
     {48, 23, bits(DXGI_ERROR_DEVICE_REMOVED), 0, 0, kHdr10, 10, 1, kEnabled, 10, 0, 1}},
    {"invalid frame arguments",
     [](PaneWorld&) {},
     [](PaneWorld& t) {
       // The stride is 136 where 16 pixels of 8 bytes need 128; everything else is valid. The call
       // is turned down before the window is examined, so all later fields keep their initial
       // values.
       const Frame& f = as(t).small_;
       return Z8PanePresent(as(t).pane_, 1, f.width, f.height, f.stride() + 8, f.bytes.data(), f.byteCount());
     },
     Z8_PANE_INVALID_CALL,
     {48, 24, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
    {"sequence number 0",
     [](PaneWorld&) {},
     [](PaneWorld& t) { return as(t).present(0); },
     Z8_PANE_BAD_SEQUENCE,
     {48, 25, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}},
};

TEST_F(PaneStatus, EachStatusComesFromItsWorldWithTheWholeProbeRecord) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    attach();
    // Applied after attach, which has to succeed in an unspoilt world, so that the fault can only
    // meet the calls under test.
    c.world(*this);
    EXPECT_EQ(c.calls(*this), c.result);
    // Read before the close, because the record is fetched through the pane. The checks do not
    // abort, so a wrong row still closes its pane and the rows after it run.
    EXPECT_EQ(probe(), c.probe);
    closeAndExpectAllReleased();
  }
}

}  // namespace
}  // namespace z8::pane_test
