// The Vulkan machinery under the GPU world: one logical device per Direct3D device, buffers in
// the memory their usage asks for, and a ring of command batches that Flush submits.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace z8::standin::vk {

struct Buffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize size = 0;
  void* mapped = nullptr;  // buffers in memory the CPU sees stay mapped
};

// Where a batch stands, for fence-status questions about work recorded into it.
struct Submission {
  std::size_t batch = 0;
  std::uint64_t serial = 0;  // 0: nothing was recorded
};

class Device {
 public:
  // Null when there is no Vulkan device with a compute queue or any step fails.
  static std::shared_ptr<Device> open();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const VkPhysicalDeviceProperties& properties() const { return properties_; }
  std::uint32_t physicalIndex() const { return physicalIndex_; }
  std::optional<std::uint64_t> luid() const { return luid_; }
  std::uint32_t timestampValidBits() const { return timestampValidBits_; }

  std::optional<Buffer> createBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool hostVisible);
  // Destroyed once no batch can still use it.
  void retire(Buffer buffer);

  VkPipeline createPipeline(std::vector<std::uint32_t> spirv, const std::string& entry);
  void retire(VkPipeline pipeline);

  // A slot of the device's timestamp pool, or nothing when it is full.
  std::optional<std::uint32_t> takeQuerySlot();
  void giveQuerySlot(std::uint32_t slot);

  // Recording into the current batch (started on first use).
  void upload(const Buffer& destination, VkDeviceSize offset, const void* data, VkDeviceSize size);
  bool dispatch(VkPipeline pipeline, const Buffer& constants, const Buffer& source, VkDeviceSize sourceOffset,
                VkDeviceSize sourceRange, const Buffer& target, VkDeviceSize targetOffset, VkDeviceSize targetRange,
                std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ);
  void copy(const Buffer& destination, VkDeviceSize destinationOffset, const Buffer& source, VkDeviceSize sourceOffset,
            VkDeviceSize size);
  void writeTimestamp(std::uint32_t slot);
  // The batch now recording (what the work just recorded will finish with).
  Submission recording() const;

  void flush();
  // True when the work of `submission` has finished on the GPU; never submits.
  bool finished(const Submission& submission);
  bool submitted(const Submission& submission) const;
  void wait(const Submission& submission);
  std::optional<std::uint64_t> readTimestamp(std::uint32_t slot);

 private:
  struct Batch {
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    VkDescriptorPool descriptors = VK_NULL_HANDLE;
    std::uint32_t descriptorsUsed = 0;
    Buffer arena;
    VkDeviceSize arenaUsed = 0;
    std::uint64_t serial = 0;
    bool recording = false;
    bool submitted = false;
  };

  Device() = default;
  bool build(VkPhysicalDevice physical, std::uint32_t index, std::uint32_t family);
  std::optional<std::uint32_t> memoryType(std::uint32_t allowed, bool hostVisible) const;
  Batch& begin();
  // No batch is recording and every submitted one has finished.
  bool idle();
  void destroyBuffer(Buffer& buffer);
  void collectGarbage();

  VkInstance instance_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  std::uint32_t physicalIndex_ = 0;
  VkPhysicalDeviceProperties properties_{};
  VkPhysicalDeviceMemoryProperties memory_{};
  std::optional<std::uint64_t> luid_;
  std::uint32_t timestampValidBits_ = 0;
  VkDescriptorSetLayout setLayout_ = VK_NULL_HANDLE;
  VkPipelineLayout pipelineLayout_ = VK_NULL_HANDLE;
  VkCommandPool commandPool_ = VK_NULL_HANDLE;
  VkQueryPool queryPool_ = VK_NULL_HANDLE;
  std::vector<bool> querySlotsTaken_;
  std::vector<Batch> batches_;
  std::size_t current_ = 0;
  std::uint64_t nextSerial_ = 1;
  std::vector<Buffer> retiredBuffers_;
  std::vector<VkPipeline> retiredPipelines_;
  bool counted_ = false;
};

// Devices, buffers, pipelines and descriptor sets the stand-in holds, over all devices.
std::size_t liveVulkanObjects();

}  // namespace z8::standin::vk
