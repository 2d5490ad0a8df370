// The library's contract with its host and with Direct3D: argument checks, exact output sizes,
// the order of platform calls, every open failure, GPU faults, timing queries and release order.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "compute_fixture.h"
#include "z8/standin/kernel_clock.h"
#include "z8/platform/dxgi.h"

namespace z8::compute::testing {
namespace {

namespace standin = z8::standin;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Fills output buffers before a call, so that a byte still holding it afterwards can be counted as
// untouched.
constexpr unsigned char kGuard = 0xA5;

class Interface : public ComputeTest {};

// Matches by suffix, which lets one entry such as "::Release" drop that method for every
// interface. The order of the remaining names is kept.
std::vector<std::string> without(const std::vector<std::string>& names, std::initializer_list<const char*> drop) {
  std::vector<std::string> kept;
  for (const auto& n : names) {
    bool skip = false;
    for (const char* d : drop) skip = skip || n.ends_with(d);
    if (!skip) kept.push_back(n);
  }
  return kept;
}

// Returns whole log entries, arguments included. Passing the log's size from before a call as from
// limits the search to what that call added.
std::vector<std::string> callsStartingWith(const std::string& prefix, std::size_t from = 0) {
  std::vector<std::string> found;
  const auto& calls = standin::comCalls();
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].starts_with(prefix)) found.push_back(calls[i]);
  }
  return found;
}

// The null check in z8_hdr_open comes before the allocation and the device, so the log must stay
// empty. Closing null must simply return.
TEST_F(Interface, OpenWithoutARecordCreatesNoDevice) {
  EXPECT_EQ(z8_hdr_open(nullptr), nullptr);
  EXPECT_TRUE(standin::comCalls().empty());
  z8_hdr_close(nullptr);
}

