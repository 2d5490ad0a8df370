// Vulkan under the GPU world. Every Direct3D device gets its own instance and logical device, as
// every compute-library handle gets its own Direct3D device.
#include "gpu_vulkan.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "spirv.h"

namespace z8::standin::vk {
namespace {

// A Vulkan description with its type set and every other field zero.
template <class T>
T made(VkStructureType type) {
  // Value-initialisation also leaves pNext null, which matters because Vulkan follows that pointer
  // to look for extension structures.
  T value{};
  value.sType = type;
  return value;
}

// With two batches, one can be recorded while the other still runs on the GPU; begin() waits only
// when it comes round to a batch that has not finished.
constexpr std::size_t kBatches = 2;
// Each dispatch uses up one set, and sets come back only when the whole batch is reused, so a 65th
// dispatch in the same batch makes dispatch() submit the first 64 and carry on in the next batch.
constexpr std::uint32_t kSetsPerBatch = 64;
// Initial size of each batch's staging buffer, 8 MiB (8388608 bytes). upload() replaces it with a
// larger one when a single upload does not fit.
constexpr VkDeviceSize kArenaBytes = 8u << 20;
// Size of both the query pool and querySlotsTaken_; takeQuerySlot() hands out nothing once 256
// slots are taken.
constexpr std::uint32_t kQuerySlots = 256;

// Devices, buffers, pipelines and descriptor sets in use, over every device of the process.
std::atomic<std::size_t> liveObjects = 0;

// The loader unloads Mesa's CPU driver at vkDestroyInstance; a leak checker then cannot read the
// stacks of what the driver keeps for the process. Keeping it loaded keeps those reachable.
void keepCpuDriverResident() {
  // The static initialiser runs once per process, however many devices are opened. The result of
  // dlopen is ignored, so a machine without this driver simply carries on; RTLD_NODELETE keeps the
  // library mapped even when the Vulkan loader closes its own handle.
  static const bool done = [] {
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    return true;
  }();
  (void)done;
}

constexpr VkAccessFlags kAllAccess = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT |
                                     VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT |
                                     VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_HOST_READ_BIT;

// Commands of one immediate context run in order, as Direct3D promises: a full barrier between
// every two of them is simple and cheap at our sizes.
void fullBarrier(VkCommandBuffer commands) {
  // The barrier covers everything earlier and later on the queue, not just this command buffer, so
  // the one recorded after a batch's last command also orders it against the next batch.
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, kAllAccess, kAllAccess};
  // The host stage on the receiving side lets the CPU read results through mapped memory once the
  // batch's fence has signalled.
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr, 0,
                       nullptr);
}

// Mesa's lavapipe (22.x) compiles a fresh copy of a compute shader for the values of every
// uniform-buffer word that steers a branch, each time a pipeline is bound, and keeps every copy
// until the device goes: one LLVM compile and about 200 KiB per dispatch. Storage buffers are
// never specialised, so the parameter block (binding 0) is declared as one: in SPIR-V 1.3 a
// Uniform-class block decorated BufferBlock instead of Block. Offsets stay as the shader gave
// them and the shader only reads it, so it means the same on every driver.
constexpr std::uint32_t kOpDecorate = 71;
constexpr std::uint32_t kOpVariable = 59;
constexpr std::uint32_t kOpTypePointer = 32;
constexpr std::uint32_t kDecorationBlock = 2;
constexpr std::uint32_t kDecorationBufferBlock = 3;
constexpr std::uint32_t kDecorationBinding = 33;
constexpr std::uint32_t kDecorationDescriptorSet = 34;
constexpr std::uint32_t kStorageClassUniform = 2;

