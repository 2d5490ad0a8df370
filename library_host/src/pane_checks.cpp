// Z8HdrPane.dll: the six exports, the interface version, attach on a real child window, and a
// present whose answer must match what the host itself reads from DXGI for the window's output.
#include <dxgi1_6.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "checks.h"

namespace z8::windows {
namespace {

using AbiFunction = int32_t (*)();
using AttachFunction = int32_t (*)(HWND, void**);
using PresentFunction = int32_t (*)(void*, uint64_t, uint32_t, uint32_t, uint32_t, const void*, uint64_t);
using ClearFunction = int32_t (*)(void*, uint64_t);
using CloseFunction = int32_t (*)(void*);
using ProbeFunction = int32_t (*)(void*, void*, uint32_t);

// Filled by position in checkPaneLibrary, so the order of the fields must match the initialiser
// there.
struct Pane {
  AbiFunction abi;
  AttachFunction attach;
  PresentFunction present;
  ClearFunction clear;
  CloseFunction close;
  ProbeFunction lastProbe;
};

// The 48-byte probe record, twelve little-endian 32-bit fields.
struct Probe {
  uint32_t size, status, detail, adapterIndex, outputIndex, outputColourSpace, outputBitsPerColour, linearColourSupport,
      advancedColour, displayBitsPerChannel, displayConfigResult, flags;
};
// Twelve 4-byte fields without padding; sizeof probe is also the size handed to Z8PaneLastProbe.
static_assert(sizeof(Probe) == 48);

// Null for a name the module does not export; checkPaneLibrary tests all the pointers before it
// calls through one.
template <typename Function>
Function lookUp(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Handles what is queued for this thread and returns once the queue is empty; it does not wait for
// more.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// What DXGI tells the host about the output that shows the window, and the answer it implies.
struct OutputView {
  // The 0xFFFFFFFF values stay in place when the search ends before the matching field could be
  // read.
  uint32_t adapterIndex = 0xFFFFFFFF, outputIndex = 0xFFFFFFFF;
  uint32_t colourSpace = 0xFFFFFFFF, bitsPerColour = 0;
  uint32_t expectedStatus = 0;
  int32_t expectedResult = 0;
};

constexpr uint32_t kHdr10ColourSpace = DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;

// Works out the expected present answer from DXGI alone, without asking the library. The first
// step that fails decides the status, so the order of the steps is part of the expectation: status
// 5 goes with result 4, statuses 6 to 11 with result 1, and status 1 with result 0.
OutputView viewOutputOf(HWND window, Report& report) {
  OutputView view;
  // A window on no monitor gives null here instead of the nearest monitor.
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
  IDXGIFactory1* factory = nullptr;
  HRESULT hr = CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) {
    report.note("wine_dxgi factory_hr=%08lx", static_cast<unsigned long>(hr));
    view.expectedStatus = 5;
    view.expectedResult = 4;
    return view;
  }
  IDXGIOutput* found = nullptr;
  IDXGIAdapter1* adapter = nullptr;
  // Both loops test found before they enumerate, so a match stops them before another interface is
  // fetched. Outputs that do not match are released at once; the match keeps its reference until
  // the QueryInterface below is done.
  for (UINT a = 0; found == nullptr && factory->EnumAdapters1(a, &adapter) == S_OK; ++a) {
    IDXGIOutput* output = nullptr;
    for (UINT o = 0; found == nullptr && adapter->EnumOutputs(o, &output) == S_OK; ++o) {
      DXGI_OUTPUT_DESC desc{};
      if (SUCCEEDED(output->GetDesc(&desc)) && desc.Monitor == monitor) {
        found = output;
        view.adapterIndex = a;
        view.outputIndex = o;
      } else {
        output->Release();
      }
    }
    adapter->Release();
  }
  factory->Release();
  // From here on each early return means result 1; only the last branch at the end lowers it to 0.
  view.expectedResult = 1;
  if (found == nullptr) {
    report.note("wine_dxgi no output shows the window's monitor");
    view.expectedStatus = 6;
    return view;
  }
  // GetDesc1, which reports the colour space, exists only from IDXGIOutput6 on; a system without
  // that interface ends with status 7.
  IDXGIOutput6* output6 = nullptr;
  hr = found->QueryInterface(__uuidof(IDXGIOutput6), reinterpret_cast<void**>(&output6));
  found->Release();
  if (FAILED(hr)) {
    view.expectedStatus = 7;
    return view;
  }
  DXGI_OUTPUT_DESC1 desc1{};
  hr = output6->GetDesc1(&desc1);
  output6->Release();
  if (FAILED(hr)) {
    view.expectedStatus = 8;
    return view;
  }
  // Stored before the tests below, so statuses 9 to 11 carry real values that checkPresent can
  // compare, while 7 and 8 do not.
  view.colourSpace = desc1.ColorSpace;
  view.bitsPerColour = desc1.BitsPerColor;
  report.note("wine_dxgi adapter=%u output=%u attached=%d colour_space=%u bits_per_colour=%u", view.adapterIndex,
              view.outputIndex, desc1.AttachedToDesktop, view.colourSpace, view.bitsPerColour);
  // One status is chosen even if several conditions hold: a detached output that is also not HDR
  // gives 10, not 11.
  if (desc1.Monitor != monitor) {
    view.expectedStatus = 9;
  } else if (!desc1.AttachedToDesktop) {
    view.expectedStatus = 10;
  } else if (view.colourSpace != kHdr10ColourSpace) {
    view.expectedStatus = 11;  // not an HDR output
  } else {
    view.expectedStatus = 1;
    view.expectedResult = 0;
  }
  return view;
}

void noteProbe(const Probe& p, Report& report) {
  report.note(
      "probe size=%u status=%u detail=0x%08x adapter=0x%08x output=0x%08x colour_space=0x%08x bits=%u "
      "linear=%u advanced=0x%x display_bits=%u display_config=0x%08x flags=0x%x",
      p.size, p.status, p.detail, p.adapterIndex, p.outputIndex, p.outputColourSpace, p.outputBitsPerColour,
      p.linearColourSupport, p.advancedColour, p.displayBitsPerChannel, p.displayConfigResult, p.flags);
}

// The fields hold only what the record can hold.
bool wellFormed(const Probe& p) {
  // Statuses run from 0 to 25 with gaps at 12 and 19, so 24 passes while 12 and 26 do not.
  bool knownStatus = p.status <= 25 && p.status != 12 && p.status != 19;
  return p.size == 48 && knownStatus && p.linearColourSupport <= 3 && p.advancedColour <= 0xF && p.flags <= 3;
}

// Takes one pane from attach to close. Each probe read shows what the call before it left behind,
// so moving a call changes what the later checks must expect.
void checkPresent(const Pane& pane, HWND child, Report& report) {
  void* handle = nullptr;
  report.check(pane.attach(child, &handle) == 0 && handle != nullptr, "Z8PaneAttach on a child window returns 0");
  // Nothing was attached, so there is nothing to close and no further call to make.
  if (handle == nullptr) return;

  Probe probe;
  // The fill keeps stale memory from passing for an answer: an adapterIndex left unwritten would
  // read 0xCCCCCCCC, not the initial 0xFFFFFFFF.
  std::memset(&probe, 0xCC, sizeof probe);
  // One byte less than the record's 48.
  report.check(pane.lastProbe(handle, &probe, 47) == 2, "Z8PaneLastProbe with size 47 returns 2");
  report.check(pane.lastProbe(handle, &probe, sizeof probe) == 0, "Z8PaneLastProbe after attach returns 0");
  noteProbe(probe, report);
  report.check(probe.size == 48 && probe.status == 0 && probe.adapterIndex == 0xFFFFFFFF &&
                   probe.displayConfigResult == 0xFFFFFFFF && probe.flags == 0,
               "probe after attach holds the initial values");
  int32_t otherThread = -1;
  // The join comes before otherThread is read, so the two threads do not race. It starts at -1, so
  // a 2 must come from the call.
  std::thread([&] { otherThread = pane.lastProbe(handle, &probe, sizeof probe); }).join();
  report.check(otherThread == 2, "Z8PaneLastProbe from another thread returns 2");

  // Read right before the present, so that both answers describe the same state of the desktop.
  OutputView view = viewOutputOf(child, report);
  // Four 16-bit channels make 8 bytes a pixel and 512 a row; the 64 rows take 32,768 bytes, which
  // is the size passed to present.
  const uint32_t width = 64, height = 64, stride = width * 8;
  std::vector<uint16_t> pixels(size_t(height) * width * 4, 0x3C00);  // half-float 1.0
  int32_t result = pane.present(handle, 1, width, height, stride, pixels.data(), uint64_t(height) * stride);
  report.check(pane.lastProbe(handle, &probe, sizeof probe) == 0, "Z8PaneLastProbe after present returns 0");
  noteProbe(probe, report);
  report.note("present result=%d status=%u; from DXGI the host expects result=%d status=%u", result, probe.status,
              view.expectedResult, view.expectedStatus);
  report.check(wellFormed(probe), "probe record is well formed");
  report.check(result == view.expectedResult && probe.status == view.expectedStatus,
               "Z8PanePresent answers as the window's output requires");
  // Statuses 5 and 6 are left out because the host found no output there and has no indices to
  // compare.
  if (view.expectedStatus >= 7 && view.expectedStatus <= 11)
    report.check(probe.adapterIndex == view.adapterIndex && probe.outputIndex == view.outputIndex,
                 "probe names the adapter and output that show the window");
  // The range starts at 9 because with 7 and 8 the host never got to read the colour space.
  if (view.expectedStatus >= 9 && view.expectedStatus <= 11)
    report.check(probe.outputColourSpace == view.colourSpace && probe.outputBitsPerColour == view.bitsPerColour,
                 "probe holds the output's colour space and bits per colour");

  // The stride is 504 instead of 512, one pixel short. The other arguments repeat the first
  // present, so the stride alone accounts for the 2.
  report.check(pane.present(handle, 1, width, height, stride - 8, pixels.data(), uint64_t(height) * stride) == 2,
               "present with a wrong stride returns 2");
  report.check(pane.lastProbe(handle, &probe, sizeof probe) == 0 && probe.status == 24, "and records status 24");
  report.check(pane.clear(handle, 1) == 0, "Z8PaneClear with the same sequence returns 0");
  // Sequence 0 lies below the 1 already used, while size and stride are valid again, so the
  // refusal concerns the order.
  report.check(pane.present(handle, 0, width, height, stride, pixels.data(), uint64_t(height) * stride) == 3,
               "present with sequence 0 returns 3");
  report.check(pane.lastProbe(handle, &probe, sizeof probe) == 0 && probe.status == 25, "and records status 25");
  report.check(pane.close(handle) == 0, "Z8PaneClose returns 0");
}

}  // namespace

void checkPaneLibrary(HMODULE module, Report& report) {
  checkExactExports(
      module, {"Z8PaneAbi", "Z8PaneAttach", "Z8PanePresent", "Z8PaneClear", "Z8PaneClose", "Z8PaneLastProbe"}, report);
  Pane pane{lookUp<AbiFunction>(module, "Z8PaneAbi"),         lookUp<AttachFunction>(module, "Z8PaneAttach"),
            lookUp<PresentFunction>(module, "Z8PanePresent"), lookUp<ClearFunction>(module, "Z8PaneClear"),
            lookUp<CloseFunction>(module, "Z8PaneClose"),     lookUp<ProbeFunction>(module, "Z8PaneLastProbe")};
  if (!pane.abi || !pane.attach || !pane.present || !pane.clear || !pane.close || !pane.lastProbe) return;

  // A wrong version is recorded as a failure, but the checks after it still run.
  int32_t abi = pane.abi();
  report.check(abi == 2, "Z8PaneAbi returns 2: %d", abi);
  // Starts as a non-null value, so the null expected after the second attach can only have been
  // written by the library.
  void* handle = reinterpret_cast<void*>(1);
  report.check(pane.attach(nullptr, nullptr) == 2, "Z8PaneAttach without an out pointer returns 2");
  report.check(pane.attach(nullptr, &handle) == 2 && handle == nullptr,
               "Z8PaneAttach on no window returns 2, out null");
  Probe probe;
  report.check(pane.lastProbe(nullptr, &probe, sizeof probe) == 2, "Z8PaneLastProbe on a null pane returns 2");
  report.check(pane.close(nullptr) == 2, "Z8PaneClose on a null pane returns 2");

  // STATIC is a class built into Windows, so no window class has to be registered first.
  HWND top = CreateWindowExW(0, L"STATIC", L"z8 library host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 480, 360,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Having no display fails the run, unlike a DXGI factory that cannot be made, which only changes
  // the expected answer.
  if (top == nullptr) {
    report.check(false, "a top-level window under Wine (is there a display?): error %lu", GetLastError());
    return;
  }
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 16, 16, 256, 256, top, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  pumpMessages();
  report.check(child != nullptr, "a child window of a Wine window");
  report.check(pane.attach(top, &handle) == 2, "Z8PaneAttach on a top-level window returns 2");
  if (child != nullptr) checkPresent(pane, child, report);
  // Destroying the parent destroys the child with it, so this must come after checkPresent has
  // closed its pane.
  DestroyWindow(top);
  pumpMessages();
}

}  // namespace z8::windows
