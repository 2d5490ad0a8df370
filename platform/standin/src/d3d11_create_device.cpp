// D3D11CreateDevice, once for every world: the adapter decides which world makes the device.
#include "device_maker.h"
#include "entry.h"

namespace z8::standin::detail {
namespace {

DeviceMaker*& defaultAdapter() {
  static DeviceMaker* maker = nullptr;
  return maker;
}

}  // namespace

void installDefaultAdapter(DeviceMaker* maker) { defaultAdapter() = maker; }

}  // namespace z8::standin::detail

HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                 const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                 ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                 ID3D11DeviceContext** immediateContext) {
  using namespace z8::standin::detail;
  if (device != nullptr) *device = nullptr;
  if (immediateContext != nullptr) *immediateContext = nullptr;
  const DeviceRequest request{adapter,           driverType, software, flags,        featureLevels,
                              featureLevelCount, sdkVersion, device,   featureLevel, immediateContext};
  DeviceMaker* maker = adapter == nullptr ? nullptr : dynamic_cast<DeviceMaker*>(adapter);
  if (maker == nullptr) maker = defaultAdapter();
  if (maker == nullptr) {
    if (const auto injected = enter("D3D11CreateDevice")) return *injected;
    return E_INVALIDARG;
  }
  return maker->createDevice(request);
}