// True when the block bound at set 0, binding 0 is now a storage buffer (or there is none).
bool parametersAsStorageBuffer(std::vector<std::uint32_t>& words) {
  using spirv::eachInstruction;
  // The search goes from the decorated variable to its pointer type and then to the block type,
  // one pass for each step. A single pass would not do, because SPIR-V places decorations ahead of
  // the types and variables they name, so the block's id is still unknown when its decoration goes
  // by.
  std::optional<std::uint32_t> variable;
  std::vector<std::uint32_t> inSetZero, atBindingZero;
  eachInstruction(words, [&](std::uint32_t op, std::uint32_t count, std::uint32_t* w) {
    // Word 0 holds the opcode and length, word 1 the decorated id, word 2 the decoration and word
    // 3 its operand. Block has no operand and is three words long, so this pass skips it.
    if (op != kOpDecorate || count < 4) return;
    if (w[2] == kDecorationDescriptorSet && w[3] == 0) inSetZero.push_back(w[1]);
    if (w[2] == kDecorationBinding && w[3] == 0) atBindingZero.push_back(w[1]);
  });
  // The two decorations are separate instructions in either order, and binding 0 may also occur in
  // other sets, so only an id found in both lists counts.
  for (auto id : atBindingZero) {
    if (std::find(inSetZero.begin(), inSetZero.end(), id) != inSetZero.end()) variable = id;
  }
  // A shader without a parameter block needs no change and is accepted as it is.
  if (!variable) return true;
  std::optional<std::uint32_t> pointer, block;
  eachInstruction(words, [&](std::uint32_t op, std::uint32_t count, std::uint32_t* w) {
    // In OpVariable, word 1 is the pointer type, word 2 the variable's own id and word 3 its
    // storage class. A variable of another storage class leaves pointer empty, and the shader is
    // refused.
    if (op == kOpVariable && count >= 4 && w[2] == *variable && w[3] == kStorageClassUniform) pointer = w[1];
  });
  if (!pointer) return false;
  eachInstruction(words, [&](std::uint32_t op, std::uint32_t count, std::uint32_t* w) {
    // In OpTypePointer, word 1 is the pointer's id, word 2 the storage class and word 3 the type
    // pointed to, which is the struct carrying the Block decoration.
    if (op == kOpTypePointer && count == 4 && w[1] == *pointer && w[2] == kStorageClassUniform) block = w[3];
  });
  if (!block) return false;
  bool changed = false;
  eachInstruction(words, [&](std::uint32_t op, std::uint32_t count, std::uint32_t* w) {
    // Both decorations are three words long, so the change is made in place and no instruction
    // moves.
    if (op == kOpDecorate && count == 3 && w[1] == *block && w[2] == kDecorationBlock) {
      w[2] = kDecorationBufferBlock;
      changed = true;
    }
  });
  // False when the type carried no Block decoration to replace; createPipeline() then returns a
  // null handle.
  return changed;
}

}  // namespace

// Takes the first queue family that can compute on the first physical device that has one. Returns
// null when there is no such family or when any creation step fails; a failed build() ends the
// search rather than trying the next device.
std::shared_ptr<Device> Device::open() {
  keepCpuDriverResident();
  auto app = made<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
  app.pApplicationName = "z8 stand-in";
  app.apiVersion = VK_API_VERSION_1_1;
  auto info = made<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
  info.pApplicationInfo = &app;
  VkInstance instance = VK_NULL_HANDLE;
  if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) return nullptr;

  // From here on the Device owns the instance, so each early return below destroys it through the
  // destructor.
  std::shared_ptr<Device> device(new Device);
  device->instance_ = instance;
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance, &count, nullptr);
  std::vector<VkPhysicalDevice> physicals(count);
  vkEnumeratePhysicalDevices(instance, &count, physicals.data());
  // The second call writes back how many handles it really filled in, which can be fewer than the
  // first call announced.
  physicals.resize(count);
  for (std::uint32_t i = 0; i < physicals.size(); ++i) {
    std::uint32_t families = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicals[i], &families, nullptr);
    std::vector<VkQueueFamilyProperties> props(families);
    vkGetPhysicalDeviceQueueFamilyProperties(physicals[i], &families, props.data());
    for (std::uint32_t f = 0; f < families; ++f) {
      if ((props[f].queueFlags & VK_QUEUE_COMPUTE_BIT) == 0) continue;
      // Must be set before build(), which creates the timestamp query pool only when this is not
      // zero.
      device->timestampValidBits_ = props[f].timestampValidBits;
      if (!device->build(physicals[i], i, f)) return nullptr;
      ++liveObjects;
      // Records that this device was added to liveObjects, so that the destructor of a half-built
      // one does not subtract it.
      device->counted_ = true;
      return device;
    }
  }
  return nullptr;
}

