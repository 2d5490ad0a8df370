// DXGI and Direct3D 11 objects of the display world: a factory that enumerates the adapters as
// they were when it was made, outputs, a device that keeps textures in memory, and flip-model
// swap chains whose back buffer tests can read after every Present.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "device_maker.h"
#include "display_records.h"
#include "z8/standin/d3d11_stubs.h"
#include "z8/standin/dxgi_stubs.h"

namespace z8::standin {
namespace {

using detail::enter;
using detail::records;

constexpr UINT kBytesPerPixel = 8;  // the half-float RGBA formats this world simulates

struct Snapshot {
  std::vector<AdapterState> adapters;
  unsigned generation = 0;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshotNow() { return {display().adapters, display().dxgiGeneration}; }

class Output final : public ComObject<DxgiOutputStub> {
 public:
  explicit Output(OutputState state)
      : ComObject("IDXGIOutput", {IID_IDXGIObject, IID_IDXGIOutput}), state_(std::move(state)) {}

  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) override {
    if (!alive("GetDesc")) return E_FAIL;
    if (const auto injected = enter("IDXGIOutput::GetDesc")) return *injected;
    if (desc == nullptr) return E_INVALIDARG;
    *desc = {};
    desc->AttachedToDesktop = state_.attached ? TRUE : FALSE;
    desc->Rotation = DXGI_MODE_ROTATION_IDENTITY;
    desc->Monitor = state_.monitor;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_OUTPUT_DESC1* desc) override {
    if (!alive("GetDesc1")) return E_FAIL;
    if (const auto injected = enter("IDXGIOutput::GetDesc1")) return *injected;
    if (desc == nullptr) return E_INVALIDARG;
    *desc = {};
    desc->AttachedToDesktop = state_.attached ? TRUE : FALSE;
    desc->Rotation = DXGI_MODE_ROTATION_IDENTITY;
    desc->Monitor = state_.desc1Monitor.value_or(state_.monitor);
    desc->BitsPerColor = state_.bitsPerColour;
    desc->ColorSpace = state_.colourSpace;
    return S_OK;
  }

 protected:
  HRESULT queryOther(REFIID riid, void** object) override {
    if (riid == IID_IDXGIOutput6 && state_.offersOutput6) {
      AddRef();
      *object = static_cast<IDXGIOutput6*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }

 private:
  OutputState state_;
};

class Adapter final : public ComObject<DxgiAdapterStub>, public detail::DeviceMaker {
 public:
  Adapter(std::size_t index, AdapterState state)
      : ComObject("IDXGIAdapter", {IID_IDXGIObject, IID_IDXGIAdapter, IID_IDXGIAdapter1}),
        index_(index),
        state_(std::move(state)) {}

  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) override {
    if (output != nullptr) *output = nullptr;
    if (!alive("EnumOutputs")) return E_FAIL;
    if (const auto injected = enter("IDXGIAdapter::EnumOutputs")) return *injected;
    if (output == nullptr) return E_INVALIDARG;
    if (index >= state_.outputs.size()) return DXGI_ERROR_NOT_FOUND;
    *output = makeObject<Output>(state_.outputs[index]);
    return S_OK;
  }

  std::size_t index() const { return index_; }

  HRESULT createDevice(const detail::DeviceRequest& request) override;

 private:
  std::size_t index_;
  AdapterState state_;
};

class Texture final : public ComObject<D3D11Texture2DStub> {
 public:
  explicit Texture(const D3D11_TEXTURE2D_DESC& desc)
      : ComObject("ID3D11Texture2D", {IID_ID3D11Texture2D}),
        desc_(desc),
        bytes_(std::size_t(desc.Width) * kBytesPerPixel * desc.Height) {}

  void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) override {
    if (!alive("GetDesc")) return;
    enter("ID3D11Texture2D::GetDesc");
    if (desc != nullptr) *desc = desc_;
  }

  const D3D11_TEXTURE2D_DESC& desc() const { return desc_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  D3D11_TEXTURE2D_DESC desc_;
  std::vector<std::uint8_t> bytes_;  // rows of Width * 8 bytes
};

class Context final : public ComObject<D3D11DeviceContextStub> {
 public:
  Context() : ComObject("ID3D11DeviceContext", {}) {}