// Follows one handle through open, a first dispatch and a second one, comparing the call log both
// by method order and by arguments. A deliberate change to the order of calls in the library has
// to be repeated here.
TEST_F(Interface, OpenAndDispatchMakeThePlatformCallsInOrder) {
  Z8_NEED_GPU();
  open();
  // The optional can be dereferenced because Z8_NEED_GPU has already left the test when it is
  // empty.
  const auto identity = *standin::gpuIdentity();
  EXPECT_EQ(info_.level, 2u);
  EXPECT_EQ(info_.vendor_id, identity.vendorId);
  EXPECT_EQ(info_.device_id, identity.deviceId);
  EXPECT_EQ(info_.adapter_luid_low, identity.luidLow);
  EXPECT_EQ(info_.adapter_luid_high, identity.luidHigh);
  // In the log, driver 1 is the hardware type and 0xb000 is feature level 11_0.
  EXPECT_EQ(standin::comCalls().front(),
            "D3D11CreateDevice noadapter driver 1 nomodule flags 0x0 levels 0xb000 sdk 7 nolevelout");
  const auto shaders = callsStartingWith("ID3D11Device::CreateComputeShader");
  ASSERT_EQ(shaders.size(), 2u);
  for (const auto& call : shaders) EXPECT_TRUE(call.ends_with(" nolinkage")) << call;
  // Two shaders, four buffers and two views. Queries are missing because the first dispatch
  // creates them, not open.
  EXPECT_EQ(callsStartingWith("ID3D11Device::Create", 0).size(), 8u);
  // The shader entries were checked above and are left out by their suffix. The sizes are 262144
  // pixels times the stride: 12 bytes give 3145728 and 16 give 4194304. The last buffer holds the
  // 32 bytes of Parameters.
  EXPECT_EQ(without(callsStartingWith("ID3D11Device::Create"), {"nolinkage"}),
            (std::vector<std::string>{
                "ID3D11Device::CreateBuffer 3145728 usage 0 bind 0x8 cpu 0x0 misc 0x40 stride 12 nodata",
                "ID3D11Device::CreateShaderResourceView ID3D11Buffer#1 format 0 dim 1 0+262144",
                "ID3D11Device::CreateBuffer 4194304 usage 0 bind 0x80 cpu 0x0 misc 0x40 stride 16 nodata",
                "ID3D11Device::CreateUnorderedAccessView ID3D11Buffer#2 format 0 dim 1 0+262144 flags 0x0",
                "ID3D11Device::CreateBuffer 4194304 usage 3 bind 0x0 cpu 0x20000 misc 0x0 stride 0 nodata",
                "ID3D11Device::CreateBuffer 32 usage 0 bind 0x4 cpu 0x0 misc 0x0 stride 0 nodata"}));
  // The two DXGI references of the adapter question are gone before open returns.
  EXPECT_EQ(standin::finalReleases(), (std::vector<std::string>{"IDXGIAdapter#1", "IDXGIDevice#1"}));
  // Reference counting is filtered out, so this fixes the order of the working calls without
  // depending on how references are taken and dropped in between.
  EXPECT_EQ(
      without(methods(), {"::AddRef", "::Release"}),
      (std::vector<std::string>{
          "D3D11CreateDevice", "ID3D11Device::QueryInterface", "IDXGIDevice::GetAdapter", "IDXGIAdapter::GetDesc",
          "ID3D11Device::CreateComputeShader", "ID3D11Device::CreateComputeShader", "ID3D11Device::CreateBuffer",
          "ID3D11Device::CreateShaderResourceView", "ID3D11Device::CreateBuffer",
          "ID3D11Device::CreateUnorderedAccessView", "ID3D11Device::CreateBuffer", "ID3D11Device::CreateBuffer"}));

  // Marks the end of the open calls in the log; everything from this index on belongs to the
  // dispatch.
  const std::size_t opened = standin::comCalls().size();
  std::vector<Converted> out;
  ASSERT_EQ(convert(std::vector<Pixel>(300, Pixel{0.5f, 0.5f, 0.5f}), true, 1000, false, out), Z8_HDR_OK);
  auto dispatched = without(methods(opened), {"::AddRef", "::Release"});
  // Polling repeats Map while the GPU is busy; once is enough for the order.
  dispatched.erase(std::unique(dispatched.begin(), dispatched.end(),
                               [](const auto& a, const auto& b) { return a == b && a.ends_with("::Map"); }),
                   dispatched.end());
  const std::string ctx = "ID3D11DeviceContext::";
  // Begin opens the disjoint query and the first End stamps the start. After Dispatch, one End
  // stamps the finish and the other closes the disjoint query. The three GetData calls come after
  // Unmap, once the result is already with the caller.
  EXPECT_EQ(dispatched, (std::vector<std::string>{ctx + "UpdateSubresource",
                                                  ctx + "UpdateSubresource",
                                                  ctx + "CSSetShader",
                                                  ctx + "CSSetShaderResources",
                                                  ctx + "CSSetUnorderedAccessViews",
                                                  ctx + "CSSetConstantBuffers",
                                                  "ID3D11Device::CreateQuery",
                                                  "ID3D11Device::CreateQuery",
                                                  "ID3D11Device::CreateQuery",
                                                  ctx + "Begin",
                                                  ctx + "End",
                                                  ctx + "Dispatch",
                                                  ctx + "End",
                                                  ctx + "End",
                                                  ctx + "CSSetShaderResources",
                                                  ctx + "CSSetUnorderedAccessViews",
                                                  ctx + "CopySubresourceRegion",
                                                  ctx + "Flush",
                                                  ctx + "Map",
                                                  ctx + "Unmap",
                                                  ctx + "GetData",
                                                  ctx + "GetData",
                                                  ctx + "GetData"}));
  const auto& calls = standin::comCalls();
  const std::vector<std::string> details(calls.begin() + static_cast<long>(opened), calls.end());
  auto has = [&](const std::string& call) { return std::find(details.begin(), details.end(), call) != details.end(); };
  // 300 pixels × 12 bytes = 3600, so the upload stops at the caller's last pixel.
  EXPECT_TRUE(has(ctx + "UpdateSubresource ID3D11Buffer#1 0 box 0,0,0-3600,1,1 0 0"));
  // Buffer#4 is the parameter buffer, the fourth one created; it is replaced whole and therefore
  // has no box.
  EXPECT_TRUE(has(ctx + "UpdateSubresource ID3D11Buffer#4 0 nobox 0 0"));
  EXPECT_TRUE(has(ctx + "CSSetShader ID3D11ComputeShader#1 0"));
  EXPECT_TRUE(has(ctx + "CSSetShaderResources 0 1 ID3D11ShaderResourceView#1"));
  EXPECT_TRUE(has(ctx + "CSSetUnorderedAccessViews 0 1 ID3D11UnorderedAccessView#1 nocounts"));
  EXPECT_TRUE(has(ctx + "CSSetConstantBuffers 0 1 ID3D11Buffer#4"));
  // Kind 2 is a timestamp and kind 3 the disjoint query that goes with it.
  EXPECT_TRUE(has("ID3D11Device::CreateQuery 2 misc 0x0"));
  EXPECT_TRUE(has("ID3D11Device::CreateQuery 3 misc 0x0"));
  // (300 + 127) / 128 = 3 groups, the last with 44 pixels.
  EXPECT_TRUE(has(ctx + "Dispatch 3 1 1"));
  // The null bindings after the dispatch must be there as well as the real ones before it.
  EXPECT_TRUE(has(ctx + "CSSetShaderResources 0 1 null"));
  EXPECT_TRUE(has(ctx + "CSSetUnorderedAccessViews 0 1 null nocounts"));
  // From the result buffer to the staging buffer, 300 × 16 = 4800 bytes.
  EXPECT_TRUE(has(ctx + "CopySubresourceRegion ID3D11Buffer#3 0 0,0,0 ID3D11Buffer#2 0 box 0,0,0-4800,1,1"));
  // Map type 1 is reading and 0x100000 is the do-not-wait flag; without that flag Map would block
  // and the timeout could not work.
  EXPECT_TRUE(has(ctx + "Map ID3D11Buffer#3 0 1 0x100000"));
  // Query#3 is the disjoint query, created last but read first. Its data takes 16 bytes, a
  // timestamp 8, and flag 0x1 stops GetData from flushing.
  EXPECT_TRUE(has(ctx + "GetData ID3D11Query#3 16 0x1"));
  EXPECT_TRUE(has(ctx + "GetData ID3D11Query#1 8 0x1"));
  EXPECT_GE(timings_.upload_ms, 0.0);
  EXPECT_GE(timings_.gpu_ms, 0.0);
  EXPECT_GE(timings_.run_ms, 0.0);

  // Queries are kept: the next dispatch creates none.
  const std::size_t second = standin::comCalls().size();
  // One pixel is enough here, since armQueries looks at the stored queries and not at the size of
  // the work.
  ASSERT_EQ(convert({{0.5f, 0.5f, 0.5f}}, true, 1000, false, out), Z8_HDR_OK);
  EXPECT_TRUE(callsStartingWith("ID3D11Device::CreateQuery", second).empty());
  EXPECT_GE(timings_.gpu_ms, 0.0);
}