// Creates everything the device needs before its first command. On failure it returns false
// without undoing anything; the destructor releases whatever had been created by then.
bool Device::build(VkPhysicalDevice physical, std::uint32_t index, std::uint32_t family) {
  physical_ = physical;
  physicalIndex_ = index;
  vkGetPhysicalDeviceProperties(physical, &properties_);
  vkGetPhysicalDeviceMemoryProperties(physical, &memory_);
  auto ids = made<VkPhysicalDeviceIDProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES);
  auto props2 = made<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
  props2.pNext = &ids;
  vkGetPhysicalDeviceProperties2(physical, &props2);
  // The LUID is the 8-byte adapter identifier used on Windows. Where the driver reports none,
  // luid_ is left untouched.
  if (ids.deviceLUIDValid) {
    std::uint64_t luid = 0;
    std::memcpy(&luid, ids.deviceLUID, sizeof luid);
    luid_ = luid;
  }

  const float priority = 1.0f;
  auto queue = made<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
  queue.queueFamilyIndex = family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  auto info = made<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  if (vkCreateDevice(physical, &info, nullptr, &device_) != VK_SUCCESS) return false;
  vkGetDeviceQueue(device_, family, 0, &queue_);

  // b0, t0, u0 of the shaders are bindings 0, 1 and 2 of set 0, all storage buffers (b0 as
  // parametersAsStorageBuffer explains).
  VkDescriptorSetLayoutBinding bindings[3]{};
  // These descriptor types must agree with what dispatch() writes and with what
  // parametersAsStorageBuffer() makes of the shader, since every pipeline shares this one layout.
  for (std::uint32_t b = 0; b < 3; ++b) {
    bindings[b].binding = b;
    bindings[b].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    bindings[b].descriptorCount = 1;
    bindings[b].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
  }
  auto setInfo = made<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
  setInfo.bindingCount = 3;
  setInfo.pBindings = bindings;
  if (vkCreateDescriptorSetLayout(device_, &setInfo, nullptr, &setLayout_) != VK_SUCCESS) return false;
  auto layoutInfo = made<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
  layoutInfo.setLayoutCount = 1;
  layoutInfo.pSetLayouts = &setLayout_;
  if (vkCreatePipelineLayout(device_, &layoutInfo, nullptr, &pipelineLayout_) != VK_SUCCESS) { return false; }

  auto poolInfo = made<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
  // Lets begin() reset one batch's command buffer on its own while the other batch may still be
  // running.
  poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  poolInfo.queueFamilyIndex = family;
  if (vkCreateCommandPool(device_, &poolInfo, nullptr, &commandPool_) != VK_SUCCESS) return false;

  // Zero valid bits means the queue family cannot write timestamps. No pool or slots exist then,
  // and the timestamp methods do nothing or return nothing.
  if (timestampValidBits_ != 0) {
    auto queryInfo = made<VkQueryPoolCreateInfo>(VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO);
    queryInfo.queryType = VK_QUERY_TYPE_TIMESTAMP;
    queryInfo.queryCount = kQuerySlots;
    if (vkCreateQueryPool(device_, &queryInfo, nullptr, &queryPool_) != VK_SUCCESS) return false;
    querySlotsTaken_.assign(kQuerySlots, false);
  }

  // The batches are sized once here and not resized later, so references returned by begin() stay
  // valid across flush().
  batches_.resize(kBatches);
  for (auto& batch : batches_) {
    auto alloc = made<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    alloc.commandPool = commandPool_;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(device_, &alloc, &batch.commands) != VK_SUCCESS) return false;
    auto fenceInfo = made<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    if (vkCreateFence(device_, &fenceInfo, nullptr, &batch.fence) != VK_SUCCESS) return false;
    // Three storage buffers for each of 64 sets, 192 descriptors in all, so the pool runs out of
    // sets and descriptors at the same moment.
    VkDescriptorPoolSize sizes[1] = {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3 * kSetsPerBatch}};
    auto descInfo = made<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    descInfo.maxSets = kSetsPerBatch;
    descInfo.poolSizeCount = 1;
    descInfo.pPoolSizes = sizes;
    if (vkCreateDescriptorPool(device_, &descInfo, nullptr, &batch.descriptors) != VK_SUCCESS) { return false; }
    auto arena = createBuffer(kArenaBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
    if (!arena) return false;
    batch.arena = *arena;
  }
  return true;
}

