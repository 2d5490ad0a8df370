/*
 * Provides the storage behind the picture types: allocation of large buffers, plane sizes, row
 * copies and row addresses. The pixel vectors reach allocatePicture and freePicture through their
 * allocator, and both choose their path from the byte count. YcbcrImage copies rows out to the
 * caller, while RgbImage hands out pointers into its own buffer, which hold until that buffer is
 * resized.
 */
#include "z8/picture/image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace z8::picture {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kLarge = size_t(8) << 20;

// Rounds up to a multiple of 2 MiB: 9 MiB becomes 10 MiB, and 10 MiB stays as it is.
size_t roundUp(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocatePicture(size_t bytes) {
  if (bytes < kLarge) return ::operator new(bytes);
  void* p = ::operator new(roundUp(bytes), std::align_val_t(kHugePage));
#ifdef MADV_HUGEPAGE
  ::madvise(p, roundUp(bytes), MADV_HUGEPAGE);  // advice only: ignore a refusal
#endif
  return p;
}

// Needs the same byte count as the allocation: it alone tells which form of delete matches, and a
// mismatch is undefined behaviour.
void freePicture(void* p, size_t bytes) {
  if (bytes < kLarge)
    ::operator delete(p);
  else
    ::operator delete(p, std::align_val_t(kHugePage));
}

void PlaneSource::setSize(uint32_t w, uint32_t h, uint32_t format) {
  width = w;
  height = h;
  chromaFormat = format;
  // An odd size keeps its last column: 5 x 5 gives 3 x 3 chroma for format 1 and 3 x 5 otherwise.
  chromaWidth = (w + 1) / 2;
  chromaHeight = format == 1 ? (h + 1) / 2 : h;
}

YcbcrImage YcbcrImage::blank(uint32_t width, uint32_t height, uint32_t chromaFormat) {
  YcbcrImage img;
  img.setSize(width, height, chromaFormat);
  img.y.assign(size_t(width) * height, 0);
  img.cb.assign(size_t(img.chromaWidth) * img.chromaHeight, 0);
  img.cr.assign(img.cb.size(), 0);
  return img;
}

void YcbcrImage::lumaRow(uint32_t row, uint16_t* out) const {
  std::memcpy(out, y.data() + size_t(row) * width, width * sizeof(uint16_t));
}

void YcbcrImage::chromaRows(uint32_t row, uint16_t* cbOut, uint16_t* crOut) const {
  std::memcpy(cbOut, cb.data() + size_t(row) * chromaWidth, chromaWidth * sizeof(uint16_t));
  std::memcpy(crOut, cr.data() + size_t(row) * chromaWidth, chromaWidth * sizeof(uint16_t));
}

void RgbImage::allocate(uint32_t w, uint32_t h, unsigned bits, unsigned channelCount) {
  width = w;
  height = h;
  bitDepth = bits;
  channels = channelCount;
  // Only the buffer for this depth holds samples afterwards. Samples added by the resize are not
  // cleared, so they must be written before they are read.
  if (bits == 16)
    words.resize(size_t(w) * h * channels), bytes.clear();
  else
    bytes.resize(size_t(w) * h * channels), words.clear();
}

uint8_t* RgbImage::row(uint32_t y) {
  uint8_t* base = bitDepth == 16 ? reinterpret_cast<uint8_t*>(words.data()) : bytes.data();
  return base + size_t(y) * rowBytes();
}

const uint8_t* RgbImage::row(uint32_t y) const { return const_cast<RgbImage*>(this)->row(y); }

}  // namespace z8::picture
