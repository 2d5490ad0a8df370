// One synchronous dispatch: validation, boxed upload, bindings, the dispatch between optional
// timestamps, boxed copy to the staging buffer, non-blocking map polling, then the result.
#include <cmath>
#include <cstring>

#include "context.h"
#include "z8/platform/kernel.h"

namespace z8::compute {
namespace {

// Dividing by a double keeps the fraction of a millisecond: 2,500,000 ns becomes 2.5 ms.
constexpr double kNsPerMs = 1'000'000.0;

// Runs before the first call on the context, so a refusal leaves both out and timings as the
// caller had them. The pqPeak range holds for HLG input as well.
bool refused(const z8_hdr_context& c, Shader shader, const float* codes, std::uint32_t count, std::uint32_t transferPQ,
             std::uint32_t reducePeak, float pqPeak, const void* out) {
  // Display-P3 has no peak pass, and its shader pointer is null when creating that shader failed
  // at open.
  if (shader == Shader::p3 && (c.shader_p3 == nullptr || reducePeak != 0)) return true;
  // Cleared by a failed readback and not set again here, so such a handle keeps refusing.
  if (!c.usable) return true;
  if (codes == nullptr || out == nullptr) return true;
  if (count - 1u > kMaxPixels - 1u) return true;  // 0 wraps to the largest value
  if (transferPQ > 1 || reducePeak > 1 || (reducePeak == 1 && transferPQ == 0)) return true;
  // NaN compares false with both bounds and would slip through them, hence the separate finite
  // test.
  return !std::isfinite(pqPeak) || pqPeak < kMinPqPeak || pqPeak > kMaxPqPeak;
}

// Creates the three timing queries unless they exist or a recent attempt failed.
bool armQueries(z8_hdr_context& c, std::int64_t now) {
  if (c.query_begin != nullptr && c.query_end != nullptr && c.query_disjoint != nullptr) return true;
  if (now < c.next_query_time) return false;
  // Set before the attempt, so a failed creation already starts the waiting time.
  c.next_query_time = now + kQueryBackoffNs;
  D3D11_QUERY_DESC timestamp{D3D11_QUERY_TIMESTAMP, 0};
  D3D11_QUERY_DESC disjoint{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
  // Built in locals first: a failure halfway releases these and leaves the context's fields
  // untouched.
  ID3D11Query* begin = nullptr;
  ID3D11Query* end = nullptr;
  ID3D11Query* span = nullptr;
  if (FAILED(c.device->CreateQuery(&timestamp, &begin)) || FAILED(c.device->CreateQuery(&timestamp, &end)) ||
      FAILED(c.device->CreateQuery(&disjoint, &span))) {
    releaseField(span);
    releaseField(end);
    releaseField(begin);
    return false;
  }
  releaseField(c.query_begin);
  releaseField(c.query_end);
  releaseField(c.query_disjoint);
  c.query_begin = begin;
  c.query_end = end;
  c.query_disjoint = span;
  return true;
}

// The GPU time of the dispatch, or -1.0 when any part of it cannot be read now.
double readGpuMs(z8_hdr_context& c) {
  D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint{};
  UINT64 begin = 0;
  UINT64 end = 0;
  auto* context = c.immediate_context;
  // One try without waiting or flushing; the caller has already flushed and seen the later copy
  // finish. A query that is not ready gives S_FALSE, which counts as unreadable here.
  if (context->GetData(c.query_disjoint, &disjoint, sizeof disjoint, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK ||
      context->GetData(c.query_begin, &begin, sizeof begin, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK ||
      context->GetData(c.query_end, &end, sizeof end, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK) {
    return -1.0;
  }
  if (disjoint.Disjoint || disjoint.Frequency == 0 || end < begin) return -1.0;
  // Ticks to milliseconds: 25,000 ticks at 10,000,000 per second give 2.5.
  return static_cast<double>(end - begin) * 1000.0 / static_cast<double>(disjoint.Frequency);
}

// Non-blocking map polling: at most 2.5 s, one millisecond between tries.
HRESULT mapWhenReady(z8_hdr_context& c, D3D11_MAPPED_SUBRESOURCE& mapped) {
  const std::int64_t deadline = clockNs() + kReadbackTimeoutNs;
  for (;;) {
    const HRESULT hr =
        c.immediate_context->Map(c.readback_buffer, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped);
    // Success and real errors both leave at once; only a busy GPU is polled again. On timeout the
    // returned code is still a failure code, so the caller's FAILED test catches it.
    if (hr != DXGI_ERROR_WAS_STILL_DRAWING) return hr;
    Sleep(1);
    if (clockNs() >= deadline) return hr;
  }
}

}  // namespace

int32_t dispatch(z8_hdr_context* handle, Shader shader, const float* codes, std::uint32_t count,
                 std::uint32_t transferPQ, std::uint32_t reducePeak, float pqPeak, void* out, z8_hdr_timings* timings) {
  if (handle == nullptr || timings == nullptr) return Z8_HDR_NO_HANDLE;
  z8_hdr_context& c = *handle;
  if (refused(c, shader, codes, count, transferPQ, reducePeak, pqPeak, out)) return Z8_HDR_REFUSED;

  // Rounds up to whole groups of 128: 300 pixels give (300 + 127) / 128 = 3. The count limit
  // checked above keeps the sum from overflowing.
  const std::uint32_t groups = (count + kThreadsPerGroup - 1) / kThreadsPerGroup;
  const Parameters parameters{count, transferPQ, reducePeak, groups, pqPeak, {0.0f, 0.0f, 0.0f}};
  auto* context = c.immediate_context;

  const std::int64_t t0 = clockNs();
  // Without the box the update would read a full-size buffer from codes; with it 300 pixels read
  // just 3600 bytes.
  const D3D11_BOX upload{0, 0, 0, kSourceStride * count, 1, 1};
  context->UpdateSubresource(c.source_buffer, 0, &upload, codes, 0, 0);
  context->UpdateSubresource(c.parameter_buffer, 0, nullptr, &parameters, 0, 0);
  context->CSSetShader(shader == Shader::p3 ? c.shader_p3 : c.shader_bt709, nullptr, 0);
  context->CSSetShaderResources(0, 1, &c.source_view);
  context->CSSetUnorderedAccessViews(0, 1, &c.result_view, nullptr);
  context->CSSetConstantBuffers(0, 1, &c.parameter_buffer);
  const std::int64_t t1 = clockNs();
  timings->upload_ms = static_cast<double>(t1 - t0) / kNsPerMs;

  // Comes after t1, so creating queries counts towards run_ms and not upload_ms.
  const bool armed = armQueries(c, t1);
  if (armed) {
    // The disjoint query must enclose both timestamps to vouch for them. A timestamp query has no
    // Begin; its End records the time.
    context->Begin(c.query_disjoint);
    context->End(c.query_begin);
  }
  context->Dispatch(groups, 1, 1);
  if (armed) {
    context->End(c.query_end);
    context->End(c.query_disjoint);
  }
  ID3D11ShaderResourceView* const noSource = nullptr;
  ID3D11UnorderedAccessView* const noResult = nullptr;
  // Unbinds both views so that the result buffer is no longer bound for writing when it is copied.
  context->CSSetShaderResources(0, 1, &noSource);
  context->CSSetUnorderedAccessViews(0, 1, &noResult, nullptr);

  const bool peak = reducePeak != 0;
  // The peak pass leaves one element per group: 129 pixels read back 2 × 16 = 32 bytes instead of
  // 2064.
  const std::uint32_t bytes = kResultStride * (peak ? groups : count);
  const D3D11_BOX readback{0, 0, 0, bytes, 1, 1};
  context->CopySubresourceRegion(c.readback_buffer, 0, 0, 0, 0, c.result_buffer, 0, &readback);
  // Submits the queued commands. The polling below does not wait, so it relies on the work already
  // being on its way.
  context->Flush();

  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (FAILED(mapWhenReady(c, mapped))) {
    c.usable = false;
    return Z8_HDR_GPU_FAILED;
  }
  const auto* data = static_cast<const unsigned char*>(mapped.pData);
  if (peak) {
    float largest = 0.0f;
    for (std::uint32_t g = 0; g < groups; ++g) {
      float value = 0.0f;
      std::memcpy(&value, data + std::size_t{kResultStride} * g, sizeof value);
      // Starting at zero makes zero the smallest possible result, and a NaN fails the comparison
      // and is passed over.
      largest = value > largest ? value : largest;
    }
    std::memcpy(out, &largest, sizeof largest);
  } else {
    std::memcpy(out, data, bytes);
  }
  context->Unmap(c.readback_buffer, 0);

  const std::int64_t t2 = clockNs();
  timings->gpu_ms = -1.0;
  timings->run_ms = static_cast<double>(t2 - t1) / kNsPerMs;
  if (armed) {
    timings->gpu_ms = readGpuMs(c);
    // Missing timing does not fail the dispatch. The queries are dropped and made afresh once the
    // back-off has passed.
    if (timings->gpu_ms < 0.0) {
      releaseQueries(c);
      c.next_query_time = clockNs() + kQueryBackoffNs;
    }
  }
  return Z8_HDR_OK;
}

}  // namespace z8::compute

extern "C" Z8_HDR_EXPORT int32_t z8_hdr_dispatch(z8_hdr_context* handle, const float* codes, uint32_t count,
                                                 uint32_t transferPQ, uint32_t reducePeak, float pqPeak, void* out,
                                                 z8_hdr_timings* timings) {
  return z8::compute::dispatch(handle, z8::compute::Shader::bt709, codes, count, transferPQ, reducePeak, pqPeak, out,
                               timings);
}

extern "C" Z8_HDR_EXPORT int32_t z8_hdr_dispatch_p3(z8_hdr_context* handle, const float* codes, uint32_t count,
                                                    uint32_t transferPQ, uint32_t reducePeak, float pqPeak, void* out,
                                                    z8_hdr_timings* timings) {
  return z8::compute::dispatch(handle, z8::compute::Shader::p3, codes, count, transferPQ, reducePeak, pqPeak, out,
                               timings);
}