  void STDMETHODCALLTYPE CopyResource(ID3D11Resource* destination, ID3D11Resource* source) override {
    if (!alive("CopyResource")) return;
    enter("ID3D11DeviceContext::CopyResource");
    auto* to = dynamic_cast<Texture*>(destination);
    auto* from = dynamic_cast<Texture*>(source);
    if (to == nullptr || from == nullptr || !to->live() || !from->live()) {
      noteMisuse("ID3D11DeviceContext::CopyResource of a resource this world did not make");
      return;
    }
    const auto& a = to->desc();
    const auto& b = from->desc();
    if (a.Width != b.Width || a.Height != b.Height || a.Format != b.Format) {
      noteMisuse("ID3D11DeviceContext::CopyResource between textures of different shapes");
      return;
    }
    to->bytes() = from->bytes();
  }

  void STDMETHODCALLTYPE Flush() override {
    if (alive("Flush")) enter("ID3D11DeviceContext::Flush");
  }
  void STDMETHODCALLTYPE ClearState() override {
    if (alive("ClearState")) enter("ID3D11DeviceContext::ClearState");
  }
};

class Device final : public ComObject<D3D11DeviceStub> {
 public:
  explicit Device(std::size_t adapterIndex)
      : ComObject("ID3D11Device", {IID_ID3D11Device}), adapterIndex_(adapterIndex) {}

  HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                            ID3D11Texture2D** texture) override {
    if (texture != nullptr) *texture = nullptr;
    if (!alive("CreateTexture2D")) return E_FAIL;
    TextureCreation record;
    if (desc != nullptr) record.desc = *desc;
    if (initialData != nullptr) {
      record.initialData = true;
      record.sysMemPitch = initialData->SysMemPitch;
      record.sysMemSlicePitch = initialData->SysMemSlicePitch;
    }
    if (auto* kept = records()) kept->textures.push_back(record);
    if (const auto injected = enter("ID3D11Device::CreateTexture2D")) return *injected;
    if (desc == nullptr || texture == nullptr) return E_INVALIDARG;
    if (desc->Width == 0 || desc->Height == 0 || desc->Width > 16384 || desc->Height > 16384 ||
        desc->Format != DXGI_FORMAT_R16G16B16A16_FLOAT || desc->MipLevels != 1 || desc->ArraySize != 1 ||
        desc->SampleDesc.Count != 1) {
      return E_INVALIDARG;
    }
    const std::size_t rowBytes = std::size_t(desc->Width) * kBytesPerPixel;
    if (initialData != nullptr && (initialData->pSysMem == nullptr || initialData->SysMemPitch < rowBytes)) {
      return E_INVALIDARG;
    }
    auto* made = makeObject<Texture>(*desc);
    if (initialData != nullptr) {
      const auto* rows = static_cast<const std::uint8_t*>(initialData->pSysMem);
      for (UINT y = 0; y < desc->Height; ++y) {
        std::memcpy(made->bytes().data() + y * rowBytes, rows + std::size_t(y) * initialData->SysMemPitch, rowBytes);
      }
    }
    *texture = made;
    return S_OK;
  }

  std::size_t adapterIndex() const { return adapterIndex_; }

 private:
  std::size_t adapterIndex_;
};

// The output now showing the window: on the device's adapter first, then on any other.
std::optional<OutputState> outputShowing(HWND window, std::size_t adapterFirst) {
  const auto& world = display();
  if (world.swapChains.containingOutput) {
    const auto [a, o] = *world.swapChains.containingOutput;
    if (a < world.adapters.size() && o < world.adapters[a].outputs.size()) { return world.adapters[a].outputs[o]; }
    return std::nullopt;
  }
  const auto* w = detail::findWindow(window);
  if (w == nullptr) return std::nullopt;
  const HMONITOR monitor = detail::monitorOfWindow(*w, MONITOR_DEFAULTTONEAREST);
  std::vector<std::size_t> order{adapterFirst};
  for (std::size_t a = 0; a < world.adapters.size(); ++a) {
    if (a != adapterFirst) order.push_back(a);
  }
  for (const std::size_t a : order) {
    if (a >= world.adapters.size()) continue;
    for (const auto& output : world.adapters[a].outputs) {
      if (output.monitor == monitor) return output;
    }
  }
  return std::nullopt;
}

class SwapChain final : public ComObject<DxgiSwapChainStub> {
 public:
  SwapChain(const DXGI_SWAP_CHAIN_DESC1& desc, HWND window, std::size_t adapterIndex, Texture* backBuffer)
      : ComObject("IDXGISwapChain", {IID_IDXGIObject, IID_IDXGISwapChain, IID_IDXGISwapChain1}),
        desc_(desc),
        window_(window),
        adapterIndex_(adapterIndex),
        offers3_(display().swapChains.offersSwapChain3),
        backBuffer_(backBuffer) {}

  HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override {
    if (!alive("Present")) return E_FAIL;
    PresentedFrame frame{syncInterval, flags, S_OK, desc_.Width, desc_.Height, {}};
    if (const auto injected = enter("IDXGISwapChain::Present")) frame.result = *injected;
    if (frame.result == S_OK && recording()) frame.backBuffer = backBuffer_->bytes();
    const HRESULT result = frame.result;
    if (auto* kept = records()) kept->presents.push_back(std::move(frame));
    return result;
  }

  HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** surface) override {
    if (surface != nullptr) *surface = nullptr;
    if (!alive("GetBuffer")) return E_FAIL;
    if (const auto injected = enter("IDXGISwapChain::GetBuffer")) return *injected;
    if (surface == nullptr) return E_INVALIDARG;
    // A flip-sequential chain hands out only its current back buffer, index 0.
    if (buffer != 0) return DXGI_ERROR_INVALID_CALL;
    return backBuffer_->QueryInterface(riid, surface);
  }

  HRESULT STDMETHODCALLTYPE GetContainingOutput(IDXGIOutput** output) override {
    if (output != nullptr) *output = nullptr;
    if (!alive("GetContainingOutput")) return E_FAIL;
    if (const auto injected = enter("IDXGISwapChain::GetContainingOutput")) return *injected;
    if (output == nullptr) return E_INVALIDARG;
    const auto showing = outputShowing(window_, adapterIndex_);
    if (!showing) return DXGI_ERROR_NOT_FOUND;
    *output = makeObject<Output>(*showing);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override {
    if (!alive("GetDesc1")) return E_FAIL;
    if (const auto injected = enter("IDXGISwapChain::GetDesc1")) return *injected;
    if (desc == nullptr) return E_INVALIDARG;
    *desc = desc_;
    const auto& behaviour = display().swapChains;
    if (behaviour.reportedFormat) desc->Format = *behaviour.reportedFormat;
    if (behaviour.reportedSwapEffect) desc->SwapEffect = *behaviour.reportedSwapEffect;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CheckColorSpaceSupport(DXGI_COLOR_SPACE_TYPE colourSpace, UINT* support) override {
    if (support != nullptr) *support = 0;
    if (!alive("CheckColorSpaceSupport")) return E_FAIL;
    if (const auto injected = enter("IDXGISwapChain::CheckColorSpaceSupport")) return *injected;
    if (support == nullptr) return E_INVALIDARG;
    if (colourSpace == DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709) {
      *support = display().swapChains.linearSupport;
    } else if (colourSpace == DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709 ||
               colourSpace == DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020) {
      *support = DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT;
    }
    return S_OK;
  }

 protected:
  HRESULT queryOther(REFIID riid, void** object) override {
    if (riid == IID_IDXGISwapChain3 && offers3_) {
      AddRef();
      *object = static_cast<IDXGISwapChain3*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  void lastReleased() override { backBuffer_->Release(); }

 private:
  DXGI_SWAP_CHAIN_DESC1 desc_;
  HWND window_;
  std::size_t adapterIndex_;
  bool offers3_;
  Texture* backBuffer_;  // the chain's own reference
};

class Factory final : public ComObject<DxgiFactoryStub> {
 public:
  Factory()
      : ComObject("IDXGIFactory", {IID_IDXGIObject, IID_IDXGIFactory, IID_IDXGIFactory1, IID_IDXGIFactory2}),
        snapshot_(snapshotNow()) {}

  HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override {
    if (adapter != nullptr) *adapter = nullptr;
    if (!alive("EnumAdapters1")) return E_FAIL;
    if (const auto injected = enter("IDXGIFactory::EnumAdapters1")) return *injected;
    if (adapter == nullptr) return E_INVALIDARG;
    if (index >= snapshot_.adapters.size()) return DXGI_ERROR_NOT_FOUND;
    *adapter = makeObject<Adapter>(index, snapshot_.adapters[index]);
    return S_OK;
  }

  BOOL STDMETHODCALLTYPE IsCurrent() override {
    if (!alive("IsCurrent")) return FALSE;
    if (const auto injected = enter("IDXGIFactory::IsCurrent")) return *injected;
    return snapshot_ == snapshotNow() ? TRUE : FALSE;
  }

  HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                   const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen,
                                                   IDXGIOutput* restrictToOutput,
                                                   IDXGISwapChain1** swapChain) override {
    if (swapChain != nullptr) *swapChain = nullptr;
    if (!alive("CreateSwapChainForHwnd")) return E_FAIL;
    auto* ours = dynamic_cast<Device*>(device);
    SwapChainCreation record;
    record.deviceIsOurs = ours != nullptr && ours->live();
    record.window = window;
    if (desc != nullptr) record.desc = *desc;
    record.fullscreenDescNull = fullscreen == nullptr;
    record.restrictToOutputNull = restrictToOutput == nullptr;
    if (auto* kept = records()) kept->swapChains.push_back(record);
    if (const auto injected = enter("IDXGIFactory::CreateSwapChainForHwnd")) return *injected;
    if (!record.deviceIsOurs || desc == nullptr || swapChain == nullptr) return E_INVALIDARG;
    if (detail::findWindow(window) == nullptr) return E_INVALIDARG;
    const bool flip =
        desc->SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL || desc->SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
    if (desc->Width == 0 || desc->Height == 0 || desc->Format != DXGI_FORMAT_R16G16B16A16_FLOAT ||
        (flip && (desc->BufferCount < 2 || desc->SampleDesc.Count != 1))) {
      return DXGI_ERROR_INVALID_CALL;
    }
    D3D11_TEXTURE2D_DESC buffer{desc->Width,
                                desc->Height,
                                1,
                                1,
                                desc->Format,
                                desc->SampleDesc,
                                D3D11_USAGE_DEFAULT,
                                D3D11_BIND_RENDER_TARGET,
                                0,
                                0};
    auto* backBuffer = makeObject<Texture>(buffer);
    *swapChain = makeObject<SwapChain>(*desc, window, ours->adapterIndex(), backBuffer);
    return S_OK;
  }

 private:
  Snapshot snapshot_;
};

}  // namespace
}  // namespace z8::standin

namespace standin = z8::standin;

HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** factory) {
  if (factory != nullptr) *factory = nullptr;
  if (const auto injected = standin::detail::enter("CreateDXGIFactory1")) return *injected;
  if (factory == nullptr) return E_INVALIDARG;
  if (!(riid == IID_IUnknown || riid == IID_IDXGIFactory || riid == IID_IDXGIFactory1 || riid == IID_IDXGIFactory2)) {
    return E_NOINTERFACE;
  }
  *factory = static_cast<IDXGIFactory2*>(standin::makeObject<standin::Factory>());
  return S_OK;
}

namespace z8::standin {

HRESULT Adapter::createDevice(const detail::DeviceRequest& request) {
  DeviceCreation record;
  if (live()) record.adapterIndex = index_;
  record.driverType = request.driverType;
  record.softwareNull = request.software == nullptr;
  record.flags = request.flags;
  record.featureLevelsNull = request.featureLevels == nullptr;
  record.featureLevelCount = request.featureLevelCount;
  record.sdkVersion = request.sdkVersion;
  record.featureLevelAsked = request.featureLevel != nullptr;
  if (auto* kept = records()) kept->devices.push_back(record);
  if (const auto injected = enter("D3D11CreateDevice")) return *injected;
  // With an adapter the driver type must be unknown.
  if (!record.adapterIndex || request.driverType != D3D_DRIVER_TYPE_UNKNOWN ||
      request.sdkVersion != D3D11_SDK_VERSION) {
    return E_INVALIDARG;
  }
  if (request.featureLevel != nullptr) *request.featureLevel = D3D_FEATURE_LEVEL_11_1;
  if (request.device != nullptr) *request.device = makeObject<Device>(index_);
  if (request.immediateContext != nullptr) *request.immediateContext = makeObject<Context>();
  return S_OK;
}

}  // namespace z8::standin
