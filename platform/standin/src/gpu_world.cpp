// The GPU world: the Direct3D 11 and DXGI objects of the compute library over Vulkan, with the
// shared COM ledger for counts, calls and release order, and the faults tests inject.
#include "z8/standin/gpu_world.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device_maker.h"
#include "entry.h"
#include "gpu_vulkan.h"
#include "spirv.h"
#include "z8/platform/d3d11.h"
#include "z8/standin/d3d11_stubs.h"
#include "z8/standin/dxgi_stubs.h"

namespace z8::standin {
namespace {

// Test switches that GpuContext reads in Map and GetData. They belong to the process and not to a
// device, so one setting reaches every context until resetGpuWorld clears it. Being atomic, they
// can be flipped while another thread polls.
struct World {
  std::atomic<bool> neverFinishes = false;
  std::atomic<bool> timestampsUnreadable = false;
};

// A function-local static is built on first use, so the switches are ready even for code that runs
// during static initialisation.
World& world() {
  static World w;
  return w;
}

// Logs the call and gives what a test injected for it, or S_OK. Only a failure stops the call.
HRESULT enter(const std::string& call, const std::string& details = {}) {
  // Callers test the result with FAILED, so an injected success code such as S_FALSE does not cut
  // the call short, and the method goes on to return its own result.
  return detail::enter(call, details).value_or(S_OK);
}

// The pointer arrives as void*, so it must be the address of a COM interface, whose IUnknown part
// comes first. The dynamic_cast then crosses to the ledger's base class. An object without that
// base is logged as "foreign".
std::string labelOf(const void* object) {
  if (object == nullptr) return "null";
  const auto* unknown = static_cast<const IUnknown*>(object);
  const auto* tracked = dynamic_cast<const TrackedObject*>(unknown);
  return tracked != nullptr ? tracked->label() : "foreign";
}

// The longest result is "0x", sixteen digits and the terminator, 19 characters, which fits the
// array.
std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

// What the call log says of a buffer view request; both view descriptions share these fields.
template <class ViewDesc>
std::string bufferViewText(ID3D11Resource* resource, const ViewDesc* desc) {
  // A view of elements 4 to 11 ends in "4+8": first element, then count. The null test comes first
  // because a caller may pass no description, and the log line is built before arguments are
  // checked.
  if (desc == nullptr) return labelOf(resource) + " nodesc";
  return labelOf(resource) + " format " + std::to_string(desc->Format) + " dim " + std::to_string(desc->ViewDimension) +
         " " + std::to_string(desc->Buffer.FirstElement) + "+" + std::to_string(desc->Buffer.NumElements);
}

std::string boxText(const D3D11_BOX* box) {
  if (box == nullptr) return "nobox";
  return "box " + std::to_string(box->left) + "," + std::to_string(box->top) + "," + std::to_string(box->front) + "-" +
         std::to_string(box->right) + "," + std::to_string(box->bottom) + "," + std::to_string(box->back);
}

// Owns one Vulkan buffer and remembers which batch last wrote it. GpuContext updates lastWrite
// after each upload, copy or dispatch it records into the buffer, and Map uses it to decide
// whether the CPU may look yet.
class GpuBuffer final : public ComObject<D3D11BufferStub> {
 public:
  GpuBuffer(std::shared_ptr<vk::Device> device, const D3D11_BUFFER_DESC& desc, vk::Buffer buffer)
      : ComObject("ID3D11Buffer", {}), device_(std::move(device)), desc_(desc), buffer_(buffer) {}
  ~GpuBuffer() override { lastReleased(); }

  void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* desc) override {
    note("GetDesc");
    if (desc != nullptr) *desc = desc_;
  }

  const D3D11_BUFFER_DESC& desc() const { return desc_; }
  const vk::Buffer& buffer() const { return buffer_; }
  // Serial 0 until something is recorded into the buffer. Any new code path that writes the buffer
  // must set this too, or Map could hand out the memory before the GPU has finished.
  vk::Submission lastWrite;
  // Set by a successful Map and cleared by Unmap. While it is set, another Map of the buffer gets
  // E_INVALIDARG.
  bool mapped = false;

 private:
  // The Vulkan buffer is retired, not destroyed, because a batch may still refer to it. The
  // destructor calls this as well, so device_ is emptied to make a second run do nothing.
  void lastReleased() override {
    if (device_) device_->retire(buffer_);
    device_.reset();
  }

  std::shared_ptr<vk::Device> device_;
  D3D11_BUFFER_DESC desc_;
  vk::Buffer buffer_;
};

// A buffer view: a range of whole elements. It holds a reference to its buffer, as views do.
template <class Stub>
class GpuView final : public ComObject<Stub> {
 public:
  GpuView(const char* kind, GpuBuffer* buffer, UINT first, UINT count)
      : ComObject<Stub>(kind, {}), buffer_(buffer), first_(first), count_(count) {
    // Keeps the buffer alive as long as the view; lastReleased gives the reference back.
    buffer_->AddRef();
  }
  ~GpuView() override { lastReleased(); }

  void STDMETHODCALLTYPE GetResource(ID3D11Resource** resource) override {
    this->note("GetResource");
    if (resource == nullptr) return;
    // The caller gets a reference of its own and must release it.
    buffer_->AddRef();
    *resource = buffer_;
  }

