// The byte source and sink the packetizer runs on: standard input and output in the program,
// memory in tests, the fuzzer and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z8::sdr {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `capacity` bytes into `buffer`; 0 at the end of the input or after an error.
  virtual size_t read(uint8_t* buffer, size_t capacity) = 0;
  // True when the input reported an error.
  virtual bool failed() const = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // How many of the n bytes were taken; fewer than n is a failed write.
  virtual size_t write(const uint8_t* data, size_t n) = 0;
  virtual bool flush() = 0;
};

// Serves a caller-owned buffer, optionally in short pieces.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size, size_t maxPiece = SIZE_MAX)
      : data_(data), size_(size), maxPiece_(maxPiece) {}
  size_t read(uint8_t* buffer, size_t capacity) override;
  bool failed() const override { return false; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t maxPiece_;
  size_t position_ = 0;
};

// Collects everything written into a vector.
class MemorySink : public ByteSink {
 public:
  size_t write(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return n;
  }
  bool flush() override { return true; }

  std::vector<uint8_t> bytes;
};

}  // namespace z8::sdr
