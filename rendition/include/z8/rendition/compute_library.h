// z8_hdr_compute loaded at run time, as a host application loads it: one file by path, its four
// exports looked up by name. Nothing of the library is linked into z8_host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "z8/base/outcome.h"

namespace z8::rendition {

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

// What one dispatch is asked to do.
struct DispatchOptions {
  bool p3 = false;          // the Display-P3 entry point
  bool pq = false;          // the codes are PQ, else HLG
  bool reducePeak = false;  // the peak pass: the batch's brightest light instead of the conversion
  float pqPeak = 1000;      // the tone-mapping white, cd/m²
};

class ComputeLibrary {
 public:
  static constexpr uint32_t kMaxBatch = 262'144;
  // The library's file name on this system, as a build places it beside z8_host.
  static const char* const kFileName;

  // Fails (computeFailed) when the file cannot be loaded or lacks one of the four exports. Each
  // call into the library then has `callSeconds`: one that crashes or outlasts them ends z8_host
  // with status 13 and one line.
  static Outcome<std::unique_ptr<ComputeLibrary>> load(const std::string& path, double callSeconds = 30);
  ~ComputeLibrary();
  ComputeLibrary(const ComputeLibrary&) = delete;
  ComputeLibrary& operator=(const ComputeLibrary&) = delete;

  // Opens the one handle this object drives; fails (computeFailed) when the library gives none.
  Outcome<ComputeDeviceInfo> open();
  // `out` holds 16 x count bytes (conversion) or 4 (peak). A batch that ends in result 3 is tried
  // once more on a fresh handle before its result counts.
  DispatchCode dispatch(const DispatchOptions& options, const float* codes, uint32_t count, void* out,
                        ComputeTimings& timings);

 private:
  ComputeLibrary() = default;
  void openHandle(ComputeDeviceInfo& info);
  void closeHandle();
  struct Exports;
  void* module_ = nullptr;
  std::unique_ptr<Exports> exports_;
  void* handle_ = nullptr;
  ComputeDeviceInfo info_;
  double callSeconds_ = 30;
};

}  // namespace z8::rendition