  GpuBuffer* buffer() const { return buffer_; }
  // Byte offset for the Vulkan binding. With a stride of 16, first 4 and count 8 give offset 64
  // and range 128. The element number is widened before multiplying, so the product cannot wrap at
  // 32 bits. Valid only while the view still holds its buffer.
  VkDeviceSize offset() const { return VkDeviceSize{first_} * buffer_->desc().StructureByteStride; }
  VkDeviceSize range() const { return VkDeviceSize{count_} * buffer_->desc().StructureByteStride; }

 private:
  // Setting buffer_ to null keeps the destructor's call from releasing the buffer a second time.
  // After this, offset and range must not be called, which is why Dispatch checks that a view is
  // live first.
  void lastReleased() override {
    if (buffer_ != nullptr) buffer_->Release();
    buffer_ = nullptr;
  }

  GpuBuffer* buffer_;
  UINT first_;
  UINT count_;
};

using GpuResourceView = GpuView<D3D11ShaderResourceViewStub>;
using GpuAccessView = GpuView<D3D11UnorderedAccessViewStub>;

// Owns the compute pipeline built from one shader. As with buffers, the last release retires the
// pipeline, since recorded batches may still need it.
class GpuShader final : public ComObject<D3D11ComputeShaderStub> {
 public:
  GpuShader(std::shared_ptr<vk::Device> device, VkPipeline pipeline)
      : ComObject("ID3D11ComputeShader", {}), device_(std::move(device)), pipeline_(pipeline) {}
  ~GpuShader() override { lastReleased(); }
  VkPipeline pipeline() const { return pipeline_; }

 private:
  void lastReleased() override {
    if (device_) device_->retire(pipeline_);
    device_.reset();
  }

  std::shared_ptr<vk::Device> device_;
  VkPipeline pipeline_;
};

// Covers timestamp and disjoint queries. Only a timestamp query owns a slot in the device's pool;
// for a disjoint query slot_ is a meaningless 0.
class GpuQuery final : public ComObject<D3D11QueryStub> {
 public:
  GpuQuery(std::shared_ptr<vk::Device> device, const D3D11_QUERY_DESC& desc, std::uint32_t slot)
      : ComObject("ID3D11Query", {}), device_(std::move(device)), desc_(desc), slot_(slot) {}
  ~GpuQuery() override { lastReleased(); }

  UINT STDMETHODCALLTYPE GetDataSize() override {
    note("GetDataSize");
    // A timestamp is one 64-bit value. The disjoint answer is a 64-bit frequency and a BOOL,
    // padded to 16 bytes. GetData insists on the same sizes.
    return desc_.Query == D3D11_QUERY_TIMESTAMP ? 8 : 16;
  }
  void STDMETHODCALLTYPE GetDesc(D3D11_QUERY_DESC* desc) override {
    note("GetDesc");
    if (desc != nullptr) *desc = desc_;
  }

  const D3D11_QUERY_DESC& desc() const { return desc_; }
  std::uint32_t slot() const { return slot_; }
  vk::Device* device() const { return device_.get(); }
  // The batch that was current at the latest End. Empty until End is called, and GetData answers
  // S_FALSE for as long as it is.
  std::optional<vk::Submission> ended;

 private:
  void lastReleased() override {
    // The type test matters: a disjoint query carries slot 0 without having taken it, and giving
    // it back would free a slot that some timestamp query may hold.
    if (device_ && desc_.Query == D3D11_QUERY_TIMESTAMP) device_->giveQuerySlot(slot_);
    device_.reset();
  }

  std::shared_ptr<vk::Device> device_;
  D3D11_QUERY_DESC desc_;
  std::uint32_t slot_;
};

GpuIdentity identityOf(const vk::Device& device) {
  GpuIdentity id;
  const auto& p = device.properties();
  id.name = p.deviceName;
  id.vendorId = p.vendorID;
  id.deviceId = p.deviceID;
  // A driver without a LUID (lavapipe) gets one from its place in the device list.
  const std::uint64_t luid = device.luid().value_or(0x5A380000u + device.physicalIndex());
  // The 64-bit LUID is split into its halves. For the second device in the list without a LUID,
  // the fallback gives a low part of 0x5A380001 and a high part of 0.
  id.luidLow = static_cast<DWORD>(luid & 0xFFFFFFFFu);
  id.luidHigh = static_cast<LONG>(luid >> 32);
  // Vulkan states this limit as nanoseconds per timestamp tick.
  id.timestampPeriodNs = p.limits.timestampPeriod;
  return id;
}

class DxgiAdapter final : public ComObject<DxgiAdapterStub> {
 public:
  explicit DxgiAdapter(GpuIdentity identity)
      : ComObject("IDXGIAdapter", {IID_IDXGIObject, IID_IDXGIAdapter}), identity_(std::move(identity)) {}

  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override {
    if (const HRESULT hr = enter("IDXGIAdapter::GetDesc"); FAILED(hr)) return hr;
    if (desc == nullptr) return E_INVALIDARG;
    *desc = DXGI_ADAPTER_DESC{};
    // Description holds 128 wide characters. Copying stops after 127, and the description was
    // zeroed just before, so the text stays terminated even when the device name is longer.
    for (std::size_t i = 0; i < identity_.name.size() && i + 1 < 128; ++i) {
      // Each byte becomes one wide character. Going through unsigned char keeps bytes above 0x7F
      // from being sign-extended into large values.
      desc->Description[i] = static_cast<WCHAR>(static_cast<unsigned char>(identity_.name[i]));
    }
    desc->VendorId = identity_.vendorId;
    desc->DeviceId = identity_.deviceId;
    desc->AdapterLuid = LUID{identity_.luidLow, identity_.luidHigh};
    return S_OK;
  }

