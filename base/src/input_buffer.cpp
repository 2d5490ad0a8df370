/*
 * A movable byte buffer that owns one heap block. Growing it replaces the block, so pointers into
 * the old one go stale; on Linux, blocks of 4 MiB and more are aligned and advised for huge pages.
 */
#include "z8/base/input_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace z8 {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMinimum = size_t(64) << 10;

size_t roundUp(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

uint8_t* allocate(size_t bytes) {
#ifdef __linux__
  // aligned_alloc expects a multiple of the alignment, which reserve ensures by rounding such
  // sizes up.
  void* p = bytes >= 2 * kHugePage ? std::aligned_alloc(kHugePage, bytes) : std::malloc(bytes);
  if (p && bytes >= 2 * kHugePage) ::madvise(p, bytes, MADV_HUGEPAGE);  // advice only: ignore a refusal
#else
  void* p = std::malloc(bytes);
#endif
  if (!p) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

}  // namespace

InputBuffer::InputBuffer(InputBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

InputBuffer& InputBuffer::operator=(InputBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

InputBuffer::~InputBuffer() { release(); }

void InputBuffer::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void InputBuffer::reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  // 100 bytes become 64 KiB, 1 MiB stays as it is, and 5 MiB becomes 6 MiB.
  size_t bytes = capacity < kMinimum ? kMinimum : capacity >= 2 * kHugePage ? roundUp(capacity) : capacity;
  // Allocated before anything changes: if this throws, the old block and its contents remain in
  // place.
  uint8_t* p = allocate(bytes);
  if (size_ > 0) std::memcpy(p, data_, size_);
  std::free(data_);
  data_ = p;
  capacity_ = bytes;
}

}  // namespace z8
