// E_NOTIMPL defaults of every DXGI method the stand-in declares: a world's object derives from
// ComObject<...Stub> and overrides only what it simulates. Add a default here with each new
// method in dxgi.h.
#pragma once

#include "z8/standin/com_object.h"
#include "z8/standin/dxgi.h"

namespace z8::standin {

struct DxgiAdapterStub : IDXGIAdapter1 {
  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput** output) override {
    if (output != nullptr) *output = nullptr;
    return notSimulated("IDXGIAdapter::EnumOutputs");
  }
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC*) override {
    return notSimulated("IDXGIAdapter::GetDesc");
  }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1*) override {
    return notSimulated("IDXGIAdapter1::GetDesc1");
  }
};

struct DxgiDeviceStub : IDXGIDevice {
  HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override {
    if (adapter != nullptr) *adapter = nullptr;
    return notSimulated("IDXGIDevice::GetAdapter");
  }
};

struct DxgiOutputStub : IDXGIOutput6 {};
struct DxgiFactoryStub : IDXGIFactory2 {};
struct DxgiSwapChainStub : IDXGISwapChain3 {};

}  // namespace z8::standin
