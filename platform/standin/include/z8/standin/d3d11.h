// Direct3D 11 as the Linux stand-in declares it: only what our Windows code calls, under its
// names. Shared by every library that uses Direct3D; add what a new caller needs here (and its
// E_NOTIMPL default in d3d11_stubs.h), never a second copy elsewhere.
#pragma once

#include "z8/standin/dxgi.h"

// Declares the constants, descriptors and abstract interfaces through which code sets up and runs
// compute work; the bodies come from the world that is linked in. D3D11CreateDevice hands out a
// device and its immediate context. The device creates buffers, textures, shaders and queries, and
// makes views from resources; the context binds them, dispatches, copies results and maps them for
// the CPU. Interfaces derive from IUnknown by single inheritance, so a buffer or texture pointer
// converts to the resource pointer that the copy and map calls take.
enum D3D_DRIVER_TYPE : UINT {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL : UINT {
  D3D_FEATURE_LEVEL_10_0 = 0xA000,
  D3D_FEATURE_LEVEL_10_1 = 0xA100,
  D3D_FEATURE_LEVEL_11_0 = 0xB000,
  D3D_FEATURE_LEVEL_11_1 = 0xB100,
};

inline constexpr UINT D3D11_SDK_VERSION = 7;
inline constexpr UINT D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;

// The usage limits who may touch the memory: IMMUTABLE needs its data at creation, DYNAMIC lets
// the CPU write through Map, and STAGING can be copied and mapped but not bound to the pipeline.
enum D3D11_USAGE : UINT {
  D3D11_USAGE_DEFAULT = 0,
  D3D11_USAGE_IMMUTABLE = 1,
  D3D11_USAGE_DYNAMIC = 2,
  D3D11_USAGE_STAGING = 3,
};

// Single bits, to be joined with OR: a buffer that is both read and written by shaders has 0x8 |
// 0x80 = 0x88. The result is an integer, which is why the descriptors hold it as UINT.
enum D3D11_BIND_FLAG : UINT {
  D3D11_BIND_CONSTANT_BUFFER = 0x4,
  D3D11_BIND_SHADER_RESOURCE = 0x8,
  D3D11_BIND_RENDER_TARGET = 0x20,
  D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

enum D3D11_CPU_ACCESS_FLAG : UINT {
  D3D11_CPU_ACCESS_WRITE = 0x10000,
  D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_RESOURCE_MISC_FLAG : UINT {
  D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};

struct D3D11_BUFFER_DESC {
  UINT ByteWidth;
  D3D11_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
  // Used with D3D11_RESOURCE_MISC_BUFFER_STRUCTURED: the size of one element in bytes. 256
  // elements of 16 bytes need a ByteWidth of 4,096.
  UINT StructureByteStride;
};

struct D3D11_TEXTURE2D_DESC {
  UINT Width;
  UINT Height;
  UINT MipLevels;
  UINT ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  D3D11_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
};

// The pitches matter for textures; for a buffer only pSysMem is used.
struct D3D11_SUBRESOURCE_DATA {
  const void* pSysMem;
  UINT SysMemPitch;
  UINT SysMemSlicePitch;
};

enum D3D11_SRV_DIMENSION : UINT { D3D11_SRV_DIMENSION_BUFFER = 1 };
enum D3D11_UAV_DIMENSION : UINT { D3D11_UAV_DIMENSION_BUFFER = 1 };

// Each union gives one UINT two names, so setting FirstElement also sets ElementOffset. For a
// buffer view the numbers count elements, not bytes: first 10 and count 5 cover elements 10 to 14.
struct D3D11_BUFFER_SRV {
  union {
    UINT FirstElement;
    UINT ElementOffset;
  };
  union {
    UINT NumElements;
    UINT ElementWidth;
  };
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_SRV_DIMENSION ViewDimension;
  // The anonymous union has one member here but keeps the Windows spelling, desc.Buffer, for
  // callers.
  union {
    D3D11_BUFFER_SRV Buffer;
  };
};

struct D3D11_BUFFER_UAV {
  UINT FirstElement;
  UINT NumElements;
  UINT Flags;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D11_UAV_DIMENSION ViewDimension;
  union {
    D3D11_BUFFER_UAV Buffer;
  };
};

// The right, bottom and back edges are exclusive. For a buffer, left and right are byte offsets:
// 16 and 48 select 32 bytes, with top and front 0 and bottom and back 1.
struct D3D11_BOX {
  UINT left;
  UINT top;
  UINT front;
  UINT right;
  UINT bottom;
  UINT back;
};

enum D3D11_MAP : UINT {
  D3D11_MAP_READ = 1,
  D3D11_MAP_WRITE = 2,
  D3D11_MAP_READ_WRITE = 3,
  D3D11_MAP_WRITE_DISCARD = 4,
  D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

// With this flag Map returns an error at once, instead of blocking, while the GPU still uses the
// resource.
inline constexpr UINT D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000;

// Row y of a texture starts at pData + y * RowPitch. RowPitch may exceed the bytes of a row, so
// copy row by row; pData is valid only until Unmap.
struct D3D11_MAPPED_SUBRESOURCE {
  void* pData;
  UINT RowPitch;
  UINT DepthPitch;
};

enum D3D11_QUERY : UINT {
  D3D11_QUERY_EVENT = 0,
  D3D11_QUERY_OCCLUSION = 1,
  D3D11_QUERY_TIMESTAMP = 2,
  D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
};

struct D3D11_QUERY_DESC {
  D3D11_QUERY Query;
  UINT MiscFlags;
};

// Two timestamps give seconds as their difference divided by Frequency: 50,000 ticks at 25,000,000
// per second are 2 ms. When Disjoint is not 0, the timestamps taken in that span must be thrown
// away.
struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT {
  UINT64 Frequency;
  BOOL Disjoint;
};
// 8 + 4 bytes and 4 of padding; GetData is told the size of the caller's record, so the layout
// matters.
static_assert(sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT) == 16);

inline constexpr UINT D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1;

// ComObject::QueryInterface compares identifiers by value, all 16 bytes.
inline constexpr IID IID_ID3D11Device{0xDB6F6DDB, 0xAC77, 0x4E88, {0x82, 0x53, 0x81, 0x9D, 0xF9, 0xBB, 0xF1, 0x40}};
inline constexpr IID IID_ID3D11Texture2D{0x6F15AAF2, 0xD208, 0x4E89, {0x9A, 0xB4, 0x48, 0x95, 0x35, 0xD3, 0x4F, 0x9C}};

struct ID3D11Device;
struct ID3D11ClassLinkage;
struct ID3D11ClassInstance;

struct ID3D11DeviceChild : IUnknown {
  // Hands out a counted reference, which the caller must release.
  virtual void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) = 0;
};

struct ID3D11Resource : ID3D11DeviceChild {};

struct ID3D11Buffer : ID3D11Resource {
  virtual void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};

struct ID3D11Texture2D : ID3D11Resource {
  virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D11View : ID3D11DeviceChild {
  virtual void STDMETHODCALLTYPE GetResource(ID3D11Resource** resource) = 0;
};

// These add no methods, but as distinct types they stop a view or shader from being passed to the
// wrong bind call.
struct ID3D11ShaderResourceView : ID3D11View {};
struct ID3D11UnorderedAccessView : ID3D11View {};
struct ID3D11ComputeShader : ID3D11DeviceChild {};
struct ID3D11ClassLinkage : ID3D11DeviceChild {};
struct ID3D11ClassInstance : ID3D11DeviceChild {};

struct ID3D11Asynchronous : ID3D11DeviceChild {
  virtual UINT STDMETHODCALLTYPE GetDataSize() = 0;
};

struct ID3D11Query : ID3D11Asynchronous {
  virtual void STDMETHODCALLTYPE GetDesc(D3D11_QUERY_DESC* desc) = 0;
};

struct ID3D11DeviceContext : ID3D11DeviceChild {
  virtual void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box,
                                                   const void* data, UINT rowPitch, UINT depthPitch) = 0;
  virtual void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances,
                                             UINT instanceCount) = 0;
  virtual void STDMETHODCALLTYPE CSSetShaderResources(UINT startSlot, UINT count,
                                                      ID3D11ShaderResourceView* const* views) = 0;
  // A resource cannot be bound for reading and for unordered access at once, so unbind it on one
  // side with a null view before binding it on the other.
  virtual void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT startSlot, UINT count,
                                                           ID3D11UnorderedAccessView* const* views,
                                                           const UINT* initialCounts) = 0;
  virtual void STDMETHODCALLTYPE CSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) = 0;
  // Timestamp and event queries take only End; a disjoint query needs Begin and End around the
  // timestamps it judges.
  virtual void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* async) = 0;
  virtual void STDMETHODCALLTYPE End(ID3D11Asynchronous* async) = 0;
  // Counts thread groups, not threads: a 64 x 64 picture with groups of 8 x 8 threads takes 8 x 8
  // x 1.
  virtual void STDMETHODCALLTYPE Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ) = 0;
  // x, y and z place the result in the destination, while the box selects from the source; a null
  // box takes the whole subresource.
  virtual void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource, UINT x,
                                                       UINT y, UINT z, ID3D11Resource* source, UINT sourceSubresource,
                                                       const D3D11_BOX* box) = 0;
  virtual void STDMETHODCALLTYPE CopyResource(ID3D11Resource* destination, ID3D11Resource* source) = 0;
  virtual void STDMETHODCALLTYPE Flush() = 0;
  virtual void STDMETHODCALLTYPE ClearState() = 0;
  virtual HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
  virtual void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) = 0;
  // Returns S_FALSE while the result is not ready. SUCCEEDED accepts that value, so compare with
  // S_OK before reading the data.
  virtual HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* async, void* data, UINT size, UINT flags) = 0;
};

struct ID3D11Device : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc,
                                                 const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Buffer** buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                                    const D3D11_SUBRESOURCE_DATA* initialData,
                                                    ID3D11Texture2D** texture) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                             const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                             ID3D11ShaderResourceView** view) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* resource,
                                                              const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                              ID3D11UnorderedAccessView** view) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* bytecode, SIZE_T length,
                                                        ID3D11ClassLinkage* linkage, ID3D11ComputeShader** shader) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) = 0;
  // Adds a reference to the context on each call, so the caller has one to release each time.
  virtual void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) = 0;
};

// Each stand-in world (the GPU world of the compute library, the display world of the pane)
// defines this function; a process links one of them.
HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                 const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                 ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                 ID3D11DeviceContext** immediateContext);
