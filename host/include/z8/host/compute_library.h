// z8_hdr_compute loaded at run time, as a host application loads it: one file by path, its four
// exports looked up by name. Nothing of the library is linked into z8_host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace z8::host {

// The library's device-information and timing records, byte for byte.
struct ComputeDeviceInfo {
  uint32_t level = 0;
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t adapterLuidLow = 0;
  int32_t adapterLuidHigh = 0;
};
static_assert(sizeof(ComputeDeviceInfo) == 20);

struct ComputeTimings {
  double uploadMs = 0;
  double gpuMs = 0;
  double runMs = 0;
};
static_assert(sizeof(ComputeTimings) == 24);

// Return codes of the two dispatch functions.
enum class DispatchCode : int32_t { ok = 0, noHandle = 1, refused = 2, gpuFailed = 3 };

class ComputeLibrary {
 public:
  static constexpr uint32_t kMaxBatch = 262'144;
  // The library's file name on this system, as a build places it beside z8_host.
  static const char* const kFileName;

  // Null with `error` set when the file cannot be loaded or lacks one of the four exports.
  static std::unique_ptr<ComputeLibrary> load(const std::string& path, std::string& error);
  ~ComputeLibrary();
  ComputeLibrary(const ComputeLibrary&) = delete;
  ComputeLibrary& operator=(const ComputeLibrary&) = delete;

  // Opens the one handle this object drives; false when the library gives none.
  bool open(ComputeDeviceInfo& info);
  // `p3`: the Display-P3 entry point. `out` holds 16 x count bytes (conversion) or 4 (peak).
  DispatchCode dispatch(bool p3, const float* codes, uint32_t count, bool pq, bool reducePeak, float pqPeak, void* out,
                        ComputeTimings& timings);

 private:
  ComputeLibrary() = default;
  struct Exports;
  void* module_ = nullptr;
  std::unique_ptr<Exports> exports_;
  void* handle_ = nullptr;
};

}  // namespace z8::host