 private:
  GpuIdentity identity_;
};

// Carries a copy of the identity and no Vulkan device, so it can answer after the GpuDevice it
// came from is gone.
class DxgiDevice final : public ComObject<DxgiDeviceStub> {
 public:
  explicit DxgiDevice(GpuIdentity identity)
      : ComObject("IDXGIDevice", {IID_IDXGIObject, IID_IDXGIDevice}), identity_(std::move(identity)) {}

  HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override {
    // This test comes before enter, so a call without an out pointer is not logged and does not
    // meet an injected fault.
    if (adapter == nullptr) return E_INVALIDARG;
    *adapter = nullptr;
    if (const HRESULT hr = enter("IDXGIDevice::GetAdapter"); FAILED(hr)) return hr;
    *adapter = makeObject<DxgiAdapter>(identity_);
    return S_OK;
  }

 private:
  GpuIdentity identity_;
};

// Turns Direct3D calls into commands in the Vulkan device's current batch. Bindings are only
// remembered when set; Dispatch reads them. After recording work, a method stores
// device_->recording() in the buffer or query concerned, and Map and GetData later ask about that
// submission. The order matters: recording() has to be read after the work is recorded, so that it
// names the batch holding that work.
class GpuContext final : public ComObject<D3D11DeviceContextStub> {
 public:
  explicit GpuContext(std::shared_ptr<vk::Device> device)
      : ComObject("ID3D11DeviceContext", {}), device_(std::move(device)) {}
  ~GpuContext() override { lastReleased(); }

  void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box,
                                           const void* data, UINT rowPitch, UINT depthPitch) override {
    // The result is dropped here and in the other void methods: there is no HRESULT to return, so
    // the call is logged and carries on.
    enter("ID3D11DeviceContext::UpdateSubresource", labelOf(destination) + " " + std::to_string(subresource) + " " +
                                                        boxText(box) + " " + std::to_string(rowPitch) + " " +
                                                        std::to_string(depthPitch));
    auto* buffer = usable(destination, "UpdateSubresource");
    if (buffer == nullptr || data == nullptr || subresource != 0) return;
    const UINT width = buffer->desc().ByteWidth;
    UINT left = 0, right = width;
    if (box != nullptr) {
      // A buffer has one dimension, so only left and right may vary and the other two axes must be
      // exactly 0 to 1. In a 64-byte buffer, left 16 and right 48 write 32 bytes at offset 16. The
      // data pointer stands for the byte at left, not for the start of the buffer.
      if (box->left >= box->right || box->right > width || box->top != 0 || box->bottom != 1 || box->front != 0 ||
          box->back != 1) {
        noteMisuse("UpdateSubresource with a box outside the buffer");
        return;
      }
      left = box->left;
      right = box->right;
    }
    // Direct3D reads the source right here; the copy runs in order with the other commands.
    device_->upload(buffer->buffer(), left, data, right - left);
    buffer->lastWrite = device_->recording();
  }

