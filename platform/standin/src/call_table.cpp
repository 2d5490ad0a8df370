// Every call a world enters, with whether it can answer an injected value. A world that simulates
// a new function or method adds its name here (tests cannot steer it otherwise).
#include "call_table.h"

#include <algorithm>
#include <iterator>

namespace z8::standin::detail {
namespace {

constexpr bool kAnswers = true;
constexpr bool kReturnsNothing = false;

constexpr CallEntry kCalls[] = {
    // Media world: COM and Media Foundation.
    {"CoInitializeEx", kAnswers},
    {"CoUninitialize", kReturnsNothing},
    {"CoTaskMemFree", kReturnsNothing},
    {"StringFromGUID2", kAnswers},
    {"MFStartup", kAnswers},
    {"MFShutdown", kAnswers},
    {"MFTEnumEx", kAnswers},

    // Direct3D 11 device creation, in whichever world owns the adapter.
    {"D3D11CreateDevice", kAnswers},

    // GPU world: Direct3D 11 and DXGI over Vulkan.
    {"ID3D11Device::QueryInterface", kAnswers},
    {"IDXGIDevice::GetAdapter", kAnswers},
    {"IDXGIAdapter::GetDesc", kAnswers},
    {"ID3D11Device::CreateBuffer", kAnswers},
    {"ID3D11Device::CreateComputeShader", kAnswers},
    {"ID3D11Device::CreateQuery", kAnswers},
    {"ID3D11Device::CreateShaderResourceView", kAnswers},
    {"ID3D11Device::CreateUnorderedAccessView", kAnswers},
    {"ID3D11Device::GetImmediateContext", kReturnsNothing},
    {"ID3D11DeviceContext::Begin", kReturnsNothing},
    {"ID3D11DeviceContext::CSSetConstantBuffers", kReturnsNothing},
    {"ID3D11DeviceContext::CSSetShader", kReturnsNothing},
    {"ID3D11DeviceContext::CSSetShaderResources", kReturnsNothing},
    {"ID3D11DeviceContext::CSSetUnorderedAccessViews", kReturnsNothing},
    {"ID3D11DeviceContext::CopySubresourceRegion", kReturnsNothing},
    {"ID3D11DeviceContext::Dispatch", kReturnsNothing},
    {"ID3D11DeviceContext::End", kReturnsNothing},
    {"ID3D11DeviceContext::GetData", kAnswers},
    {"ID3D11DeviceContext::Map", kAnswers},
    {"ID3D11DeviceContext::Unmap", kReturnsNothing},
    {"ID3D11DeviceContext::UpdateSubresource", kReturnsNothing},

    // Both Direct3D worlds.
    {"ID3D11DeviceContext::Flush", kReturnsNothing},

    // Display world: windows, monitors, display configuration.
    {"IsWindow", kReturnsNothing},
    {"GetParent", kReturnsNothing},
    {"GetWindowThreadProcessId", kReturnsNothing},
    {"GetAncestor", kReturnsNothing},
    {"IsWindowVisible", kReturnsNothing},
    {"IsIconic", kReturnsNothing},
    {"GetWindowRect", kAnswers},
    {"IsRectEmpty", kReturnsNothing},
    {"MonitorFromPoint", kReturnsNothing},
    {"MonitorFromWindow", kReturnsNothing},
    {"GetMonitorInfoW", kAnswers},
    {"SetWindowPos", kAnswers},
    {"GetDpiForWindow", kReturnsNothing},
    {"lstrcmpiW", kReturnsNothing},
    {"GetDisplayConfigBufferSizes", kAnswers},
    {"QueryDisplayConfig", kAnswers},
    {"DisplayConfigGetDeviceInfo", kAnswers},
    {"DisplayConfigGetDeviceInfo source-name", kAnswers},
    {"DisplayConfigGetDeviceInfo advanced-colour", kAnswers},

    // Display world: DXGI and the pane's Direct3D objects.
    {"CreateDXGIFactory1", kAnswers},
    {"IDXGIFactory::EnumAdapters1", kAnswers},
    {"IDXGIFactory::IsCurrent", kAnswers},
    {"IDXGIFactory::CreateSwapChainForHwnd", kAnswers},
    {"IDXGIAdapter::EnumOutputs", kAnswers},
    {"IDXGIOutput::GetDesc", kAnswers},
    {"IDXGIOutput::GetDesc1", kAnswers},
    {"IDXGISwapChain::Present", kAnswers},
    {"IDXGISwapChain::GetBuffer", kAnswers},
    {"IDXGISwapChain::GetContainingOutput", kAnswers},
    {"IDXGISwapChain::GetDesc1", kAnswers},
    {"IDXGISwapChain::CheckColorSpaceSupport", kAnswers},
    {"ID3D11Device::CreateTexture2D", kAnswers},
    {"ID3D11Texture2D::GetDesc", kReturnsNothing},
    {"ID3D11DeviceContext::CopyResource", kReturnsNothing},
    {"ID3D11DeviceContext::ClearState", kReturnsNothing},
};

}  // namespace

const CallEntry* findCall(std::string_view name) {
  const auto found =
      std::find_if(std::begin(kCalls), std::end(kCalls), [&](const CallEntry& c) { return c.name == name; });
  return found == std::end(kCalls) ? nullptr : found;
}

}  // namespace z8::standin::detail
