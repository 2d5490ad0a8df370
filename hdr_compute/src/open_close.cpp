// Opening a handle: device, adapter description, shaders and the six resources at their largest
// size, in that order; any failure releases what was made, newest first.
#include "context.h"

#include <new>

namespace z8::compute {
namespace {

// The adapter's description, through temporary DXGI references released on every path.
HRESULT describeAdapter(ID3D11Device* device, DXGI_ADAPTER_DESC& desc) {
  IDXGIDevice* dxgiDevice = nullptr;
  HRESULT hr = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
  if (FAILED(hr)) return hr;
  IDXGIAdapter* adapter = nullptr;
  hr = dxgiDevice->GetAdapter(&adapter);
  if (SUCCEEDED(hr)) {
    hr = adapter->GetDesc(&desc);
    adapter->Release();
  }
  dxgiDevice->Release();
  return hr;
}

D3D11_BUFFER_DESC bufferDesc(UINT width, D3D11_USAGE usage, UINT bind, UINT cpu, UINT misc, UINT stride) {
  D3D11_BUFFER_DESC desc{};
  desc.ByteWidth = width;
  desc.Usage = usage;
  desc.BindFlags = bind;
  desc.CPUAccessFlags = cpu;
  desc.MiscFlags = misc;
  desc.StructureByteStride = stride;
  return desc;
}

// Stores each object in its field as soon as it exists, so after a failure releaseAll finds
// exactly what was made.
HRESULT createResources(z8_hdr_context& c) {
  // Room for the largest accepted count: 262144 pixels × 12 bytes = 3145728. Smaller dispatches
  // use the front of the buffer, so nothing is reallocated between calls.
  const auto source = bufferDesc(kMaxPixels * kSourceStride, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0,
                                 D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, kSourceStride);
  HRESULT hr = c.device->CreateBuffer(&source, nullptr, &c.source_buffer);
  if (FAILED(hr)) return hr;

  D3D11_SHADER_RESOURCE_VIEW_DESC sourceView{};
  // Direct3D requires the unknown format for a view of a structured buffer; the element size comes
  // from the buffer's stride.
  sourceView.Format = DXGI_FORMAT_UNKNOWN;
  sourceView.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
  sourceView.Buffer.FirstElement = 0;
  sourceView.Buffer.NumElements = kMaxPixels;
  hr = c.device->CreateShaderResourceView(c.source_buffer, &sourceView, &c.source_view);
  if (FAILED(hr)) return hr;

  const auto result = bufferDesc(kMaxPixels * kResultStride, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                                 D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, kResultStride);
  hr = c.device->CreateBuffer(&result, nullptr, &c.result_buffer);
  if (FAILED(hr)) return hr;

  D3D11_UNORDERED_ACCESS_VIEW_DESC resultView{};
  resultView.Format = DXGI_FORMAT_UNKNOWN;
  resultView.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
  resultView.Buffer.FirstElement = 0;
  resultView.Buffer.NumElements = kMaxPixels;
  resultView.Buffer.Flags = 0;
  hr = c.device->CreateUnorderedAccessView(c.result_buffer, &resultView, &c.result_view);
  if (FAILED(hr)) return hr;

  // The shader cannot write to a staging buffer and the CPU cannot map the result buffer, so
  // results travel through this copy. Staging usage allows no bind flags.
  const auto readback = bufferDesc(kMaxPixels * kResultStride, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0);
  hr = c.device->CreateBuffer(&readback, nullptr, &c.readback_buffer);
  if (FAILED(hr)) return hr;

  // A constant buffer's size must be a multiple of 16, which is why Parameters carries three
  // padding floats: 8 × 4 = 32 bytes.
  const auto parameters = bufferDesc(sizeof(Parameters), D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0);
  return c.device->CreateBuffer(&parameters, nullptr, &c.parameter_buffer);
}

// Fills info as it goes, so a later failure leaves the parts already written: level is 1 if the
// BT.709 shader fails and 2 if a buffer fails after both shaders were made.
bool openSteps(z8_hdr_context& c, z8_hdr_device_info& info) {
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
  // A null adapter with the hardware driver type takes the default adapter. Level 11_0 is the sole
  // level asked for, so a device without it makes the open fail.
  if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1, D3D11_SDK_VERSION, &c.device,
                               nullptr, &c.immediate_context))) {
    return false;
  }
  DXGI_ADAPTER_DESC desc{};
  if (FAILED(describeAdapter(c.device, desc))) return false;
  info.level = 1;
  info.vendor_id = desc.VendorId;
  info.device_id = desc.DeviceId;
  info.adapter_luid_low = desc.AdapterLuid.LowPart;
  info.adapter_luid_high = desc.AdapterLuid.HighPart;

  if (FAILED(createShader(c.device, Shader::bt709, &c.shader_bt709))) return false;
  // The Display-P3 shader is optional: without it only its entry point refuses.
  if (SUCCEEDED(createShader(c.device, Shader::p3, &c.shader_p3))) {
    info.level = 2;
  } else {
    // dispatch recognises the missing shader by this null, and releaseAll also visits the field.
    c.shader_p3 = nullptr;
  }
  return SUCCEEDED(createResources(c));
}

}  // namespace

// Also called by dispatch to drop unreadable queries; armQueries then depends on finding null
// fields to create new ones.
void releaseQueries(z8_hdr_context& c) {
  releaseField(c.query_disjoint);
  releaseField(c.query_end);
  releaseField(c.query_begin);
}

// Reverse order of the fields, with views before their buffers and the device last. It also serves
// half-opened contexts, where later fields are still null.
void releaseAll(z8_hdr_context& c) {
  releaseQueries(c);
  releaseField(c.result_view);
  releaseField(c.source_view);
  releaseField(c.parameter_buffer);
  releaseField(c.readback_buffer);
  releaseField(c.result_buffer);
  releaseField(c.source_buffer);
  releaseField(c.shader_p3);
  releaseField(c.shader_bt709);
  releaseField(c.immediate_context);
  releaseField(c.device);
}

}  // namespace z8::compute

extern "C" Z8_HDR_EXPORT z8_hdr_context* z8_hdr_open(z8_hdr_device_info* info) {
  if (info == nullptr) return nullptr;
  // The non-throwing form turns lack of memory into a null handle instead of an exception crossing
  // the C interface.
  auto* context = new (std::nothrow) z8_hdr_context{};
  if (context == nullptr) return nullptr;
  if (!z8::compute::openSteps(*context, *info)) {
    z8::compute::releaseAll(*context);
    delete context;
    return nullptr;
  }
  return context;
}

// Accepts null. Otherwise the handle is gone afterwards, so no dispatch on it may still be
// running.
extern "C" Z8_HDR_EXPORT void z8_hdr_close(z8_hdr_context* handle) {
  if (handle == nullptr) return;
  z8::compute::releaseAll(*handle);
  delete handle;
}
