// What the SDR rendition reads: the picture as BT.2020 non-linear R'G'B' floats in [0, 1] (PQ or
// HLG, as the library takes them), one source row at a time, from decoded Y'CbCr codes or from
// an R'G'B' picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "z8/colour/colour_conversion.h"
#include "z8/picture/image.h"

namespace z8::rendition {

class SignalSource {
 public:
  // One per thread.
  class Reader {
   public:
    virtual ~Reader() = default;
    // R', G', B' of the `width` pixels of row y.
    virtual void row(uint32_t y, float* rgb) = 0;
  };
  virtual ~SignalSource() = default;
  virtual std::unique_ptr<Reader> reader() const = 0;
  uint32_t width = 0, height = 0;
};

// Decoded codes converted as `signal` says (matrix, range, chroma siting; not its rotation).
class PlaneSignal final : public SignalSource {
 public:
  PlaneSignal(const picture::PlaneSource& image, const colour::ConversionOptions& signal);
  std::unique_ptr<Reader> reader() const override;

 private:
  const picture::PlaneSource& image_;
  const colour::ConversionOptions& signal_;
};

// A 16-bit R'G'B' picture (PNG's big-endian words, 3 channels) in H.273 `primaries`, `transfer`
// 16 (PQ) or 18 (HLG). BT.2020 primaries are read as they are; others are carried to BT.2020 in
// linear light (PQ's display light, HLG's scene light, which its OOTF keeps apart from the
// primaries), what falls outside BT.2020 clipped there.
class RgbSignal final : public SignalSource {
 public:
  // Nothing for primaries without known chromaticities, a transfer other than PQ and HLG or a
  // picture not of that form.
  static std::optional<RgbSignal> of(const picture::RgbImage& image, uint32_t primaries, uint32_t transfer);
  std::unique_ptr<Reader> reader() const override;

 private:
  RgbSignal(const picture::RgbImage& image, bool pq) : image_(image), pq_(pq) {}
  const picture::RgbImage& image_;
  bool pq_ = true;
  std::optional<std::array<float, 9>> toBt2020_;     // none for BT.2020 itself
  std::shared_ptr<const std::vector<float>> light_;  // of each word, with toBt2020_
};

}  // namespace z8::rendition
