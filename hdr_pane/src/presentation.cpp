#include "presentation.h"

#include "display_probe.h"
#include "z8/platform/com_ref.h"

namespace z8::pane {
namespace {

constexpr HRESULT kOccluded = DXGI_STATUS_OCCLUDED;
// A back buffer that does not match the frame would make the upload read past the host's pixels.
constexpr HRESULT kUnexpectedBackBuffer = static_cast<HRESULT>(0x8000FFFFu);  // E_UNEXPECTED

DXGI_SWAP_CHAIN_DESC1 chainDescription(UINT width, UINT height) {
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = width;
  desc.Height = height;
  desc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
  desc.Stereo = FALSE;
  desc.SampleDesc.Count = 1;
  desc.SampleDesc.Quality = 0;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
  desc.Flags = 0;
  return desc;
}

bool factoryCurrent(Z8Pane& pane) {
  if (pane.factory != nullptr && pane.factory->IsCurrent()) return true;
  setStatus(pane, Z8_PANE_STATUS_FACTORY);
  return false;
}

bool checkChain(Z8Pane& pane) {
  if (!factoryCurrent(pane)) return false;
  const HMONITOR monitor = checkWindow(pane);
  if (monitor == nullptr) return false;
  if (monitor != pane.chainMonitor) {
    setStatus(pane, Z8_PANE_STATUS_MONITOR_CHANGED);
    return false;
  }
  ComRef<IDXGIOutput> output;
  const HRESULT outputResult = pane.swapChain->GetContainingOutput(output.put());
  if (FAILED(outputResult) || !output) {
    setStatus(pane, Z8_PANE_STATUS_CONTAINING_OUTPUT, outputResult);
    return false;
  }
  if (!checkOutput(pane, output.get(), pane.chainMonitor)) return false;

  UINT support = 0;
  const HRESULT supportResult =
      pane.swapChain->CheckColorSpaceSupport(DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709, &support);
  // The flags are only recorded; they decide nothing.
  pane.probe.linearColorSupport = supportResult == S_OK ? support : 0;

  DXGI_SWAP_CHAIN_DESC1 desc{};
  const HRESULT descResult = pane.swapChain->GetDesc1(&desc);
  const bool asBuilt =
      SUCCEEDED(descResult) && desc.Format == DXGI_FORMAT_R16G16B16A16_FLOAT &&
      (desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL || desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD);
  if (!asBuilt) {
    if (supportResult != S_OK) {
      setStatus(pane, Z8_PANE_STATUS_CHAIN_DESC_AND_SUPPORT, supportResult);
    } else {
      setStatus(pane, Z8_PANE_STATUS_CHAIN_DESC);
    }
    return false;
  }
  return factoryCurrent(pane);
}

std::int32_t creationFailed(Z8Pane& pane, std::uint32_t status, HRESULT hr) {
  release(pane);
  setStatus(pane, status, hr);
  return Z8_PANE_CREATE_FAILED;
}

std::int32_t build(Z8Pane& pane, UINT width, UINT height) {
  release(pane);
  const HMONITOR monitor = checkWindow(pane);
  if (monitor == nullptr) return Z8_PANE_REFUSED;
  probeDisplayConfiguration(pane, monitor);

  ComRef<IDXGIFactory2> factory;
  HRESULT hr = CreateDXGIFactory1(IID_IDXGIFactory2, factory.putVoid());
  if (FAILED(hr) || !factory) return creationFailed(pane, Z8_PANE_STATUS_FACTORY, FAILED(hr) ? hr : E_POINTER);

  ComRef<IDXGIAdapter1> adapter;
  if (!searchOutputs(pane, factory.get(), monitor, adapter)) return Z8_PANE_REFUSED;

  hr = D3D11CreateDevice(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                         D3D11_SDK_VERSION, &pane.device, nullptr, &pane.context);
  if (FAILED(hr) || pane.device == nullptr || pane.context == nullptr) {
    return creationFailed(pane, Z8_PANE_STATUS_CREATE_DEVICE, FAILED(hr) ? hr : E_POINTER);
  }

  const DXGI_SWAP_CHAIN_DESC1 desc = chainDescription(width, height);
  ComRef<IDXGISwapChain1> created;
  hr = factory->CreateSwapChainForHwnd(pane.device, pane.window, &desc, nullptr, nullptr, created.put());
  if (FAILED(hr) || !created) {
    return creationFailed(pane, Z8_PANE_STATUS_CREATE_SWAP_CHAIN, FAILED(hr) ? hr : E_POINTER);
  }
  hr = created->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&pane.swapChain));
  if (FAILED(hr) || pane.swapChain == nullptr) {
    // Local references go before release() gives back the pane's own in the fixed order (swap
    // chain, context, device, factory); left to the end of the scope they would go after them.
    created.reset();
    return creationFailed(pane, Z8_PANE_STATUS_NO_SWAP_CHAIN3, FAILED(hr) ? hr : E_NOINTERFACE);
  }
  created.reset();