// Also runs for devices whose build() stopped midway, hence the null checks. The GPU must be idle
// before anything is destroyed, and the device and then the instance go last because everything
// else was created from them.
Device::~Device() {
  if (counted_) --liveObjects;
  if (device_ != VK_NULL_HANDLE) {
    vkDeviceWaitIdle(device_);
    collectGarbage();
    for (auto& batch : batches_) {
      // Destroying the pool frees its sets without a call for each one, so their share of the
      // count is taken off here.
      liveObjects -= batch.descriptorsUsed;
      destroyBuffer(batch.arena);
      if (batch.descriptors != VK_NULL_HANDLE) vkDestroyDescriptorPool(device_, batch.descriptors, nullptr);
      if (batch.fence != VK_NULL_HANDLE) vkDestroyFence(device_, batch.fence, nullptr);
    }
    if (queryPool_ != VK_NULL_HANDLE) vkDestroyQueryPool(device_, queryPool_, nullptr);
    // Destroying the pool also frees the batches' command buffers.
    if (commandPool_ != VK_NULL_HANDLE) vkDestroyCommandPool(device_, commandPool_, nullptr);
    if (pipelineLayout_ != VK_NULL_HANDLE) vkDestroyPipelineLayout(device_, pipelineLayout_, nullptr);
    if (setLayout_ != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device_, setLayout_, nullptr);
    vkDestroyDevice(device_, nullptr);
  }
  if (instance_ != VK_NULL_HANDLE) vkDestroyInstance(instance_, nullptr);
}

// Returns the first allowed type with all preferred flags, otherwise the first with the required
// ones, otherwise nothing. With allowed = 6 (bits 1 and 2) and hostVisible set, if type 1 is
// visible and coherent and type 2 is also cached, type 1 becomes the fallback but type 2 is
// returned.
std::optional<std::uint32_t> Device::memoryType(std::uint32_t allowed, bool hostVisible) const {
  // Host-visible memory is coherent (cached when offered); device memory prefers the GPU's own.
  const VkMemoryPropertyFlags need =
      hostVisible ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT : 0;
  // Device memory requires no flags at all, so any allowed type can serve as its fallback.
  const VkMemoryPropertyFlags prefer =
      need | (hostVisible ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  std::optional<std::uint32_t> fallback;
  for (std::uint32_t i = 0; i < memory_.memoryTypeCount; ++i) {
    if ((allowed & (1u << i)) == 0) continue;
    const auto flags = memory_.memoryTypes[i].propertyFlags;
    if ((flags & prefer) == prefer) return i;
    if ((flags & need) == need && !fallback) fallback = i;
  }
  return fallback;
}

// Creates a buffer with its own memory allocation, bound at offset 0. Buffers can always be copied
// from and to, because upload() and copy() may use them on either side. On failure, the partly
// made buffer is released and nothing is returned.
std::optional<Buffer> Device::createBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible) {
  Buffer b;
  b.size = size;
  auto info = made<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  info.size = size;
  info.usage = usage | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vkCreateBuffer(device_, &info, nullptr, &b.buffer) != VK_SUCCESS) return std::nullopt;
  ++liveObjects;
  VkMemoryRequirements needs{};
  vkGetBufferMemoryRequirements(device_, b.buffer, &needs);
  const auto type = memoryType(needs.memoryTypeBits, hostVisible);
  auto alloc = made<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  alloc.allocationSize = needs.size;
  // The 0 is only a filler: without a type, the condition below stops before vkAllocateMemory is
  // called.
  alloc.memoryTypeIndex = type.value_or(0);
  // Device memory the CPU can also see (a CPU driver, an integrated GPU) is mapped too, so that
  // uploads to an idle buffer need no staging copy.
  constexpr VkMemoryPropertyFlags kSeen = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  const bool map = hostVisible || (type && (memory_.memoryTypes[*type].propertyFlags & kSeen) == kSeen);
  // The order matters: memory is allocated, then bound, then mapped, and the first failure skips
  // the rest. The mapping lasts as long as the buffer.
  if (!type || vkAllocateMemory(device_, &alloc, nullptr, &b.memory) != VK_SUCCESS ||
      vkBindBufferMemory(device_, b.buffer, b.memory, 0) != VK_SUCCESS ||
      (map && vkMapMemory(device_, b.memory, 0, VK_WHOLE_SIZE, 0, &b.mapped) != VK_SUCCESS)) {
    destroyBuffer(b);
    return std::nullopt;
  }
  return b;
}