// The defaults describe an accepted call: one PQ pixel through the BT.709 shader. A row names only
// the fields in which it differs, so a new field needs a default that keeps the other rows valid.
struct ArgumentRow {
  const char* label;
  bool handle = true;
  bool timings = true;
  bool codes = true;
  bool out = true;
  uint32_t count = 1;
  uint32_t transferPQ = 1;
  uint32_t reducePeak = 0;
  float pqPeak = 1000;
  bool p3 = false;
  int32_t expected = Z8_HDR_OK;
  uint32_t groups = 1;  // of an accepted dispatch
};

// Puts values on both sides of each limit through one handle. Refusals must not wear the handle
// out, because accepted rows follow refused ones.
TEST_F(Interface, ArgumentValidation) {
  Z8_NEED_GPU();
  open();
  // The two rows with everything else wrong fix the order of the checks: a null handle or null
  // timings is reported as no handle before the other arguments are looked at.
  const ArgumentRow rows[] = {
      {.label = "count 0", .count = 0, .expected = Z8_HDR_REFUSED},
      {.label = "count 1", .count = 1},
      {.label = "count 128", .count = 128},
      {.label = "count 129", .count = 129, .groups = 2},
      {.label = "count 262144", .count = 262144, .groups = 2048},
      {.label = "count 262145", .count = 262145, .expected = Z8_HDR_REFUSED},
      {.label = "count 262144 peak", .count = 262144, .reducePeak = 1, .groups = 2048},
      {.label = "count 129 peak", .count = 129, .reducePeak = 1, .groups = 2},
      {.label = "HLG conversion", .transferPQ = 0},
      {.label = "transferPQ 2", .transferPQ = 2, .expected = Z8_HDR_REFUSED},
      {.label = "reducePeak 2", .reducePeak = 2, .expected = Z8_HDR_REFUSED},
      {.label = "peak of HLG", .transferPQ = 0, .reducePeak = 1, .expected = Z8_HDR_REFUSED},
      {.label = "pqPeak 599.99", .pqPeak = 599.99f, .expected = Z8_HDR_REFUSED},
      {.label = "pqPeak 600", .pqPeak = 600},
      {.label = "pqPeak 10000", .pqPeak = 10000},
      {.label = "pqPeak 10000.01", .pqPeak = 10000.01f, .expected = Z8_HDR_REFUSED},
      {.label = "pqPeak NaN", .pqPeak = kNaN, .expected = Z8_HDR_REFUSED},
      {.label = "pqPeak +inf", .pqPeak = kInf, .expected = Z8_HDR_REFUSED},
      {.label = "pqPeak -inf", .pqPeak = -kInf, .expected = Z8_HDR_REFUSED},
      {.label = "HLG pqPeak 599.99", .transferPQ = 0, .pqPeak = 599.99f, .expected = Z8_HDR_REFUSED},
      {.label = "HLG pqPeak NaN", .transferPQ = 0, .pqPeak = kNaN, .expected = Z8_HDR_REFUSED},
      {.label = "HLG pqPeak +inf", .transferPQ = 0, .pqPeak = kInf, .expected = Z8_HDR_REFUSED},
      {.label = "HLG pqPeak 10000.01", .transferPQ = 0, .pqPeak = 10000.01f, .expected = Z8_HDR_REFUSED},
      {.label = "peak pass pqPeak NaN", .reducePeak = 1, .pqPeak = kNaN, .expected = Z8_HDR_REFUSED},
      {.label = "P3 conversion", .p3 = true},
      {.label = "P3 reducePeak 1", .reducePeak = 1, .p3 = true, .expected = Z8_HDR_REFUSED},
      {.label = "P3 reducePeak 1 HLG", .transferPQ = 0, .reducePeak = 1, .p3 = true, .expected = Z8_HDR_REFUSED},
      {.label = "null codes", .codes = false, .expected = Z8_HDR_REFUSED},
      {.label = "null out", .out = false, .expected = Z8_HDR_REFUSED},
      {.label = "null handle, all else wrong",
       .handle = false,
       .codes = false,
       .out = false,
       .count = 0,
       .transferPQ = 7,
       .reducePeak = 9,
       .pqPeak = kNaN,
       .expected = Z8_HDR_NO_HANDLE},
      {.label = "null timings, all else wrong",
       .timings = false,
       .codes = false,
       .out = false,
       .count = 0,
       .transferPQ = 7,
       .reducePeak = 9,
       .pqPeak = kNaN,
       .expected = Z8_HDR_NO_HANDLE},
      {.label = "P3 null handle", .handle = false, .reducePeak = 1, .p3 = true, .expected = Z8_HDR_NO_HANDLE},
  };
  // One pixel more than the limit, so even the refused count of 262145 describes memory that
  // exists.
  const std::vector<Pixel> pixels(262145, Pixel{0.5f, 0.25f, 0.75f});
  // Room for the largest count in the table at 16 bytes a pixel, with 64 spare bytes in which an
  // overrun would show.
  std::vector<unsigned char> out(16 * 262145 + 64);
  for (const auto& a : rows) {
    std::fill(out.begin(), out.end(), kGuard);
    // No measured time is negative and the unreadable GPU time is -1, so -7 can only mean that the
    // field was not written.
    z8_hdr_timings timings{-7, -7, -7};
    const std::size_t before = standin::comCalls().size();
    const auto* codes = a.codes ? reinterpret_cast<const float*>(pixels.data()) : nullptr;
    auto* handle = a.handle ? handle_ : nullptr;
    auto* target = a.out ? out.data() : nullptr;
    auto* timing = a.timings ? &timings : nullptr;
    const int32_t result =
        a.p3 ? z8_hdr_dispatch_p3(handle, codes, a.count, a.transferPQ, a.reducePeak, a.pqPeak, target, timing)
             : z8_hdr_dispatch(handle, codes, a.count, a.transferPQ, a.reducePeak, a.pqPeak, target, timing);
    EXPECT_EQ(result, a.expected) << a.label;
    // A refusal must have no effect at all: no platform call, no output byte and no timing.
    if (a.expected != Z8_HDR_OK) {
      EXPECT_EQ(standin::comCalls().size(), before) << a.label << ": no GPU work";
      EXPECT_EQ(std::count(out.begin(), out.end(), kGuard), static_cast<long>(out.size())) << a.label;
      EXPECT_EQ(timings.upload_ms, -7) << a.label;
      EXPECT_EQ(timings.run_ms, -7) << a.label;
      continue;
    }
    EXPECT_EQ(callsStartingWith("ID3D11DeviceContext::Dispatch", before),
              std::vector<std::string>{"ID3D11DeviceContext::Dispatch " + std::to_string(a.groups) + " 1 1"})
        << a.label;
    // The peak pass hands the caller a single float but copies one 16-byte element per group: 129
    // pixels write 4 bytes and copy 32.
    const std::size_t written = a.reducePeak ? 4 : std::size_t{16} * a.count;
    const std::size_t copied = a.reducePeak ? std::size_t{16} * a.groups : written;
    EXPECT_EQ(callsStartingWith("ID3D11DeviceContext::CopySubresourceRegion", before),
              std::vector<std::string>{"ID3D11DeviceContext::CopySubresourceRegion ID3D11Buffer#3 0 0,0,0 "
                                       "ID3D11Buffer#2 0 box 0,0,0-" +
                                       std::to_string(copied) + ",1,1"})
        << a.label;
    // Buffer#1 is the source buffer; its box must end at 12 bytes per pixel, 1548 for 129 pixels.
    EXPECT_EQ(callsStartingWith("ID3D11DeviceContext::UpdateSubresource ID3D11Buffer#1", before),
              std::vector<std::string>{"ID3D11DeviceContext::UpdateSubresource ID3D11Buffer#1 0 box 0,0,0-" +
                                       std::to_string(12 * a.count) + ",1,1 0 0"})
        << a.label;
    // Exactly the result's bytes, nothing beyond them.
    EXPECT_NE(std::memcmp(out.data(), std::vector<unsigned char>(written, kGuard).data(), written), 0) << a.label;
    // Every byte after the result must still be the guard, which catches a copy even one byte too
    // long.
    EXPECT_EQ(std::count(out.begin() + static_cast<long>(written), out.end(), kGuard),
              static_cast<long>(out.size() - written))
        << a.label;
  }
}

