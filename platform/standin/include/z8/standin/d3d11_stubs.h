// E_NOTIMPL defaults of every Direct3D 11 method the stand-in declares: a world's object derives
// from ComObject<...Stub> and overrides only what it simulates. Add a default here with each new
// method in d3d11.h.
#pragma once

#include "z8/standin/com_object.h"
#include "z8/standin/d3d11.h"

namespace z8::standin {

// Gives the Direct3D interfaces default bodies that report a call as misuse through notSimulated,
// so a world's object need override only what it simulates. The templates take the interface as a
// parameter and derive from it, which lets one body of GetDevice serve buffers, textures, views,
// shaders, queries and the context without multiple inheritance. Methods that return an HRESULT
// pass on E_NOTIMPL; in the others the report is the main sign of the call. The IUnknown methods
// stay abstract here, and ComObject supplies them on top.
template <class Interface>
struct D3D11ChildStub : Interface {
  void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override {
    // Cleared before the report, so a caller that goes on finds null and not a stale pointer; a
    // null argument is tolerated.
    if (device != nullptr) *device = nullptr;
    notSimulated("ID3D11DeviceChild::GetDevice");
  }
};

struct D3D11BufferStub : D3D11ChildStub<ID3D11Buffer> {
  // The descriptor is left as the caller had it, and with no return value the caller cannot tell,
  // so a world whose code reads descriptors must override this.
  void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC*) override { notSimulated("ID3D11Buffer::GetDesc"); }
};

struct D3D11Texture2DStub : D3D11ChildStub<ID3D11Texture2D> {
  void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC*) override { notSimulated("ID3D11Texture2D::GetDesc"); }
};

// A second layer over D3D11ChildStub: both kinds of view get GetDevice from there and GetResource
// from here.
template <class Interface>
struct D3D11ViewStub : D3D11ChildStub<Interface> {
  void STDMETHODCALLTYPE GetResource(ID3D11Resource** resource) override {
    if (resource != nullptr) *resource = nullptr;
    // The report names the base interface, so it reads the same for a shader resource view and an
    // unordered access view.
    notSimulated("ID3D11View::GetResource");
  }
};

using D3D11ShaderResourceViewStub = D3D11ViewStub<ID3D11ShaderResourceView>;
using D3D11UnorderedAccessViewStub = D3D11ViewStub<ID3D11UnorderedAccessView>;
using D3D11ComputeShaderStub = D3D11ChildStub<ID3D11ComputeShader>;

// Fills two levels of the interface chain, ID3D11Asynchronous and ID3D11Query, and the names in
// the reports follow the level that declares the method.
struct D3D11QueryStub : D3D11ChildStub<ID3D11Query> {
  UINT STDMETHODCALLTYPE GetDataSize() override {
    notSimulated("ID3D11Asynchronous::GetDataSize");
    // A UINT cannot carry E_NOTIMPL, so the size is given as 0.
    return 0;
  }
  void STDMETHODCALLTYPE GetDesc(D3D11_QUERY_DESC*) override { notSimulated("ID3D11Query::GetDesc"); }
};