  pane.chainWidth = width;
  pane.chainHeight = height;
  pane.chainMonitor = monitor;
  pane.factory = factory.detach();
  // Twice: a chain that passes once by chance must not be kept.
  if (!checkChain(pane) || !checkChain(pane)) {
    release(pane);
    return Z8_PANE_REFUSED;
  }
  return Z8_PANE_DONE;
}

}  // namespace

void release(Z8Pane& pane) {
  if (pane.context != nullptr) {
    pane.context->ClearState();
    pane.context->Flush();
  }
  platform::releaseField(pane.swapChain);
  platform::releaseField(pane.context);
  platform::releaseField(pane.device);
  platform::releaseField(pane.factory);
  pane.chainMonitor = nullptr;
}

std::int32_t presentFrame(Z8Pane& pane, UINT width, UINT height, UINT stride, const void* pixels) {
  const bool keep =
      pane.swapChain != nullptr && checkChain(pane) && width == pane.chainWidth && height == pane.chainHeight;
  if (!keep) {
    // A new size is always a full rebuild, never a resize of the buffers.
    resetProbe(pane.probe);
    const std::int32_t built = build(pane, width, height);
    if (built != Z8_PANE_DONE) return built;
  }

  // Each failure below resets the local textures by hand before creationFailed() releases the
  // pane's objects: the release order has the back buffer and the upload texture go first, not
  // after the device at the end of this scope.
  ComRef<ID3D11Texture2D> backBuffer;
  HRESULT hr = pane.swapChain->GetBuffer(0, IID_ID3D11Texture2D, backBuffer.putVoid());
  if (FAILED(hr) || !backBuffer) {
    backBuffer.reset();
    return creationFailed(pane, Z8_PANE_STATUS_BACK_BUFFER, FAILED(hr) ? hr : E_POINTER);
  }
  D3D11_TEXTURE2D_DESC desc{};
  backBuffer->GetDesc(&desc);
  if (desc.Width != width || desc.Height != height || desc.Format != DXGI_FORMAT_R16G16B16A16_FLOAT) {
    backBuffer.reset();
    return creationFailed(pane, Z8_PANE_STATUS_BACK_BUFFER, kUnexpectedBackBuffer);
  }
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = 0;
  desc.MiscFlags = 0;
  D3D11_SUBRESOURCE_DATA initial{};
  initial.pSysMem = pixels;
  initial.SysMemPitch = stride;
  initial.SysMemSlicePitch = 0;

  ComRef<ID3D11Texture2D> upload;
  hr = pane.device->CreateTexture2D(&desc, &initial, upload.put());
  if (FAILED(hr) || !upload) {
    upload.reset();
    backBuffer.reset();
    return creationFailed(pane, Z8_PANE_STATUS_UPLOAD_TEXTURE, FAILED(hr) ? hr : E_POINTER);
  }
  pane.context->CopyResource(backBuffer.get(), upload.get());
  // Newest first, and before Present, whose failure releases the pane's objects.
  upload.reset();
  backBuffer.reset();

  hr = pane.swapChain->Present(0, 0);
  if (hr != S_OK) {
    release(pane);
    setStatus(pane, hr == kOccluded ? Z8_PANE_STATUS_OCCLUDED : Z8_PANE_STATUS_PRESENT_FAILED, hr);
    return Z8_PANE_REFUSED;
  }
  pane.probe.flags |= Z8_PANE_FLAG_PRESENT_OK;
  if (!checkChain(pane)) {
    release(pane);
    return Z8_PANE_REFUSED;
  }
  setStatus(pane, Z8_PANE_STATUS_PRESENTED);
  return Z8_PANE_DONE;
}

}  // namespace z8::pane
