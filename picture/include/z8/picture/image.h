// Pictures inside the host: a source of decoded Y'CbCr rows, and the R'G'B' result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace z8::picture {

// Rows of 10-bit codes of the whole image. Chroma is half width (rounded up), and half
// height for 4:2:0 (rounded up). Rows are handed out one at a time so that the conversion
// can read the decoded tiles in place instead of copying them into one picture first.
class PlaneSource {
 public:
  virtual ~PlaneSource() = default;
  uint32_t width = 0, height = 0;
  uint32_t chromaFormat = 1;  // 1 (4:2:0) or 2 (4:2:2)
  uint32_t chromaWidth = 0, chromaHeight = 0;

  virtual void lumaRow(uint32_t y, uint16_t* out) const = 0;
  virtual void chromaRows(uint32_t cy, uint16_t* cb, uint16_t* cr) const = 0;
  // Told by a conversion as it goes down the picture: it reads no luma row above `lumaRows`
  // and no chroma row above `chromaRows` again. A source may then free them; this one keeps
  // them.
  virtual void passed(uint32_t lumaRows, uint32_t chromaRows) const { (void)lumaRows, (void)chromaRows; }

 protected:
  void setSize(uint32_t w, uint32_t h, uint32_t format);
};

// Planes held whole, tightly packed.
class YcbcrImage : public PlaneSource {
 public:
  std::vector<uint16_t> y, cb, cr;

  static YcbcrImage blank(uint32_t width, uint32_t height, uint32_t chromaFormat);
  void lumaRow(uint32_t row, uint16_t* out) const override;
  void chromaRows(uint32_t row, uint16_t* cbOut, uint16_t* crOut) const override;
};

// Large buffers of whole pictures: backed by huge pages where the system offers them, since a
// 72 MB picture in 4 KiB pages costs 18,000 page faults, as much time as converting it.
void* allocatePicture(size_t bytes);
void freePicture(void* p, size_t bytes);

// Bytes that are written before they are read: resizing does not clear them, which saves a
// pass over the picture.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(allocatePicture(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { freePicture(p, n * sizeof(T)); }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PixelBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;
using PixelWords = std::vector<uint16_t, UninitialisedAllocator<uint16_t>>;

// A w x h picture turned by q quarter turns anticlockwise, as the image is shown: source pixel
// (x, y) lands at q=1: (y, w-1-x); q=2: (w-1-x, h-1-y); q=3: (h-1-y, x).
struct QuarterTurns {
  uint32_t w = 0, h = 0, q = 0;

  bool sideways() const { return q == 1 || q == 3; }
  uint32_t width() const { return sideways() ? h : w; }
  uint32_t height() const { return sideways() ? w : h; }
  // The turned picture's pixel index of source pixel (x, y).
  size_t at(uint32_t x, uint32_t y) const {
    switch (q) {
      case 1: return size_t(w - 1 - x) * h + y;
      case 2: return size_t(h - 1 - y) * w + (w - 1 - x);
      case 3: return size_t(x) * h + (h - 1 - y);
      default: return size_t(y) * w + x;
    }
  }
  // From the index of (x, y) to that of (x + 1, y).
  ptrdiff_t step() const {
    switch (q) {
      case 1: return -ptrdiff_t(h);
      case 2: return -1;
      case 3: return ptrdiff_t(h);
      default: return 1;
    }
  }
};

// Interleaved R'G'B' rows as PNG stores them: 8-bit samples in `bytes`, or 16-bit samples in
// `words`, each word holding its sample in big-endian byte order. With 4 channels an alpha
// sample (not premultiplied) follows each pixel's blue, as in PNG's RGBA.
struct RgbImage {
  uint32_t width = 0, height = 0;
  unsigned bitDepth = 16;
  unsigned channels = 3;
  PixelBytes bytes;
  PixelWords words;

  void allocate(uint32_t w, uint32_t h, unsigned bits, unsigned channelCount = 3);
  size_t pixelBytes() const { return channels * (bitDepth / 8); }
  size_t rowBytes() const { return size_t(width) * pixelBytes(); }
  uint8_t* row(uint32_t y);
  const uint8_t* row(uint32_t y) const;
};

// One 8-bit code per pixel (a gain map).
struct GreyImage {
  uint32_t width = 0, height = 0;
  PixelBytes bytes;
};

}  // namespace z8::picture
