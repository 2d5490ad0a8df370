// Control of the stand-in's GPU world: Direct3D 11 and DXGI calls of the compute library run for
// real on the first Vulkan device with a compute queue (Mesa's lavapipe in CI). Tests in the same
// process inject faults here and read the shared COM ledger (com_object.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "z8/standin/com.h"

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

// The `occurrence`-th next call named `call` fails with `hr` instead of running. Names as in
// the call log: "D3D11CreateDevice", "ID3D11Device::QueryInterface", "IDXGIDevice::GetAdapter",
// "IDXGIAdapter::GetDesc", "ID3D11Device::CreateComputeShader", "ID3D11Device::CreateBuffer",
// "ID3D11Device::CreateShaderResourceView", "ID3D11Device::CreateUnorderedAccessView",
// "ID3D11Device::CreateQuery", "ID3D11DeviceContext::Map".
void failCall(const std::string& call, HRESULT hr, int occurrence = 1);

// Submitted work is never reported finished: Map with the do-not-wait flag keeps answering
// DXGI_ERROR_WAS_STILL_DRAWING (and a waiting Map DXGI_ERROR_DEVICE_HUNG).
void gpuNeverFinishes(bool on);

// Timestamp and disjoint queries never have data: GetData answers S_FALSE.
void timestampsUnreadable(bool on);

// Vulkan devices, buffers, pipelines and descriptor sets the world holds for all its devices; a
// long-lived caller must see it stay level.
std::size_t liveGpuObjects();

}  // namespace z8::standin
