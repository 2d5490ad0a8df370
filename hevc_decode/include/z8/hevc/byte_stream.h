// Where the decoder reads requests from and writes records to. The program wraps its standard
// streams; tests and the fuzz target use memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace z8::hevc {

class ByteSource {
 public:
  // Reads up to n bytes; returns fewer only at the end of the input or after an error.
  virtual size_t read(uint8_t* data, size_t n) = 0;
  // The error indicator: true once a read failed for a reason other than the end of input.
  virtual bool failed() const = 0;

 protected:
  ~ByteSource() = default;
};

class ByteSink {
 public:
  // Writes up to n bytes; returns how many were accepted.
  virtual size_t write(const uint8_t* data, size_t n) = 0;
  // False when buffered bytes could not be delivered.
  virtual bool flush() = 0;

 protected:
  ~ByteSink() = default;
};

class StdioSource final : public ByteSource {
 public:
  explicit StdioSource(std::FILE* file) : file_(file) {}
  size_t read(uint8_t* data, size_t n) override { return std::fread(data, 1, n, file_); }
  bool failed() const override { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
};

class StdioSink final : public ByteSink {
 public:
  explicit StdioSink(std::FILE* file) : file_(file) {}
  size_t write(const uint8_t* data, size_t n) override { return std::fwrite(data, 1, n, file_); }
  bool flush() override { return std::fflush(file_) == 0; }

 private:
  std::FILE* file_;
};

}  // namespace z8::hevc