// The context is itself a device child, so it starts from D3D11ChildStub. Binding, dispatch and
// copy calls return nothing, as on Windows: without the report, a test would pass over work that
// was never simulated.
struct D3D11DeviceContextStub : D3D11ChildStub<ID3D11DeviceContext> {
  void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource*, UINT, const D3D11_BOX*, const void*, UINT, UINT) override {
    notSimulated("ID3D11DeviceContext::UpdateSubresource");
  }
  void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader*, ID3D11ClassInstance* const*, UINT) override {
    notSimulated("ID3D11DeviceContext::CSSetShader");
  }
  void STDMETHODCALLTYPE CSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*) override {
    notSimulated("ID3D11DeviceContext::CSSetShaderResources");
  }
  void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT, UINT, ID3D11UnorderedAccessView* const*,
                                                   const UINT*) override {
    notSimulated("ID3D11DeviceContext::CSSetUnorderedAccessViews");
  }
  void STDMETHODCALLTYPE CSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*) override {
    notSimulated("ID3D11DeviceContext::CSSetConstantBuffers");
  }
  void STDMETHODCALLTYPE Begin(ID3D11Asynchronous*) override { notSimulated("ID3D11DeviceContext::Begin"); }
  void STDMETHODCALLTYPE End(ID3D11Asynchronous*) override { notSimulated("ID3D11DeviceContext::End"); }
  void STDMETHODCALLTYPE Dispatch(UINT, UINT, UINT) override { notSimulated("ID3D11DeviceContext::Dispatch"); }
  void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource*, UINT, UINT, UINT, UINT, ID3D11Resource*, UINT,
                                               const D3D11_BOX*) override {
    notSimulated("ID3D11DeviceContext::CopySubresourceRegion");
  }
  void STDMETHODCALLTYPE CopyResource(ID3D11Resource*, ID3D11Resource*) override {
    notSimulated("ID3D11DeviceContext::CopyResource");
  }
  void STDMETHODCALLTYPE Flush() override { notSimulated("ID3D11DeviceContext::Flush"); }
  void STDMETHODCALLTYPE ClearState() override { notSimulated("ID3D11DeviceContext::ClearState"); }
  // The mapped record is not written, so the caller must check the result before it uses pData.
  HRESULT STDMETHODCALLTYPE Map(ID3D11Resource*, UINT, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE*) override {
    return notSimulated("ID3D11DeviceContext::Map");
  }
  void STDMETHODCALLTYPE Unmap(ID3D11Resource*, UINT) override { notSimulated("ID3D11DeviceContext::Unmap"); }
  // E_NOTIMPL is negative and differs from S_FALSE, so a loop that polls only while it gets
  // S_FALSE ends here instead of spinning.
  HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous*, void*, UINT, UINT) override {
    return notSimulated("ID3D11DeviceContext::GetData");
  }
};

// Derives from the interface directly, since a device is not a device child and has no GetDevice.
struct D3D11DeviceStub : ID3D11Device {
  HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC*, const D3D11_SUBRESOURCE_DATA*,
                                         ID3D11Buffer** buffer) override {
    // As in the other create methods below, the out pointer is null after the failure, so cleanup
    // with releaseField has nothing to release.
    if (buffer != nullptr) *buffer = nullptr;
    return notSimulated("ID3D11Device::CreateBuffer");
  }
  HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC*, const D3D11_SUBRESOURCE_DATA*,
                                            ID3D11Texture2D** texture) override {
    if (texture != nullptr) *texture = nullptr;
    return notSimulated("ID3D11Device::CreateTexture2D");
  }
  HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource*, const D3D11_SHADER_RESOURCE_VIEW_DESC*,
                                                     ID3D11ShaderResourceView** view) override {
    if (view != nullptr) *view = nullptr;
    return notSimulated("ID3D11Device::CreateShaderResourceView");
  }
  HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource*, const D3D11_UNORDERED_ACCESS_VIEW_DESC*,
                                                      ID3D11UnorderedAccessView** view) override {
    if (view != nullptr) *view = nullptr;
    return notSimulated("ID3D11Device::CreateUnorderedAccessView");
  }
  HRESULT STDMETHODCALLTYPE CreateComputeShader(const void*, SIZE_T, ID3D11ClassLinkage*,
                                                ID3D11ComputeShader** shader) override {
    if (shader != nullptr) *shader = nullptr;
    return notSimulated("ID3D11Device::CreateComputeShader");
  }
  HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC*, ID3D11Query** query) override {
    if (query != nullptr) *query = nullptr;
    return notSimulated("ID3D11Device::CreateQuery");
  }
  void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) override {
    // There is no result to check, so the null pointer is all the caller itself can see of the
    // failure.
    if (context != nullptr) *context = nullptr;
    notSimulated("ID3D11Device::GetImmediateContext");
  }
};

}  // namespace z8::standin
