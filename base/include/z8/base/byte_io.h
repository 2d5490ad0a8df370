// The byte source and sink a program core runs on: standard streams in the programs, memory in
// tests, fuzz targets and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <vector>

namespace z8 {

// Bytes in place: a piece of a gathered write.
using ConstBytes = std::span<const uint8_t>;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into `data`. Fewer only at the end of the input, after an error, or where the
  // source hands its bytes over in pieces; 0 at the end.
  virtual size_t read(uint8_t* data, size_t n) = 0;
  // True once a read failed for a reason other than the end of the input.
  virtual bool failed() const = 0;
  // How many bytes the source expects to hand over where it knows (a regular file), else 0;
  // only a hint for sizing a buffer.
  virtual uint64_t sizeHint() const { return 0; }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // How many of the n bytes were taken; fewer than n is a failed write.
  virtual size_t write(const uint8_t* data, size_t n) = 0;
  // False when buffered bytes could not be delivered.
  virtual bool flush() = 0;
  // The pieces in order; how many bytes were taken in all, fewer than their sum being a failed
  // write. One write per piece unless the sink can do better.
  virtual uint64_t writeGathered(std::span<const ConstBytes> pieces);
};

class StdioSource final : public ByteSource {
 public:
  explicit StdioSource(std::FILE* file) : file_(file) {}
  size_t read(uint8_t* data, size_t n) override { return std::fread(data, 1, n, file_); }
  bool failed() const override { return std::ferror(file_) != 0; }
  uint64_t sizeHint() const override;

 private:
  std::FILE* file_;
};

// fwrite may take bytes into the stdio buffer and fail only when they are flushed later, so a
// full device usually shows up at the flush.
class StdioSink final : public ByteSink {
 public:
  explicit StdioSink(std::FILE* file) : file_(file) {}
  size_t write(const uint8_t* data, size_t n) override { return std::fwrite(data, 1, n, file_); }
  bool flush() override { return std::fflush(file_) == 0; }
  // On POSIX systems the pieces go out with vectored writes on the descriptor, after the
  // stdio buffer, without being copied.
  uint64_t writeGathered(std::span<const ConstBytes> pieces) override;

 private:
  std::FILE* file_;
};

// Serves caller-owned bytes, optionally in short pieces, with the faults a real stream can show.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes, size_t maxPiece = std::numeric_limits<size_t>::max())
      : bytes_(bytes), maxPiece_(maxPiece) {}
  MemorySource(const uint8_t* data, size_t size, size_t maxPiece = std::numeric_limits<size_t>::max())
      : MemorySource(std::span<const uint8_t>(data, size), maxPiece) {}

  size_t read(uint8_t* data, size_t n) override;
  bool failed() const override { return failed_; }
  uint64_t sizeHint() const override { return bytes_.size() - position_; }

  // Reports the end of the bytes as a read error instead of a clean end of input.
  void failAtEnd() { failAtEnd_ = true; }
  size_t consumed() const { return position_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t maxPiece_;
  size_t position_ = 0;
  bool failAtEnd_ = false;
  bool failed_ = false;
};

// Collects everything written; can stand in for a full device or a failing flush.
class MemorySink final : public ByteSink {
 public:
  size_t write(const uint8_t* data, size_t n) override;
  bool flush() override { return !failFlush; }

  // Accepts at most this many bytes in all, like a full disk.
  void limitTo(size_t capacity) { capacity_ = capacity; }

  std::vector<uint8_t> bytes;
  bool failFlush = false;

 private:
  size_t capacity_ = std::numeric_limits<size_t>::max();
};

}  // namespace z8