// occurrence counts from 1 and picks out one of several calls to the same method, such as the
// third CreateBuffer.
struct OpenFailureRow {
  const char* label;
  const char* call;
  int occurrence;
  uint32_t level;                     // what info holds afterwards; 0xABABABAB: untouched
  std::vector<std::string> released;  // reverse field order, DXGI temporaries left out
};

// Breaks one creation step at a time and compares what is released, in order. The second shader
// has no row because its failure does not make the open fail.
TEST_F(Interface, EveryOpenFailureReleasesWhatWasMadeNewestFirst) {
  Z8_NEED_GPU();
  const std::vector<std::string> shaders{"ID3D11ComputeShader#2", "ID3D11ComputeShader#1"};
  const std::vector<std::string> base{"ID3D11DeviceContext#1", "ID3D11Device#1"};
  // Joins the lists in the order given, so each row can be written newest object first and end
  // with the context and device.
  auto concat = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // The level shows how far the open came: untouched before the adapter description, 1 until the
  // P3 shader exists, 2 while the buffers are made. The released lists grow with it in
  // releaseAll's order, where views go before buffers.
  const OpenFailureRow rows[] = {
      {"device", "D3D11CreateDevice", 1, 0xABABABABu, {}},
      {"DXGI device", "ID3D11Device::QueryInterface", 1, 0xABABABABu, base},
      {"adapter", "IDXGIDevice::GetAdapter", 1, 0xABABABABu, base},
      {"adapter description", "IDXGIAdapter::GetDesc", 1, 0xABABABABu, base},
      {"BT.709 shader", "ID3D11Device::CreateComputeShader", 1, 1, base},
      {"source buffer", "ID3D11Device::CreateBuffer", 1, 2, concat({shaders, base})},
      {"source view", "ID3D11Device::CreateShaderResourceView", 1, 2, concat({{"ID3D11Buffer#1"}, shaders, base})},
      {"result buffer", "ID3D11Device::CreateBuffer", 2, 2,
       concat({{"ID3D11ShaderResourceView#1", "ID3D11Buffer#1"}, shaders, base})},
      {"result view", "ID3D11Device::CreateUnorderedAccessView", 1, 2,
       concat({{"ID3D11ShaderResourceView#1", "ID3D11Buffer#2", "ID3D11Buffer#1"}, shaders, base})},
      {"readback buffer", "ID3D11Device::CreateBuffer", 3, 2,
       concat({{"ID3D11UnorderedAccessView#1", "ID3D11ShaderResourceView#1", "ID3D11Buffer#2", "ID3D11Buffer#1"},
               shaders,
               base})},
      {"parameter buffer", "ID3D11Device::CreateBuffer", 4, 2,
       concat({{"ID3D11UnorderedAccessView#1", "ID3D11ShaderResourceView#1", "ID3D11Buffer#3", "ID3D11Buffer#2",
                "ID3D11Buffer#1"},
               shaders,
               base})},
  };
  for (const auto& row : rows) {
    // Object numbers must begin at #1 again for each row, and nothing released by the row before
    // may show up.
    standin::resetGpuWorld();
    // The last argument is the number of calls let through first, so occurrence 3 passes two
    // buffers and fails the next.
    standin::inject(row.call, E_OUTOFMEMORY, 1, row.occurrence - 1);
    z8_hdr_device_info info;
    // Gives every byte a known value, so a 32-bit field that open did not write reads 0xABABABAB.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(z8_hdr_open(&info), nullptr) << row.label;
    EXPECT_EQ(standin::liveComObjects(), 0u) << row.label;
    // The adapter references are released inside describeAdapter, outside the order under test,
    // and how many appear depends on the step that failed.
    EXPECT_EQ(without(standin::finalReleases(), {"IDXGIAdapter#1", "IDXGIDevice#1"}), row.released) << row.label;
    EXPECT_EQ(info.level, row.level) << row.label;
    // vendor_id is written together with level, after the adapter description succeeded, so it
    // must be right even though the open failed later.
    if (row.level != 0xABABABABu) { EXPECT_EQ(info.vendor_id, standin::gpuIdentity()->vendorId) << row.label; }
    EXPECT_TRUE(standin::comMisuse().empty()) << row.label;
  }
}

