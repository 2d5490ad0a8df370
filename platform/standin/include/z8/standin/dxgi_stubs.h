// E_NOTIMPL defaults of every DXGI method the stand-in declares: a world's object derives from
// ComObject<...Stub> and overrides only what it simulates. Add a default here with each new
// method in dxgi.h.
#pragma once

#include "z8/standin/com_object.h"
#include "z8/standin/dxgi.h"

namespace z8::standin {

// Gives each simulated DXGI object a base whose methods report the call by name through
// notSimulated and fail, so a test that strays outside the simulation sees which method it
// reached. Methods that hand out an object or a support mask first clear a non-null result
// pointer; the description getters leave the caller's record untouched. The structs stay abstract,
// because the IUnknown methods are left to the class built on top.
struct DxgiAdapterStub : IDXGIAdapter1 {
  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput** output) override {
    if (output != nullptr) *output = nullptr;
    return notSimulated("IDXGIAdapter::EnumOutputs");
  }
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC*) override { return notSimulated("IDXGIAdapter::GetDesc"); }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1*) override { return notSimulated("IDXGIAdapter1::GetDesc1"); }
};

struct DxgiDeviceStub : IDXGIDevice {
  HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override {
    if (adapter != nullptr) *adapter = nullptr;
    return notSimulated("IDXGIDevice::GetAdapter");
  }
};

struct DxgiOutputStub : IDXGIOutput6 {
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC*) override { return notSimulated("IDXGIOutput::GetDesc"); }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_OUTPUT_DESC1*) override { return notSimulated("IDXGIOutput6::GetDesc1"); }
};

struct DxgiFactoryStub : IDXGIFactory2 {
  HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT, IDXGIAdapter1** adapter) override {
    if (adapter != nullptr) *adapter = nullptr;
    return notSimulated("IDXGIFactory1::EnumAdapters1");
  }
  // The result of notSimulated is dropped on purpose: E_NOTIMPL is non-zero, so returned as a BOOL
  // it would read as true and the factory would pass for current.
  BOOL STDMETHODCALLTYPE IsCurrent() override {
    notSimulated("IDXGIFactory1::IsCurrent");
    return FALSE;
  }
  HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown*, HWND, const DXGI_SWAP_CHAIN_DESC1*,
                                                   const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                                   IDXGISwapChain1** swapChain) override {
    // Cleared before failing, so a caller that ignores the result finds null instead of an old
    // pointer it might use or release.
    if (swapChain != nullptr) *swapChain = nullptr;
    return notSimulated("IDXGIFactory2::CreateSwapChainForHwnd");
  }
};

struct DxgiSwapChainStub : IDXGISwapChain3 {
  HRESULT STDMETHODCALLTYPE Present(UINT, UINT) override { return notSimulated("IDXGISwapChain::Present"); }
  HRESULT STDMETHODCALLTYPE GetBuffer(UINT, REFIID, void** surface) override {
    if (surface != nullptr) *surface = nullptr;
    return notSimulated("IDXGISwapChain::GetBuffer");
  }
  HRESULT STDMETHODCALLTYPE GetContainingOutput(IDXGIOutput** output) override {
    if (output != nullptr) *output = nullptr;
    return notSimulated("IDXGISwapChain::GetContainingOutput");
  }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1*) override {
    return notSimulated("IDXGISwapChain1::GetDesc1");
  }
  HRESULT STDMETHODCALLTYPE CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE, UINT* support) override {
    // Zero has no support bits set, so a caller that looks only at the mask takes the colour space
    // as not presentable.
    if (support != nullptr) *support = 0;
    return notSimulated("IDXGISwapChain3::CheckColorSpaceSupport");
  }
};

}  // namespace z8::standin
