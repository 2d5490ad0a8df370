// Memory for a whole input. It is not cleared before the input is read into it (the read writes
// every byte that is used), and a large one sits on huge pages where the system offers them: a
// 64 MiB input in 4 KiB pages costs 16,000 page faults, several times the read itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace z8 {

class InputBuffer {
 public:
  InputBuffer() = default;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  InputBuffer(InputBuffer&& other) noexcept;
  InputBuffer& operator=(InputBuffer&& other) noexcept;
  ~InputBuffer();

  // Room for at least `capacity` bytes, keeping the bytes held so far. Throws std::bad_alloc.
  void reserve(size_t capacity);
  // Forgets the bytes, keeps the memory.
  void clear() { size_ = 0; }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  // The first `size` bytes of the memory now hold input; at most the capacity.
  void setSize(size_t size) { size_ = size; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  void release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace z8