  void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*,
                                     UINT instanceCount) override {
    enter("ID3D11DeviceContext::CSSetShader", labelOf(shader) + " " + std::to_string(instanceCount));
    // A null shader, or one that is not a GpuShader, clears the binding, and the next Dispatch
    // then reports misuse.
    shader_.reset(shader == nullptr ? nullptr : dynamic_cast<GpuShader*>(shader));
  }

  void STDMETHODCALLTYPE CSSetShaderResources(UINT startSlot, UINT count,
                                              ID3D11ShaderResourceView* const* views) override {
    enter("ID3D11DeviceContext::CSSetShaderResources", std::to_string(startSlot) + " " + std::to_string(count) + " " +
                                                           labelOf(views != nullptr && count > 0 ? views[0] : nullptr));
    // Only slot 0 is modelled. A call starting at slot 1 is logged but leaves source_ alone, and
    // of a range starting at 0 just the first view is kept. A null first view unbinds; a null
    // array changes nothing.
    if (startSlot == 0 && count >= 1 && views != nullptr) {
      source_.reset(views[0] == nullptr ? nullptr : dynamic_cast<GpuResourceView*>(views[0]));
    }
  }

  void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT startSlot, UINT count, ID3D11UnorderedAccessView* const* views,
                                                   const UINT* initialCounts) override {
    enter("ID3D11DeviceContext::CSSetUnorderedAccessViews",
          std::to_string(startSlot) + " " + std::to_string(count) + " " +
              labelOf(views != nullptr && count > 0 ? views[0] : nullptr) +
              (initialCounts == nullptr ? " nocounts" : " counts"));
    // Follows the slot rule of CSSetShaderResources. The initial counts go no further than the
    // log, as views with special flags are refused at creation.
    if (startSlot == 0 && count >= 1 && views != nullptr) {
      target_.reset(views[0] == nullptr ? nullptr : dynamic_cast<GpuAccessView*>(views[0]));
    }
  }

  void STDMETHODCALLTYPE CSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) override {
    enter("ID3D11DeviceContext::CSSetConstantBuffers",
          std::to_string(startSlot) + " " + std::to_string(count) + " " +
              labelOf(buffers != nullptr && count > 0 ? buffers[0] : nullptr));
    // The same slot rule again. The buffer is bound whole, since constants have no view to narrow
    // them.
    if (startSlot == 0 && count >= 1 && buffers != nullptr) {
      constants_.reset(buffers[0] == nullptr ? nullptr : dynamic_cast<GpuBuffer*>(buffers[0]));
    }
  }

  // Records no GPU work. A disjoint query needs none, because GetData computes its answer from the
  // device limits, and a timestamp query is used through End alone.
  void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* async) override {
    enter("ID3D11DeviceContext::Begin", labelOf(async));
    auto* query = queryOf(async);
    if (query != nullptr && query->desc().Query == D3D11_QUERY_TIMESTAMP) { noteMisuse("Begin on a timestamp query"); }
  }

  void STDMETHODCALLTYPE End(ID3D11Asynchronous* async) override {
    enter("ID3D11DeviceContext::End", labelOf(async));
    auto* query = queryOf(async);
    if (query == nullptr) return;
    // The timestamp is recorded before the batch is noted, so ended names the batch that contains
    // it. A disjoint query records nothing and just notes the batch. Calling End again replaces
    // the earlier submission.
    if (query->desc().Query == D3D11_QUERY_TIMESTAMP) device_->writeTimestamp(query->slot());
    query->ended = device_->recording();
  }

  void STDMETHODCALLTYPE Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ) override {
    enter("ID3D11DeviceContext::Dispatch",
          std::to_string(groupsX) + " " + std::to_string(groupsY) + " " + std::to_string(groupsZ));
    // Bindings are pinned without a reference, so an object may have had its last release since it
    // was bound. The live check catches that before its pipeline or buffer is used.
    if (!bound(shader_) || !bound(source_) || !bound(target_) || !bound(constants_)) {
      noteMisuse("Dispatch without a live shader, source view, target view and constant buffer");
      return;
    }
    // Zero groups on any axis means no work, so nothing is recorded and the target's lastWrite
    // stays as it was.
    if (groupsX == 0 || groupsY == 0 || groupsZ == 0) return;
    device_->dispatch(shader_->pipeline(), constants_->buffer(), source_->buffer()->buffer(), source_->offset(),
                      source_->range(), target_->buffer()->buffer(), target_->offset(), target_->range(), groupsX,
                      groupsY, groupsZ);
    // Only the target is marked. The source and the constants are read, and lastWrite tracks
    // writes.
    target_->buffer()->lastWrite = device_->recording();
  }

  void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSub, UINT x, UINT y, UINT z,
                                               ID3D11Resource* source, UINT sourceSub, const D3D11_BOX* box) override {
    enter("ID3D11DeviceContext::CopySubresourceRegion", labelOf(destination) + " " + std::to_string(destinationSub) +
                                                            " " + std::to_string(x) + "," + std::to_string(y) + "," +
                                                            std::to_string(z) + " " + labelOf(source) + " " +
                                                            std::to_string(sourceSub) + " " + boxText(box));
    // Both resources are looked up before either result is tested, so two bad arguments produce
    // two misuse notes.
    auto* to = usable(destination, "CopySubresourceRegion");
    auto* from = usable(source, "CopySubresourceRegion");
    if (to == nullptr || from == nullptr || destinationSub != 0 || sourceSub != 0 || y != 0 || z != 0) { return; }
    UINT left = 0, right = from->desc().ByteWidth;
    if (box != nullptr) {
      left = box->left;
      right = box->right;
    }
    // The order keeps the unsigned arithmetic from wrapping: left < right is settled before right
    // - left, and the size is known to fit the target before it is subtracted from the width.
    // Copying 64 bytes to x = 32 in an 80-byte buffer fails, because 80 - 64 = 16 is less than 32.
    if (left >= right || right > from->desc().ByteWidth || right - left > to->desc().ByteWidth ||
        x > to->desc().ByteWidth - (right - left)) {
      noteMisuse("CopySubresourceRegion outside a buffer");
      return;
    }
    device_->copy(to->buffer(), x, from->buffer(), left, right - left);
    to->lastWrite = device_->recording();
  }

  void STDMETHODCALLTYPE Flush() override {
    enter("ID3D11DeviceContext::Flush");
    device_->flush();
  }

  HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                                D3D11_MAPPED_SUBRESOURCE* mapped) override {
    if (const HRESULT hr = enter("ID3D11DeviceContext::Map", labelOf(resource) + " " + std::to_string(subresource) +
                                                                 " " + std::to_string(type) + " " + hex(flags));
        FAILED(hr)) {
      return hr;
    }
    auto* buffer = usable(resource, "Map");
    // Only staging buffers can be mapped, since CreateBuffer asks for CPU-visible memory for those
    // alone. Subresource 0 is the only one a buffer has.
    if (buffer == nullptr || mapped == nullptr || subresource != 0 || buffer->desc().Usage != D3D11_USAGE_STAGING ||
        buffer->mapped) {
      return E_INVALIDARG;
    }
    const bool wait = (flags & D3D11_MAP_FLAG_DO_NOT_WAIT) == 0;
    // The injected hang still submits pending work, so the GPU runs it and only the answer is
    // withheld. A blocking Map reports a hung device, a polling one that drawing goes on. The
    // buffer is not marked mapped, so no Unmap is due.
    if (world().neverFinishes) {
      if (!device_->submitted(buffer->lastWrite)) device_->flush();
      return wait ? DXGI_ERROR_DEVICE_HUNG : DXGI_ERROR_WAS_STILL_DRAWING;
    }
    if (wait) {
      device_->wait(buffer->lastWrite);
    } else if (!device_->finished(buffer->lastWrite)) {
      // finished() never submits, so polling a batch that is still recording would go on for ever.
      // Flushing once gets it started. A batch already submitted is left alone, which avoids
      // cutting later work into small batches.
      if (!device_->submitted(buffer->lastWrite)) device_->flush();
      return DXGI_ERROR_WAS_STILL_DRAWING;
    }
    // Reached only when the last write has finished. The pointer is the lasting mapping made with
    // the buffer, and both pitches are the full width because a buffer is a single row.
    buffer->mapped = true;
    *mapped = D3D11_MAPPED_SUBRESOURCE{buffer->buffer().mapped, buffer->desc().ByteWidth, buffer->desc().ByteWidth};
    return S_OK;
  }

  void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) override {
    enter("ID3D11DeviceContext::Unmap", labelOf(resource) + " " + std::to_string(subresource));
    auto* buffer = usable(resource, "Unmap");
    if (buffer == nullptr) return;
    // Memory stays mapped in Vulkan, so Unmap just clears the flag. A stray Unmap is noted and
    // otherwise harmless to the state.
    if (!buffer->mapped) noteMisuse("Unmap of a buffer that is not mapped");
    buffer->mapped = false;
  }

  HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* async, void* data, UINT size, UINT flags) override {
    if (const HRESULT hr =
            enter("ID3D11DeviceContext::GetData", labelOf(async) + " " + std::to_string(size) + " " + hex(flags));
        FAILED(hr)) {
      return hr;
    }
    auto* query = queryOf(async);
    if (query == nullptr) return E_INVALIDARG;
    const bool timestamp = query->desc().Query == D3D11_QUERY_TIMESTAMP;
    // A null data pointer asks only whether the result is ready, and then size is not checked.
    // With a pointer, size must match GetDataSize exactly: 8 for a timestamp, 16 for a disjoint
    // query.
    if (data != nullptr && size != (timestamp ? 8u : 16u)) return E_INVALIDARG;
    if (!query->ended) return S_FALSE;
    // Unless the caller forbids it, a poll submits the batch that End was recorded in; otherwise a
    // loop on GetData might never see it finish. The serial check limits this to work not yet
    // submitted.
    if ((flags & D3D11_ASYNC_GETDATA_DONOTFLUSH) == 0 && !device_->submitted(*query->ended)) { device_->flush(); }
    // Both switches look like a GPU that is still busy. They are tested after the flush, so the
    // work is submitted as usual even when its result is withheld.
    if (world().timestampsUnreadable || world().neverFinishes || !device_->finished(*query->ended)) { return S_FALSE; }
    // In Vulkan, zero valid bits means the queue family has no timestamps. That is a lasting
    // condition, so it is a failure and not S_FALSE, which would keep the caller polling. It
    // applies to disjoint queries as well.
    if (device_->timestampValidBits() == 0) return E_FAIL;
    if (timestamp) {
      const auto value = device_->readTimestamp(query->slot());
      // An unreadable slot is reported as not ready, so the caller can ask again.
      if (!value) return S_FALSE;
      if (data != nullptr) std::memcpy(data, &*value, sizeof *value);
      return S_OK;
    }
    if (data != nullptr) {
      D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint{};
      // The period is nanoseconds per tick and Direct3D wants ticks per second: a period of 10
      // gives 1e9 / 10 = 100000000. Rounding avoids losing a tick when the division falls just
      // below a whole number.
      disjoint.Frequency = static_cast<UINT64>(std::llround(1e9 / device_->properties().limits.timestampPeriod));
      disjoint.Disjoint = FALSE;
      std::memcpy(data, &disjoint, sizeof disjoint);
    }
    return S_OK;
  }

 private:
  void lastReleased() override { device_.reset(); }

  template <class T>
  static bool bound(const Pinned<T>& object) {
    // Tells a binding that was never set or was cleared from one still in use; a pinned object
    // past its last release also fails.
    return object && object->live();
  }

  // Gate for every resource argument of the context. Null, an object of another kind and a buffer
  // past its last release all give null and a misuse note, so callers simply return.
  GpuBuffer* usable(ID3D11Resource* resource, const char* call) {
    auto* buffer = resource == nullptr ? nullptr : dynamic_cast<GpuBuffer*>(resource);
    if (buffer == nullptr || !buffer->live()) {
      noteMisuse(std::string(call) + " on a resource that is not a live buffer of this world");
      return nullptr;
    }
    return buffer;
  }

  GpuQuery* queryOf(ID3D11Asynchronous* async) {
    auto* query = async == nullptr ? nullptr : dynamic_cast<GpuQuery*>(async);
    // A query must also belong to this context's Vulkan device, because its slot number means
    // something only in that device's pool.
    if (query == nullptr || !query->live() || query->device() != device_.get()) {
      noteMisuse("query call on an object that is not a live query of this device");
      return nullptr;
    }
    return query;
  }

  std::shared_ptr<vk::Device> device_;
  // Pinned, not referenced: the call log stays as Direct3D's own would be, and a binding that was
  // released is still seen as such.
  Pinned<GpuShader> shader_;
  Pinned<GpuResourceView> source_;
  Pinned<GpuAccessView> target_;
  Pinned<GpuBuffer> constants_;
};