// Accepts empty or partly created buffers. Freeing the memory also ends its mapping, and the reset
// to an empty Buffer makes a second call harmless. The caller must know that the GPU is done with
// it; retire() is the way to release a buffer that may still be in use.
void Device::destroyBuffer(Buffer& b) {
  if (b.buffer != VK_NULL_HANDLE) {
    vkDestroyBuffer(device_, b.buffer, nullptr);
    --liveObjects;
  }
  if (b.memory != VK_NULL_HANDLE) vkFreeMemory(device_, b.memory, nullptr);
  b = Buffer{};
}

// Recorded or running commands may still refer to the buffer, so it is queued and destroyed only
// when the device is idle: at once if it already is, otherwise at a later retire() or flush(), or
// when the device is destroyed.
void Device::retire(Buffer buffer) {
  retiredBuffers_.push_back(buffer);
  collectGarbage();
}

void Device::retire(VkPipeline pipeline) {
  retiredPipelines_.push_back(pipeline);
  collectGarbage();
}

// Retired objects are not tied to a particular batch, so nothing is destroyed until no batch is
// recording or running.
void Device::collectGarbage() {
  if (!idle()) return;
  for (auto& b : retiredBuffers_) destroyBuffer(b);
  for (auto p : retiredPipelines_) vkDestroyPipeline(device_, p, nullptr);
  // Buffers are taken off the count inside destroyBuffer(), pipelines here.
  liveObjects -= retiredPipelines_.size();
  retiredBuffers_.clear();
  retiredPipelines_.clear();
}

// The shader words are taken by value because the parameter block is rewritten in them. Returns a
// null handle when the rewrite, the module or the pipeline fails; only a finished pipeline is
// counted.
VkPipeline Device::createPipeline(std::vector<std::uint32_t> spirv, const std::string& entry) {
  if (!parametersAsStorageBuffer(spirv)) return VK_NULL_HANDLE;
  auto moduleInfo = made<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
  moduleInfo.codeSize = spirv.size() * sizeof(std::uint32_t);
  moduleInfo.pCode = spirv.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(device_, &moduleInfo, nullptr, &module) != VK_SUCCESS) return VK_NULL_HANDLE;
  auto info = made<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
  info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = module;
  info.stage.pName = entry.c_str();
  info.layout = pipelineLayout_;
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (vkCreateComputePipelines(device_, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS) {
    pipeline = VK_NULL_HANDLE;
  } else {
    ++liveObjects;
  }
  // A pipeline no longer needs its shader module once created, so the module goes on success and
  // failure alike.
  vkDestroyShaderModule(device_, module, nullptr);
  return pipeline;
}

// Hands out the lowest free slot. Returns nothing when all are taken or when the queue has no
// timestamps, because the list is then empty.
std::optional<std::uint32_t> Device::takeQuerySlot() {
  for (std::uint32_t i = 0; i < querySlotsTaken_.size(); ++i) {
    if (!querySlotsTaken_[i]) {
      querySlotsTaken_[i] = true;
      return i;
    }
  }
  return std::nullopt;
}

void Device::giveQuerySlot(std::uint32_t slot) {
  if (slot < querySlotsTaken_.size()) querySlotsTaken_[slot] = false;
}

// Returns the batch now being recorded, starting it first if necessary. After two flushes in a row
// current_ is back at the first batch, and this blocks until the GPU has finished with it. Callers
// must fetch the batch again after a flush().
Device::Batch& Device::begin() {
  Batch& batch = batches_[current_];
  if (batch.recording) return batch;
  if (batch.submitted) {
    // The wait must come before the resets below: the command buffer, descriptor sets and staging
    // memory may not be touched while the GPU uses them. The fence must be unsignalled again
    // before it is submitted once more.
    vkWaitForFences(device_, 1, &batch.fence, VK_TRUE, UINT64_MAX);
    vkResetFences(device_, 1, &batch.fence);
    batch.submitted = false;
  }
  vkResetCommandBuffer(batch.commands, 0);
  vkResetDescriptorPool(device_, batch.descriptors, 0);
  liveObjects -= batch.descriptorsUsed;
  batch.descriptorsUsed = 0;
  batch.arenaUsed = 0;
  // A new serial for each recording lets submitted(), finished() and wait() tell work recorded now
  // from earlier work in the same batch.
  batch.serial = nextSerial_++;
  auto info = made<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
  info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(batch.commands, &info);
  batch.recording = true;
  return batch;
}