TEST_F(Interface, WithoutTheP3ShaderOnlyItsEntryRefuses) {
  Z8_NEED_GPU();
  // Lets the BT.709 shader through and fails the one after it, which is P3.
  standin::inject("ID3D11Device::CreateComputeShader", E_INVALIDARG, 1, 1);
  open();
  EXPECT_EQ(info_.level, 1u);
  std::vector<Converted> out;
  const std::vector<Pixel> grey{{0.580689f, 0.580689f, 0.580689f}};
  // Neither the transfer nor the peak may change the answer, and these arguments would be accepted
  // if the shader existed.
  for (const bool pq : {true, false}) {
    for (const float pqPeak : {600.0f, 1000.0f, 10000.0f}) {
      EXPECT_EQ(convert(grey, pq, pqPeak, true, out), Z8_HDR_REFUSED);
    }
  }
  float value = 0;
  // A single float can stand in for both input and output because the refusal comes before either
  // is read or written.
  EXPECT_EQ(z8_hdr_dispatch_p3(handle_, &value, 1, 1, 1, 1000, &value, &timings_), Z8_HDR_REFUSED);
  // The same handle must still convert through BT.709, with the right value and not just a success
  // code.
  ASSERT_EQ(convert(grey, true, 1000, false, out), Z8_HDR_OK);
  EXPECT_NEAR(out[0].r, 0.7986f, 5e-5);
}

