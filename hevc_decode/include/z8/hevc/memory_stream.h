// In-memory byte source and sink, with the faults a real stream can show, for tests and fuzzing.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "z8/hevc/byte_stream.h"

namespace z8::hevc {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t read(uint8_t* data, size_t n) override {
    size_t available = bytes_.size() - position_;
    size_t count = std::min(n, available);
    if (count) std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
    if (count < n && failAtEnd_) failed_ = true;
    return count;
  }
  bool failed() const override { return failed_; }

  // Reports the end of the bytes as a read error instead of a clean end of input.
  void failAtEnd() { failAtEnd_ = true; }
  size_t consumed() const { return position_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool failAtEnd_ = false;
  bool failed_ = false;
};

class MemorySink final : public ByteSink {
 public:
  size_t write(const uint8_t* data, size_t n) override {
    size_t count = std::min(n, capacity_ - bytes.size());
    bytes.insert(bytes.end(), data, data + count);
    return count;
  }
  bool flush() override { return !failFlush; }

  std::vector<uint8_t> bytes;
  // Accepts at most this many bytes in all, like a full disk.
  void limitTo(size_t capacity) { capacity_ = capacity; }
  bool failFlush = false;

 private:
  size_t capacity_ = std::numeric_limits<size_t>::max();
};

}  // namespace z8::hevc