// Names the batch holding the commands recorded so far, to be passed to finished() or wait()
// later. With nothing being recorded it returns a default Submission.
Submission Device::recording() const {
  const Batch& batch = batches_[current_];
  return batch.recording ? Submission{current_, batch.serial} : Submission{};
}

bool Device::idle() {
  for (auto& batch : batches_) {
    if (batch.recording) return false;
    // The submitted flag stays set after the GPU finishes, until begin() reuses the batch, so the
    // fence has to be asked.
    if (batch.submitted && vkGetFenceStatus(device_, batch.fence) != VK_SUCCESS) return false;
  }
  return true;
}

// Writes directly into an idle mapped buffer; otherwise copies the data into the batch's arena and
// records a GPU copy, so that commands recorded earlier still see the old contents. Either way the
// caller may reuse its data on return.
void Device::upload(const Buffer& destination, VkDeviceSize offset, const void* data, VkDeviceSize size) {
  if (size == 0) return;
  // With no work recorded or running, nothing can read or write the buffer before this write
  // lands: written in place, as Direct3D's own drivers do for an idle resource.
  if (destination.mapped != nullptr && idle()) {
    // No explicit flush of the mapping is needed, because createBuffer() maps only coherent
    // memory.
    std::memcpy(static_cast<char*>(destination.mapped) + offset, data, size);
    return;
  }
  Batch* batch = &begin();
  // arenaUsed never exceeds the arena's size, so this unsigned subtraction cannot wrap.
  if (size > batch->arena.size - batch->arenaUsed) {
    flush();
    batch = &begin();
    if (size > batch->arena.size) {
      // The batch is idle after begin(); nothing recorded yet uses its arena.
      auto bigger = createBuffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
      if (!bigger) return;
      // The old arena is given up only once the new one exists. It can be destroyed directly,
      // without retire(), because begin() has waited for this batch's earlier work.
      destroyBuffer(batch->arena);
      batch->arena = *bigger;
    }
  }
  std::memcpy(static_cast<char*>(batch->arena.mapped) + batch->arenaUsed, data, size);
  VkBufferCopy region{batch->arenaUsed, offset, size};
  vkCmdCopyBuffer(batch->commands, batch->arena.buffer, destination.buffer, 1, &region);
  fullBarrier(batch->commands);
  // Rounds the space used up to a multiple of 256: 300 bytes take (300 + 255) with the low eight
  // bits cleared, which is 512.
  batch->arenaUsed += (size + 255) & ~VkDeviceSize{255};
  // An arena grown to fit one upload need not be a multiple of 256. At 8388609 bytes the rounding
  // gives 8388864, past the end, and the next subtraction above would wrap to a huge free space
  // without this limit.
  batch->arenaUsed = std::min(batch->arenaUsed, batch->arena.size);
}