// Runs into the real polling timeout, so this test takes at least two and a half seconds.
TEST_F(Interface, AGpuThatNeverFinishesFailsAfterTwoAndAHalfSecondsForGood) {
  Z8_NEED_GPU();
  open();
  standin::gpuNeverFinishes(true);
  // 16 bytes for the one result and 16 behind it; after a failure all 32 must still be the guard.
  std::vector<unsigned char> out(16 + 16, kGuard);
  z8_hdr_timings timings{-7, -7, -7};
  const Pixel pixel{0.5f, 0.5f, 0.5f};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(z8_hdr_dispatch(handle_, &pixel.r, 1, 1, 0, 1000, out.data(), &timings), Z8_HDR_GPU_FAILED);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound is the timeout itself. The upper one is generous, because sleeps can run long
  // on a busy machine.
  EXPECT_GE(waited, 2.5);
  EXPECT_LT(waited, 10.0);
  EXPECT_EQ(std::count(out.begin(), out.end(), kGuard), 32);
  // The upload time is stored before the GPU work starts, the other two only after a successful
  // map, so these keep their -7.
  EXPECT_GE(timings.upload_ms, 0.0);
  EXPECT_EQ(timings.gpu_ms, -7);
  EXPECT_EQ(timings.run_ms, -7);

  // The GPU works again from here on, so the refusals below come from the handle's own state, and
  // for both entry points.
  standin::gpuNeverFinishes(false);
  const std::size_t before = standin::comCalls().size();
  EXPECT_EQ(z8_hdr_dispatch(handle_, &pixel.r, 1, 1, 0, 1000, out.data(), &timings), Z8_HDR_REFUSED);
  EXPECT_EQ(z8_hdr_dispatch_p3(handle_, &pixel.r, 1, 1, 0, 1000, out.data(), &timings), Z8_HDR_REFUSED);
  EXPECT_EQ(standin::comCalls().size(), before);
}

