// The record behind a z8_hdr_compute handle, and the steps that open, run and close it.
#pragma once

#include <cstdint>

#include "z8/hdr_compute.h"
#include "z8/platform/com_ref.h"
#include "z8/platform/d3d11.h"
#include "z8/platform/dxgi.h"

struct z8_hdr_context {
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* immediate_context = nullptr;
  ID3D11ComputeShader* shader_bt709 = nullptr;
  ID3D11ComputeShader* shader_p3 = nullptr;  // null when it could not be created
  ID3D11Buffer* source_buffer = nullptr;
  ID3D11Buffer* result_buffer = nullptr;
  ID3D11Buffer* readback_buffer = nullptr;
  ID3D11Buffer* parameter_buffer = nullptr;
  ID3D11ShaderResourceView* source_view = nullptr;
  ID3D11UnorderedAccessView* result_view = nullptr;
  ID3D11Query* query_begin = nullptr;     // null until armed
  ID3D11Query* query_end = nullptr;       // null until armed
  ID3D11Query* query_disjoint = nullptr;  // null until armed
  bool usable = true;                     // false for ever after a failed readback
  std::int64_t next_query_time = 0;       // no new timing queries before this clock value
};

namespace z8::compute {

inline constexpr std::uint32_t kMaxPixels = Z8_HDR_MAX_PIXELS;
inline constexpr std::uint32_t kThreadsPerGroup = 128;
inline constexpr std::uint32_t kSourceStride = 12;
inline constexpr std::uint32_t kResultStride = 16;
inline constexpr float kMinPqPeak = 600.0f;
inline constexpr float kMaxPqPeak = 10000.0f;
inline constexpr std::int64_t kReadbackTimeoutNs = 2'500'000'000;
inline constexpr std::int64_t kQueryBackoffNs = 250'000'000;

// The Parameters constant buffer as the shaders declare it.
struct Parameters {
  std::uint32_t count;
  std::uint32_t transferPQ;
  std::uint32_t reducePeak;
  std::uint32_t groupsX;
  float pqPeak;
  float unused[3];
};
static_assert(sizeof(Parameters) == 32);

using platform::releaseField;

// Fields 13 down to 1.
void releaseAll(z8_hdr_context& context);
void releaseQueries(z8_hdr_context& context);

// Monotonic clock in nanoseconds, from the performance counter.
std::int64_t clockNs();

enum class Shader { bt709, p3 };
int32_t dispatch(z8_hdr_context* context, Shader shader, const float* codes, std::uint32_t count,
                 std::uint32_t transferPQ, std::uint32_t reducePeak, float pqPeak, void* out, z8_hdr_timings* timings);

// Creates the compute shader from the bytecode built into the library.
HRESULT createShader(ID3D11Device* device, Shader shader, ID3D11ComputeShader** created);

}  // namespace z8::compute