// Records one compute dispatch; it runs once the batch is flushed. Returns false, with no command
// recorded for it, when no descriptor set can be allocated.
bool Device::dispatch(VkPipeline pipeline, const Buffer& constants, const Buffer& source, VkDeviceSize sourceOffset,
                      VkDeviceSize sourceRange, const Buffer& target, VkDeviceSize targetOffset,
                      VkDeviceSize targetRange, std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ) {
  Batch* batch = &begin();
  if (batch->descriptorsUsed == kSetsPerBatch) {
    flush();
    batch = &begin();
  }
  // Each dispatch gets a set of its own, since a set already bound by recorded commands must not
  // be rewritten before they have run.
  auto alloc = made<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
  alloc.descriptorPool = batch->descriptors;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &setLayout_;
  VkDescriptorSet set = VK_NULL_HANDLE;
  if (vkAllocateDescriptorSets(device_, &alloc, &set) != VK_SUCCESS) return false;
  ++batch->descriptorsUsed;
  ++liveObjects;
  // The order is that of the bindings: constants at 0, source at 1, target at 2. The constants are
  // bound whole, the other two by offset and range.
  VkDescriptorBufferInfo infos[3] = {{constants.buffer, 0, constants.size},
                                     {source.buffer, sourceOffset, sourceRange},
                                     {target.buffer, targetOffset, targetRange}};
  VkWriteDescriptorSet writes[3]{};
  for (std::uint32_t b = 0; b < 3; ++b) {
    writes[b].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    writes[b].dstSet = set;
    writes[b].dstBinding = b;
    writes[b].descriptorCount = 1;
    writes[b].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    writes[b].pBufferInfo = &infos[b];
  }
  vkUpdateDescriptorSets(device_, 3, writes, 0, nullptr);
  vkCmdBindPipeline(batch->commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
  vkCmdBindDescriptorSets(batch->commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout_, 0, 1, &set, 0, nullptr);
  vkCmdDispatch(batch->commands, groupsX, groupsY, groupsZ);
  fullBarrier(batch->commands);
  return true;
}

// Vulkan does not allow a copy region of zero bytes, so an empty copy records nothing and does not
// start a batch.
void Device::copy(const Buffer& destination, VkDeviceSize destinationOffset, const Buffer& source,
                  VkDeviceSize sourceOffset, VkDeviceSize size) {
  if (size == 0) return;
  Batch& batch = begin();
  VkBufferCopy region{sourceOffset, destinationOffset, size};
  vkCmdCopyBuffer(batch.commands, source.buffer, destination.buffer, 1, &region);
  fullBarrier(batch.commands);
}

void Device::writeTimestamp(std::uint32_t slot) {
  if (queryPool_ == VK_NULL_HANDLE) return;
  Batch& batch = begin();
  // A query must be reset before it is written again. Doing so in the command stream keeps the
  // reset in order with earlier uses of the same slot.
  vkCmdResetQueryPool(batch.commands, queryPool_, slot, 1);
  // The bottom-of-pipe stage puts the time after all earlier commands have completed.
  vkCmdWriteTimestamp(batch.commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, queryPool_, slot);
}

// Submits the batch being recorded and moves on to the next without waiting for the GPU. With
// nothing recorded it does nothing, so it can be called freely.
void Device::flush() {
  Batch& batch = batches_[current_];
  if (!batch.recording) return;
  vkEndCommandBuffer(batch.commands);
  auto submit = made<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &batch.commands;
  vkQueueSubmit(queue_, 1, &submit, batch.fence);
  batch.recording = false;
  batch.submitted = true;
  current_ = (current_ + 1) % batches_.size();
  collectGarbage();
}

// Serial 0 stands for no work and counts as done here, in finished() and in wait(). A different
// serial in the batch means it was reused, which happens only after the work had been submitted.
bool Device::submitted(const Submission& s) const {
  if (s.serial == 0) return true;
  const Batch& batch = batches_[s.batch];
  return batch.serial != s.serial || !batch.recording;
}

// Only asks and never submits: work still being recorded stays unfinished, however often this is
// called, until something flushes it.
bool Device::finished(const Submission& s) {
  if (s.serial == 0) return true;
  const Batch& batch = batches_[s.batch];
  if (batch.serial != s.serial) return true;  // the batch was reused, after its fence signalled
  if (batch.recording) return false;
  return vkGetFenceStatus(device_, batch.fence) == VK_SUCCESS;
}

// Submits the work first if it is still being recorded, because its fence could otherwise never
// signal. The fence is left signalled for begin() to reset, so waiting twice is fine.
void Device::wait(const Submission& s) {
  if (s.serial == 0) return;
  Batch& batch = batches_[s.batch];
  if (batch.serial != s.serial) return;
  if (batch.recording) flush();
  vkWaitForFences(device_, 1, &batch.fence, VK_TRUE, UINT64_MAX);
}

// Does not wait: a slot whose timestamp has not been written yet gives no value. The result is in
// device ticks, not nanoseconds.
std::optional<std::uint64_t> Device::readTimestamp(std::uint32_t slot) {
  if (queryPool_ == VK_NULL_HANDLE) return std::nullopt;
  std::uint64_t value = 0;
  if (vkGetQueryPoolResults(device_, queryPool_, slot, 1, sizeof value, &value, sizeof value, VK_QUERY_RESULT_64_BIT) !=
      VK_SUCCESS) {
    return std::nullopt;
  }
  // Keeps only the meaningful low bits; with 36 valid bits the mask is 2^36 - 1. All 64 bits are
  // left alone because shifting a 64-bit value by 64 is undefined.
  if (timestampValidBits_ < 64) value &= (std::uint64_t{1} << timestampValidBits_) - 1;
  return value;
}

// Staging arenas count as buffers, so a freshly opened device accounts for three: itself and two
// arenas. Retired objects count until they are really destroyed.
std::size_t liveVulkanObjects() { return liveObjects; }

}  // namespace z8::standin::vk
