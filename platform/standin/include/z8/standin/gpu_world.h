// Control of the stand-in's GPU world: Direct3D 11 and DXGI calls of the compute library run for
// real on the first Vulkan device with a compute queue (Mesa's lavapipe in CI). Tests in the same
// process steer its calls with steering.h (inject, whenCalled; its calls take failure codes, a
// success code lets the call go on), switch the faults below and read the shared ledger
// (ledger.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "z8/standin/com.h"
#include "z8/standin/ledger.h"
#include "z8/standin/steering.h"

namespace z8::standin {

struct GpuIdentity {
  std::string name;
  UINT vendorId = 0;
  UINT deviceId = 0;
  DWORD luidLow = 0;
  LONG luidHigh = 0;
  double timestampPeriodNs = 0;  // what one timestamp tick lasts
};

// The default world: the machine's Vulkan device, no faults, an empty ledger. Destroys every
// object left from earlier tests.
void resetGpuWorld();

// The device D3D11CreateDevice would use; nothing when the machine has no Vulkan device with a
// compute queue (D3D11CreateDevice then fails with DXGI_ERROR_UNSUPPORTED).
std::optional<GpuIdentity> gpuIdentity();

// Submitted work is never reported finished: Map with the do-not-wait flag keeps answering
// DXGI_ERROR_WAS_STILL_DRAWING (and a waiting Map DXGI_ERROR_DEVICE_HUNG).
void gpuNeverFinishes(bool on);

// Timestamp and disjoint queries never have data: GetData answers S_FALSE.
void timestampsUnreadable(bool on);

// Vulkan devices, buffers, pipelines and descriptor sets the world holds for all its devices; a
// long-lived caller must see it stay level.
std::size_t liveGpuObjects();

}  // namespace z8::standin
