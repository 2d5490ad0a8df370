// How D3D11CreateDevice reaches the world that makes the device (inside the stand-in only).
#pragma once

#include "z8/standin/d3d11.h"
#include "z8/standin/dxgi.h"

namespace z8::standin::detail {

// Everything D3D11CreateDevice was given; the out-parameters are already null.
struct DeviceRequest {
  IDXGIAdapter* adapter;
  D3D_DRIVER_TYPE driverType;
  HMODULE software;
  UINT flags;
  const D3D_FEATURE_LEVEL* featureLevels;
  UINT featureLevelCount;
  UINT sdkVersion;
  ID3D11Device** device;
  D3D_FEATURE_LEVEL* featureLevel;
  ID3D11DeviceContext** immediateContext;
};

// An adapter in the Direct3D sense: it makes devices, as a driver does on Windows. A world's
// adapter objects implement it; so does the world that stands for the machine's default adapter.
class DeviceMaker {
 public:
  virtual HRESULT createDevice(const DeviceRequest& request) = 0;

 protected:
  ~DeviceMaker() = default;
};

// The maker of devices for a null adapter (and for adapters no world made). The GPU world installs
// itself when it is loaded; a process without it has no default adapter.
void installDefaultAdapter(DeviceMaker* maker);

}  // namespace z8::standin::detail
