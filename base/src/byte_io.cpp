#include "z8/base/byte_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace z8 {

uint64_t ByteSink::writeGathered(std::span<const ConstBytes> pieces) {
  uint64_t total = 0;
  for (const ConstBytes& piece : pieces) {
    if (piece.empty()) continue;
    size_t n = write(piece.data(), piece.size());
    total += n;
    if (n < piece.size()) break;
  }
  return total;
}

uint64_t StdioSource::sizeHint() const {
#ifndef _WIN32
  struct stat st {};
  if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return uint64_t(st.st_size);
#endif
  return 0;
}

uint64_t StdioSink::writeGathered(std::span<const ConstBytes> pieces) {
#ifdef _WIN32
  return ByteSink::writeGathered(pieces);
#else
  // A few small pieces go through the stdio buffer as before, so that a small stream still
  // meets a full device only at the final flush.
  uint64_t sum = 0;
  for (const ConstBytes& piece : pieces) sum += piece.size();
  if (sum < BUFSIZ) return ByteSink::writeGathered(pieces);
  if (std::fflush(file_) != 0) return 0;
  const int fd = ::fileno(file_);
  constexpr size_t kBatch = 512;  // well under every system's IOV_MAX
  iovec batch[kBatch];
  uint64_t total = 0;
  size_t next = 0;    // first piece not yet in a batch
  size_t offset = 0;  // bytes of that piece already written
  while (next < pieces.size()) {
    size_t count = 0;
    for (size_t k = next; k < pieces.size() && count < kBatch; ++k) {
      const size_t skip = k == next ? offset : 0;
      if (pieces[k].size() == skip) continue;
      batch[count++] = {const_cast<uint8_t*>(pieces[k].data() + skip), pieces[k].size() - skip};
    }
    if (count == 0) break;
    ssize_t w = ::writev(fd, batch, int(count));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return total;
    total += uint64_t(w);
    // Step past what was written, which may end inside a piece.
    size_t left = size_t(w);
    while (next < pieces.size() && left >= pieces[next].size() - offset) {
      left -= pieces[next].size() - offset;
      offset = 0;
      ++next;
    }
    offset += left;
  }
  return total;
#endif
}

size_t MemorySource::read(uint8_t* data, size_t n) {
  size_t count = std::min({n, maxPiece_, bytes_.size() - position_});
  if (count > 0) std::memcpy(data, bytes_.data() + position_, count);
  position_ += count;
  if (count < n && position_ == bytes_.size() && failAtEnd_) failed_ = true;
  return count;
}

size_t MemorySink::write(const uint8_t* data, size_t n) {
  size_t count = std::min(n, capacity_ - bytes.size());
  bytes.insert(bytes.end(), data, data + count);
  return count;
}

}  // namespace z8