// The opening words of SPIR-V and the name of its compute entry point, or nothing.
std::optional<std::pair<std::vector<std::uint32_t>, std::string>> readSpirv(const void* bytecode, SIZE_T length) {
  constexpr std::uint32_t kOpEntryPoint = 15;
  constexpr std::uint32_t kGlCompute = 5;
  // SPIR-V is a stream of 32-bit words, so the length must be a multiple of 4 and cover at least
  // the header. Testing this first makes reading words[0] valid.
  if (bytecode == nullptr || length < 4 * spirv::kHeaderWords || length % 4 != 0) return std::nullopt;
  std::vector<std::uint32_t> words(length / 4);
  // Copying into a vector gives aligned words whatever the alignment of the caller's pointer, and
  // lets the result outlive the bytecode.
  std::memcpy(words.data(), bytecode, length);
  if (words[0] != spirv::kMagic) return std::nullopt;
  std::optional<std::string> entry;
  // The first compute entry point, met before any malformed length.
  spirv::eachInstruction(words, [&](std::uint32_t op, std::uint32_t count, const std::uint32_t* w) {
    // An entry point instruction holds its opcode word, the execution model, the function id and
    // then the name, so fewer than 4 words leaves no room for a name. Testing entry first keeps
    // the first match when a module has several.
    if (entry || op != kOpEntryPoint || count < 4 || w[1] != kGlCompute) return;
    const char* name = reinterpret_cast<const char*>(&w[3]);
    // The name is zero-terminated within the instruction. The bound stops a missing terminator
    // from reading on: an instruction of 5 words leaves 2 for the name, at most 8 bytes.
    entry.emplace(name, strnlen(name, (count - 3) * 4));
  });
  if (!entry) return std::nullopt;
  // Moving the words is fine here because entry holds its own copy of the name, not a pointer into
  // them.
  return std::make_pair(std::move(words), std::move(*entry));
}

