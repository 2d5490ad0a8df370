// The display world's own rules that the pane's tests lean on: monitor lookup, window
// ancestry and visibility, the display configuration's sizes and answers, factories that go stale
// and enumerate what they saw, and injected answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z8/platform/d3d11.h"
#include "z8/platform/display.h"
#include "z8/platform/dxgi.h"
#include "z8/platform/kernel.h"
#include "z8/standin/display_world.h"

namespace {

namespace standin = z8::standin;

// Each test starts from a freshly reset display world, which is shared process state, and puts it
// back afterwards so that no window, injected answer or misuse report reaches the next test. Two
// monitors are present, and tests reach windows and monitors either by handle or by index in the
// order they were added.
class DisplayWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::resetDisplay();
    // Appended at index 1, behind the default monitor, so monitorHandle(1) and monitors[1] mean
    // this one. It starts at x 1920, where the first one ends, so the two touch without sharing a
    // pixel.
    standin::display().monitors.push_back({{1920, 0, 3840, 1080}, L"\\\\.\\DISPLAY2"});
  }
  void TearDown() override { standin::resetDisplay(); }
};

TEST_F(DisplayWorld, FindsMonitorsByPointAndByTheLargestShareOfAWindow) {
  const HMONITOR first = standin::monitorHandle(0);
  const HMONITOR second = standin::monitorHandle(1);
  EXPECT_EQ(MonitorFromPoint({1919, 1079}, MONITOR_DEFAULTTONULL), first);
  EXPECT_EQ(MonitorFromPoint({1920, 0}, MONITOR_DEFAULTTONULL), second) << "right edge excluded";
  EXPECT_EQ(MonitorFromPoint({5000, 500}, MONITOR_DEFAULTTONULL), nullptr);
  // Distance decides here: (5000, 500) lies right of both monitors and closest to the second,
  // while (-10, 2000) is 10 pixels left of the first but 1930 left of the second.
  EXPECT_EQ(MonitorFromPoint({5000, 500}, MONITOR_DEFAULTTONEAREST), second);
  EXPECT_EQ(MonitorFromPoint({-10, 2000}, MONITOR_DEFAULTTONEAREST), first);

  standin::WindowState straddling;
  // The top left corner is on the first monitor, so a lookup by corner instead of by shared area
  // would give the wrong answer.
  straddling.rect = {1800, 0, 2100, 100};  // 120 pixels on the first, 180 on the second
  const HWND w = standin::addWindow(straddling);
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), second);
  // Edits the stored window in place, so w still names it. At x 4000 it is past the second
  // monitor's edge at 3840 and overlaps neither.
  standin::display().windows[0].rect = {4000, 0, 4100, 100};
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), second);

  MONITORINFOEXW info{};
  // cbSize must be set before the call: it tells the function whether it was given the plain
  // structure or the longer one with szDevice.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(second, reinterpret_cast<MONITORINFO*>(&info)));
  EXPECT_EQ(std::wstring(info.szDevice), L"\\\\.\\DISPLAY2");
  info.cbSize = 7;
  EXPECT_FALSE(GetMonitorInfoW(second, reinterpret_cast<MONITORINFO*>(&info)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(DisplayWorld, WindowsKnowTheirParentOwnerRootAndVisibility) {
  standin::WindowState top;
  top.rect = {0, 0, 800, 600};
  const HWND host = standin::addWindow(top);
  standin::WindowState child;
  child.parent = host;
  const HWND inner = standin::addWindow(child);
  // Reusing the same state for the next window leaves inner under host, which the walk to the root
  // below confirms.
  child.parent = inner;
  const HWND innermost = standin::addWindow(child);
  standin::WindowState owned;
  owned.owner = host;
  const HWND popup = standin::addWindow(owned);

  EXPECT_EQ(GetParent(innermost), inner);
  EXPECT_EQ(GetParent(popup), host) << "an owned window answers its owner";
  EXPECT_EQ(GetParent(host), nullptr);
  // GA_ROOT climbs parents only: innermost to inner to host. The popup has an owner but no parent,
  // so it is its own root.
  EXPECT_EQ(GetAncestor(innermost, GA_ROOT), host);
  EXPECT_EQ(GetAncestor(popup, GA_ROOT), popup) << "ownership is not ancestry";
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(inner, &process), GetCurrentThreadId());
  EXPECT_EQ(process, GetCurrentProcessId());

  EXPECT_TRUE(IsWindowVisible(innermost));
  // Index 0 is host, two levels above innermost, whose own flag stays set: visibility needs the
  // whole parent chain to be visible.
  standin::display().windows[0].visible = false;
  EXPECT_FALSE(IsWindowVisible(innermost)) << "a hidden parent hides its children";
  // Marks inner as gone while its entry stays in the list. The chain from innermost is now broken
  // in the middle, so the answer is null, not the last window reached.
  standin::display().windows[1].destroyed = true;
  EXPECT_FALSE(IsWindow(inner));
  EXPECT_EQ(GetAncestor(innermost, GA_ROOT), nullptr);
}

// A window moved and sized: a child relative to its parent, every descendant carried along; its
// scale is its monitor's.
TEST_F(DisplayWorld, WindowsMoveWithTheirDescendantsAndTakeTheirMonitorsScale) {
  standin::display().monitors[1].dpi = 144;
  standin::WindowState top;
  top.rect = {100, 100, 900, 700};
  const HWND host = standin::addWindow(top);
  standin::WindowState child;
  child.parent = host;
  // Stored rectangles are in screen coordinates even for a child, so this one shares its parent's
  // top left corner. Only SetWindowPos takes a child's position relative to its parent.
  child.rect = {100, 100, 500, 400};
  const HWND inner = standin::addWindow(child);
  standin::WindowState grandchild;
  grandchild.parent = inner;
  grandchild.rect = {110, 120, 130, 140};
  standin::addWindow(grandchild);
  // Has the same rectangle as host but no parent, to show that windows are carried along by
  // ancestry and not by place.
  const HWND other = standin::addWindow(top);
  EXPECT_EQ(GetDpiForWindow(host), 96u);

  // Host moves by (+1900, -50) and grows from 800 x 600 to 1200 x 900. Descendants take the shift
  // but not the growth: the grandchild goes from (110, 120) to (2010, 70).
  ASSERT_TRUE(SetWindowPos(host, nullptr, 2000, 50, 1200, 900, SWP_NOZORDER | SWP_NOACTIVATE));
  auto rectOf = [](size_t i) {
    const RECT r = standin::display().windows[i].rect;
    return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
  };
  EXPECT_EQ(rectOf(0), (std::vector<LONG>{2000, 50, 3200, 950}));
  EXPECT_EQ(rectOf(1), (std::vector<LONG>{2000, 50, 2400, 350})) << "moved along, its size kept";
  EXPECT_EQ(rectOf(2), (std::vector<LONG>{2010, 70, 2030, 90}));
  EXPECT_EQ(rectOf(3), (std::vector<LONG>{100, 100, 900, 700})) << "another window stays";
  // Host now lies on the second monitor, so its answer changes from 96 to 144 without anything
  // being set on the window.
  EXPECT_EQ(GetDpiForWindow(host), 144u);

  // (10, 20) is added to host's corner (2000, 50), giving (2010, 70). SWP_NOSIZE makes the zero
  // sizes ignored, so 400 x 300 is kept.
  ASSERT_TRUE(SetWindowPos(inner, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_EQ(rectOf(1), (std::vector<LONG>{2010, 70, 2410, 370})) << "a child's place is its parent's";
  ASSERT_TRUE(SetWindowPos(inner, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_EQ(rectOf(1), (std::vector<LONG>{2010, 70, 2310, 270}));

  // Without SWP_NOZORDER the call asks to be placed behind another window. The world refuses that
  // and also records it as misuse, besides setting the last error.
  EXPECT_FALSE(SetWindowPos(host, other, 0, 0, 10, 10, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(standin::comMisuse().size(), 1u);
  EXPECT_FALSE(SetWindowPos(standin::windowHandle(99), nullptr, 0, 0, 10, 10, SWP_NOZORDER));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetDpiForWindow(standin::windowHandle(99)), 0u);
}

TEST_F(DisplayWorld, DisplayConfigurationAnswersBySizesAndPathIdentifiers) {
  UINT32 paths = 0;
  UINT32 modes = 0;
  // One path is reported although the fixture has two monitors: adding a monitor adds no display
  // path.
  ASSERT_EQ(GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &paths, &modes), ERROR_SUCCESS);
  EXPECT_EQ(paths, 1u);
  EXPECT_EQ(modes, 2u);
  DISPLAYCONFIG_PATH_INFO pathArray[2] = {};
  DISPLAYCONFIG_MODE_INFO modeArray[2] = {};
  // The arrays have room for two, so it is the count passed in that is judged. A separate variable
  // keeps modes at 2 for the call that must succeed.
  UINT32 tooFewModes = 1;
  EXPECT_EQ(QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &paths, pathArray, &tooFewModes, modeArray, nullptr),
            ERROR_INSUFFICIENT_BUFFER);
  ASSERT_EQ(QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &paths, pathArray, &modes, modeArray, nullptr), ERROR_SUCCESS);

  DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
  source.header = {DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME, sizeof source, pathArray[0].sourceInfo.adapterId,
                   pathArray[0].sourceInfo.id};
  ASSERT_EQ(DisplayConfigGetDeviceInfo(&source.header), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(source.viewGdiDeviceName), L"\\\\.\\DISPLAY1");
  // Only the identifier changes; request type and adapter stay. The check therefore needs source
  // and target identifiers to differ in this world.
  source.header.id = pathArray[0].targetInfo.id;
  EXPECT_EQ(DisplayConfigGetDeviceInfo(&source.header), ERROR_INVALID_PARAMETER)
      << "a target identifier names no source";

  DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO colour{};
  // Colour information belongs to the target, so the header takes the target's adapter and
  // identifier, unlike the source name above.
  colour.header = {DISPLAYCONFIG_DEVICE_INFO_GET_ADVANCED_COLOR_INFO, sizeof colour, pathArray[0].targetInfo.adapterId,
                   pathArray[0].targetInfo.id};
  ASSERT_EQ(DisplayConfigGetDeviceInfo(&colour.header), ERROR_SUCCESS);
  EXPECT_EQ(colour.value, 0x1u) << "the default world: supported, not enabled";
  EXPECT_EQ(colour.bitsPerColorChannel, 8u);
  EXPECT_EQ(lstrcmpiW(L"\\\\.\\Display1", L"\\\\.\\DISPLAY1"), 0);
  // A name that is a prefix of another sorts before it and is not equal, so display 1 is never
  // taken for display 12.
  EXPECT_LT(lstrcmpiW(L"\\\\.\\DISPLAY1", L"\\\\.\\DISPLAY12"), 0);
}

TEST_F(DisplayWorld, FactoriesEnumerateWhatTheySawAndGoStaleWhenAdaptersChange) {
  IDXGIFactory2* factory = nullptr;
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_TRUE(factory->IsCurrent());
  // Changing one property of an output is enough to make an existing factory stale; no adapter has
  // to come or go.
  standin::display().adapters[0].outputs[0].colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
  EXPECT_FALSE(factory->IsCurrent());

  IDXGIAdapter1* adapter = nullptr;
  // A stale factory still enumerates. Index 1 is past its single adapter, which ends the
  // enumeration with DXGI_ERROR_NOT_FOUND.
  ASSERT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
  IDXGIAdapter1* none = nullptr;
  EXPECT_EQ(factory->EnumAdapters1(1, &none), DXGI_ERROR_NOT_FOUND);
  IDXGIOutput* output = nullptr;
  ASSERT_EQ(adapter->EnumOutputs(0, &output), S_OK);
  IDXGIOutput6* output6 = nullptr;
  // GetDesc1 is on the newer interface. The query adds a reference of its own, so output6 and
  // output are each released below.
  ASSERT_EQ(output->QueryInterface(IID_IDXGIOutput6, reinterpret_cast<void**>(&output6)), S_OK);
  DXGI_OUTPUT_DESC1 desc{};
  ASSERT_EQ(output6->GetDesc1(&desc), S_OK);
  EXPECT_EQ(desc.ColorSpace, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709)
      << "an output of a stale factory still describes the world it was made in";
  EXPECT_EQ(desc.Monitor, standin::monitorHandle(0));

  output6->Release();
  output->Release();
  adapter->Release();
  factory->Release();
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_TRUE(standin::comMisuse().empty());
}

TEST_F(DisplayWorld, InjectedAnswersAndWaitingActionsComeAtTheirTurn) {
  // Two failures after one call let through: of four calls the first succeeds, the second and
  // third fail, and the fourth succeeds again.
  standin::inject("CreateDXGIFactory1", E_OUTOFMEMORY, 2, 1);
  int ran = 0;
  // The action is used up when it runs, so four calls leave the counter at 1.
  standin::whenCalled("CreateDXGIFactory1", [&] { ++ran; });
  std::vector<HRESULT> results;
  for (int i = 0; i < 4; ++i) {
    IDXGIFactory1* factory = nullptr;
    results.push_back(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)));
    if (factory != nullptr) factory->Release();
  }
  EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, E_OUTOFMEMORY, E_OUTOFMEMORY, S_OK}));
  EXPECT_EQ(ran, 1);

  // No window was added in this test, yet the error is the injected one and not an invalid handle:
  // an injected answer comes before the arguments are looked at.
  standin::inject("GetWindowRect", ERROR_ACCESS_DENIED);
  RECT rect{};
  EXPECT_FALSE(GetWindowRect(standin::windowHandle(0), &rect));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << "BOOL functions leave the value behind";
}

}  // namespace