// An error other than still drawing must end the polling on the first try instead of being retried
// until the deadline.
TEST_F(Interface, AFailingMapFailsAtOnceAndLeavesTheHandleUnusable) {
  Z8_NEED_GPU();
  open();
  standin::inject("ID3D11DeviceContext::Map", DXGI_ERROR_DEVICE_REMOVED);
  std::vector<Converted> out;
  const std::vector<Pixel> grey{{0.5f, 0.5f, 0.5f}};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(convert(grey, true, 1000, false, out), Z8_HDR_GPU_FAILED);
  // Below the 2.5 s timeout, so a version that waited it out would fail here.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  EXPECT_EQ(callsStartingWith("ID3D11DeviceContext::Map").size(), 1u);
  EXPECT_EQ(convert(grey, true, 1000, false, out), Z8_HDR_REFUSED);
}

// The counter stands still while each row runs, so "before 250 ms" and "after" are the test's
// to say, on a machine however busy.
TEST_F(Interface, TimingQueriesThatFailAreDroppedAndTriedAgainOnlyAfter250Ms) {
  Z8_NEED_GPU();
  struct Row {
    const char* label;
    bool unreadable;   // the timestamps never have data
    bool createFails;  // else: creating the first query fails once
  };
  const Row rows[] = {
      {.label = "unreadable timestamps", .unreadable = true, .createFails = false},
      {.label = "a failed query creation", .unreadable = false, .createFails = true},
  };
  const std::vector<Pixel> grey{{0.5f, 0.5f, 0.5f}};
  std::vector<Converted> out;
  for (const Row& row : rows) {
    open();
    // Held before the first dispatch, so the retry time is reckoned from an instant that the steps
    // below can count from.
    standin::holdClock();
    if (row.unreadable) standin::timestampsUnreadable(true);
    // One creation succeeds before the failing one, so there is a Query#1 that armQueries has to
    // release.
    if (row.createFails) standin::inject("ID3D11Device::CreateQuery", E_OUTOFMEMORY, 1, 1);
    ASSERT_EQ(convert(grey, true, 1000, false, out), Z8_HDR_OK) << row.label;
    EXPECT_EQ(timings_.gpu_ms, -1.0) << row.label;
    // Both paths release the begin query last, and it was created first. Its name at the end of
    // the list means that the cleanup ran to its end.
    EXPECT_EQ(standin::finalReleases().back(), "ID3D11Query#1") << row.label;  // all three dropped
    // Without a full set of queries the dispatch must not begin a measurement.
    if (row.createFails) { EXPECT_TRUE(callsStartingWith("ID3D11DeviceContext::Begin").empty()) << row.label; }
    standin::timestampsUnreadable(false);

    // Right after, and 249 ms after: no query is made.
    for (const std::int64_t laterMs : {0, 249}) {
      standin::advanceClock(laterMs * 1'000'000);
      const std::size_t before = standin::comCalls().size();
      // These dispatches return early from armQueries and must not push the retry time back;
      // otherwise the attempt at 251 ms would not happen.
      ASSERT_EQ(convert(grey, true, 1000, false, out), Z8_HDR_OK) << row.label << " at " << laterMs << " ms";
      EXPECT_TRUE(callsStartingWith("ID3D11Device::CreateQuery", before).empty())
          << row.label << " at " << laterMs << " ms";
      EXPECT_EQ(timings_.gpu_ms, -1.0) << row.label << " at " << laterMs << " ms";
    }
    standin::advanceClock(2'000'000);  // 251 ms after: all three again
    const std::size_t before = standin::comCalls().size();
    ASSERT_EQ(convert(grey, true, 1000, false, out), Z8_HDR_OK) << row.label;
    // Three creations, not one, since no query survived the failure.
    EXPECT_EQ(callsStartingWith("ID3D11Device::CreateQuery", before).size(), 3u) << row.label;
    EXPECT_GE(timings_.gpu_ms, 0.0) << row.label;
    standin::releaseClock();
    // TearDown closes the handle and sets it to null, so the next row can open again and the
    // framework's own TearDown finds nothing left to close.
    TearDown();  // each row in a fresh world
    SetUp();
  }
}