VkBufferUsageFlags vulkanUsage(UINT bindFlags) {
  // Constant buffers are bound as storage buffers too (gpu_vulkan.cpp says why).
  constexpr UINT kStorage = D3D11_BIND_CONSTANT_BUFFER | D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
  // Staging buffers may have no bind flags, so they leave here with 0.
  VkBufferUsageFlags usage = 0;
  if (bindFlags & kStorage) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  return usage;
}

// Checks creation requests, has the Vulkan device make the object and wraps it. The creation
// methods share one order: clear the out pointer, log and take injected faults, check arguments,
// then create. A failure at any step therefore leaves the caller with null, and a rejected request
// creates nothing in Vulkan.
class GpuDevice final : public ComObject<D3D11DeviceStub> {
 public:
  explicit GpuDevice(std::shared_ptr<vk::Device> device)
      : ComObject("ID3D11Device", {IID_ID3D11Device}), device_(std::move(device)) {}
  ~GpuDevice() override { lastReleased(); }

  // Must be called before the device is handed out; until then GetImmediateContext gives null.
  void setContext(GpuContext* context) { context_.reset(context); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Injected faults of the DXGI question come first, as the call log's first entry.
    if (riid == IID_IDXGIDevice && object != nullptr) {
      *object = nullptr;
      if (const HRESULT hr = enter("ID3D11Device::QueryInterface", "IDXGIDevice"); FAILED(hr)) return hr;
      // Checked after logging, so a question put to a released device still shows in the log. It
      // also guards the use of device_ below, which the last release empties.
      if (!alive("QueryInterface")) return E_FAIL;
      *object = static_cast<IDXGIDevice*>(makeObject<DxgiDevice>(identityOf(*device_)));
      return S_OK;
    }
    return ComObject::QueryInterface(riid, object);
  }

  HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                         ID3D11Buffer** buffer) override {
    if (buffer != nullptr) *buffer = nullptr;
    const std::string details =
        desc == nullptr ? "null"
                        : std::to_string(desc->ByteWidth) + " usage " + std::to_string(desc->Usage) + " bind " +
                              hex(desc->BindFlags) + " cpu " + hex(desc->CPUAccessFlags) + " misc " +
                              hex(desc->MiscFlags) + " stride " + std::to_string(desc->StructureByteStride) +
                              (initialData == nullptr ? " nodata" : " data");
    if (const HRESULT hr = enter("ID3D11Device::CreateBuffer", details); FAILED(hr)) return hr;
    if (desc == nullptr || buffer == nullptr || desc->ByteWidth == 0) return E_INVALIDARG;
    const bool structured = (desc->MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0;
    // The zero test must come first, as it protects the remainder and, later, the divisions in
    // structuredBuffer. With a stride of 16, 96 bytes make 6 elements, while 100 bytes are
    // refused.
    if (structured && (desc->StructureByteStride == 0 || desc->ByteWidth % desc->StructureByteStride != 0)) {
      return E_INVALIDARG;
    }
    // Direct3D sizes constant buffers in 16-byte registers, so 32 bytes pass and 20 do not.
    if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) && desc->ByteWidth % 16 != 0) return E_INVALIDARG;
    const bool staging = desc->Usage == D3D11_USAGE_STAGING;
    // A staging buffer cannot be bound to a shader and must name some CPU access, or it would
    // serve no purpose.
    if (staging && (desc->BindFlags != 0 || desc->CPUAccessFlags == 0)) return E_INVALIDARG;
    auto made = device_->createBuffer(desc->ByteWidth, vulkanUsage(desc->BindFlags), staging);
    if (!made) return E_OUTOFMEMORY;
    auto* object = makeObject<GpuBuffer>(device_, *desc, *made);
    // Initial data goes through an upload in the current batch, and ByteWidth bytes are read from
    // pSysMem. Setting lastWrite makes a later Map of a staging buffer wait for that upload.
    // Without data the contents are left unset.
    if (initialData != nullptr && initialData->pSysMem != nullptr) {
      device_->upload(object->buffer(), 0, initialData->pSysMem, desc->ByteWidth);
      object->lastWrite = device_->recording();
    }
    *buffer = object;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                     const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                     ID3D11ShaderResourceView** view) override {
    if (view != nullptr) *view = nullptr;
    if (const HRESULT hr = enter("ID3D11Device::CreateShaderResourceView", bufferViewText(resource, desc));
        FAILED(hr)) {
      return hr;
    }
    // A description is required, and only the plain buffer dimension is accepted.
    if (view == nullptr || desc == nullptr || desc->ViewDimension != D3D11_SRV_DIMENSION_BUFFER) {
      return E_INVALIDARG;
    }
    auto* buffer = structuredBuffer(resource, D3D11_BIND_SHADER_RESOURCE, desc->Format, desc->Buffer.FirstElement,
                                    desc->Buffer.NumElements);
    if (buffer == nullptr) return E_INVALIDARG;
    *view = makeObject<GpuResourceView>("ID3D11ShaderResourceView", buffer, desc->Buffer.FirstElement,
                                        desc->Buffer.NumElements);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* resource,
                                                      const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                      ID3D11UnorderedAccessView** view) override {
    if (view != nullptr) *view = nullptr;
    const std::string details =
        bufferViewText(resource, desc) + (desc == nullptr ? "" : " flags " + hex(desc->Buffer.Flags));
    if (const HRESULT hr = enter("ID3D11Device::CreateUnorderedAccessView", details); FAILED(hr)) return hr;
    // Any buffer flag is refused, so raw, append and counter views do not exist in this world.
    if (view == nullptr || desc == nullptr || desc->ViewDimension != D3D11_UAV_DIMENSION_BUFFER ||
        desc->Buffer.Flags != 0) {
      return E_INVALIDARG;
    }
    auto* buffer = structuredBuffer(resource, D3D11_BIND_UNORDERED_ACCESS, desc->Format, desc->Buffer.FirstElement,
                                    desc->Buffer.NumElements);
    if (buffer == nullptr) return E_INVALIDARG;
    *view = makeObject<GpuAccessView>("ID3D11UnorderedAccessView", buffer, desc->Buffer.FirstElement,
                                      desc->Buffer.NumElements);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                ID3D11ComputeShader** shader) override {
    if (shader != nullptr) *shader = nullptr;
    if (const HRESULT hr = enter("ID3D11Device::CreateComputeShader",
                                 std::to_string(length) + (linkage == nullptr ? " nolinkage" : " linkage"));
        FAILED(hr)) {
      return hr;
    }
    auto spirv = readSpirv(bytecode, length);
    // Both tests come before the pipeline is made, so a missing out pointer cannot leave a
    // pipeline without an owner.
    if (!spirv || shader == nullptr) return E_INVALIDARG;
    VkPipeline pipeline = device_->createPipeline(std::move(spirv->first), spirv->second);
    // A pipeline that could not be built is reported like bad bytecode. On success GpuShader takes
    // over the handle and retires it at its last release.
    if (pipeline == VK_NULL_HANDLE) return E_INVALIDARG;
    *shader = makeObject<GpuShader>(device_, pipeline);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) override {
    if (query != nullptr) *query = nullptr;
    const std::string details =
        desc == nullptr ? "null" : std::to_string(desc->Query) + " misc " + hex(desc->MiscFlags);
    if (const HRESULT hr = enter("ID3D11Device::CreateQuery", details); FAILED(hr)) return hr;
    if (desc == nullptr || query == nullptr || desc->MiscFlags != 0 ||
        (desc->Query != D3D11_QUERY_TIMESTAMP && desc->Query != D3D11_QUERY_TIMESTAMP_DISJOINT)) {
      return E_INVALIDARG;
    }
    std::uint32_t slot = 0;
    // Only timestamp queries draw on the pool. When it is full the call gives E_OUTOFMEMORY, and
    // releasing a timestamp query makes room again.
    if (desc->Query == D3D11_QUERY_TIMESTAMP) {
      const auto taken = device_->takeQuerySlot();
      if (!taken) return E_OUTOFMEMORY;
      slot = *taken;
    }
    *query = makeObject<GpuQuery>(device_, *desc, slot);
    return S_OK;
  }

  void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) override {
    enter("ID3D11Device::GetImmediateContext");
    if (context == nullptr) return;
    *context = context_.get();
    // Every call hands out the same context with one more reference, which the caller must
    // release.
    if (context_) context_->AddRef();
  }

 private:
  void lastReleased() override {
    device_.reset();
    // This drops the pin without a Release, matching setContext, which took no reference. A
    // context the caller still holds goes on working through its own share of the Vulkan device.
    context_.reset();
  }

  // Shared check for both kinds of view. The buffer must be live, structured and created with the
  // bind flag in question, and the format must be unknown because the stride defines the elements.
  GpuBuffer* structuredBuffer(ID3D11Resource* resource, UINT bind, DXGI_FORMAT format, UINT first, UINT count) {
    auto* buffer = resource == nullptr ? nullptr : dynamic_cast<GpuBuffer*>(resource);
    if (buffer == nullptr || !buffer->live() || (buffer->desc().BindFlags & bind) == 0 ||
        format != DXGI_FORMAT_UNKNOWN || (buffer->desc().MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) == 0) {
      return nullptr;
    }
    const std::uint64_t elements = buffer->desc().ByteWidth / buffer->desc().StructureByteStride;
    // Testing first before subtracting keeps elements - first from wrapping, and no sum is formed
    // that could overflow. A 160-byte buffer with stride 16 has 10 elements: first 8 with count 2
    // fits, with count 3 it does not.
    if (count == 0 || first >= elements || count > elements - first) return nullptr;
    return buffer;
  }

  std::shared_ptr<vk::Device> device_;
  Pinned<GpuContext> context_;  // the immediate context lives as long as its device
};

}  // namespace