TEST_F(Interface, CloseReleasesInReverseFieldOrder) {
  Z8_NEED_GPU();
  open();
  std::vector<Converted> out;
  // The dispatch is needed to create the three queries; without it the list would start with the
  // views.
  ASSERT_EQ(convert({{0.5f, 0.5f, 0.5f}}, true, 1000, false, out), Z8_HDR_OK);
  // Skips the two adapter references already released during open.
  const std::size_t before = standin::finalReleases().size();
  z8_hdr_close(handle_);
  // Stops TearDown from closing the same handle a second time.
  handle_ = nullptr;
  const auto& all = standin::finalReleases();
  // Thirteen objects: three queries, two views, four buffers, two shaders, the context and the
  // device. Query#3 leads because the disjoint query was created last and is released first.
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{"ID3D11Query#3", "ID3D11Query#2", "ID3D11Query#1", "ID3D11UnorderedAccessView#1",
                                      "ID3D11ShaderResourceView#1", "ID3D11Buffer#4", "ID3D11Buffer#3",
                                      "ID3D11Buffer#2", "ID3D11Buffer#1", "ID3D11ComputeShader#2",
                                      "ID3D11ComputeShader#1", "ID3D11DeviceContext#1", "ID3D11Device#1"}));
  EXPECT_EQ(standin::liveComObjects(), 0u);
}

}  // namespace
}  // namespace z8::compute::testing