// Puts the ledger and both switches back between tests. It does not touch Vulkan devices or
// objects that are still held.
void resetGpuWorld() {
  resetComLedger();
  world().neverFinishes = false;
  world().timestampsUnreadable = false;
}

std::optional<GpuIdentity> gpuIdentity() {
  // Devices do not come and go while a test runs.
  static const std::optional<GpuIdentity> identity = []() -> std::optional<GpuIdentity> {
    // The device is opened only to read its identity and let go again, as the identity is a copy.
    // A failure is remembered too: once nothing was found, later calls keep answering nothing.
    auto device = vk::Device::open();
    if (!device) return std::nullopt;
    return identityOf(*device);
  }();
  return identity;
}

// While on, Map and GetData never report finished work. Flushing and recording go on as usual.
void gpuNeverFinishes(bool on) { world().neverFinishes = on; }
// Affects GetData alone, for both kinds of query, so buffers can still be mapped while timing
// results stay out of reach.
void timestampsUnreadable(bool on) { world().timestampsUnreadable = on; }
std::size_t liveGpuObjects() { return vk::liveVulkanObjects(); }

}  // namespace z8::standin

namespace z8::standin {
namespace {

// The machine's default adapter: the Vulkan device, for D3D11CreateDevice without an adapter.
class DefaultAdapter final : public detail::DeviceMaker {
 public:
  HRESULT createDevice(const detail::DeviceRequest& r) override {
    std::string levels;
    // The null test is part of the loop condition, because a caller may pass no list and still
    // give a count.
    for (UINT i = 0; r.featureLevels != nullptr && i < r.featureLevelCount; ++i) {
      if (i > 0) levels += ',';
      levels += hex(r.featureLevels[i]);
    }
    if (const HRESULT hr = enter(
            "D3D11CreateDevice",
            std::string(r.adapter == nullptr ? "noadapter" : "adapter") + " driver " + std::to_string(r.driverType) +
                (r.software == nullptr ? " nomodule" : " module") + " flags " + hex(r.flags) + " levels " + levels +
                " sdk " + std::to_string(r.sdkVersion) + (r.featureLevel == nullptr ? " nolevelout" : " levelout"));
        FAILED(hr)) {
      return hr;
    }
    // This world has no DXGI factory to hand out adapters; only the default adapter exists.
    if (r.adapter != nullptr || r.driverType != D3D_DRIVER_TYPE_HARDWARE || r.software != nullptr ||
        r.sdkVersion != D3D11_SDK_VERSION) {
      return E_INVALIDARG;
    }
    // No list means the caller accepts the default levels. Otherwise one entry at or below 11_1 is
    // enough: 12_0 with 11_0 passes, 12_0 alone does not, and neither does an empty list.
    bool offered = r.featureLevels == nullptr;
    for (UINT i = 0; r.featureLevels != nullptr && i < r.featureLevelCount; ++i) {
      offered = offered || r.featureLevels[i] <= D3D_FEATURE_LEVEL_11_1;
    }
    if (!offered) return E_INVALIDARG;
    auto vulkan = vk::Device::open();
    if (!vulkan) return DXGI_ERROR_UNSUPPORTED;
    if (r.featureLevel != nullptr) *r.featureLevel = D3D_FEATURE_LEVEL_11_0;
    // With no out pointer for a device or context, the call is just a probe. S_FALSE says that
    // creation would have been possible, and the feature level has already been written.
    if (r.device == nullptr && r.immediateContext == nullptr) return S_FALSE;
    // Device and context each hold a share of the same Vulkan device, so either can outlive the
    // other.
    auto* made = makeObject<GpuDevice>(vulkan);
    auto* context = makeObject<GpuContext>(vulkan);
    // Comes before the releases below, while both objects still hold the reference they were
    // created with.
    made->setContext(context);
    if (r.immediateContext != nullptr) {
      *r.immediateContext = context;
    } else {
      // Nobody asked for the context, so its creation reference is given up. The device's pin
      // keeps the object, and GetImmediateContext can still hand it out.
      context->Release();
    }
    if (r.device != nullptr) {
      *r.device = made;
    } else {
      // When only the context was wanted, the device goes at once.
      made->Release();
    }
    return S_OK;
  }
};

// Installed when the world is loaded (its library links the whole of this archive).
[[maybe_unused]] const bool installed = [] {
  // The adapter is registered by address, so it is static to stay valid after this initialiser
  // returns. The work is a side effect of initialising a constant that nothing reads, hence
  // maybe_unused.
  static DefaultAdapter adapter;
  detail::installDefaultAdapter(&adapter);
  return true;
}();

}  // namespace
}  // namespace z8::standin
