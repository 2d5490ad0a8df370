/*
 * Serves an HDR image row by row as interleaved float RGB signal, from either of two kinds of
 * picture. Plane images go through the colour module's row converter. 16-bit RGB images are only
 * scaled when they are already BT.2020; otherwise each row is decoded to linear light, multiplied
 * by a matrix and encoded again with the same transfer. The matrix and decoding table are built
 * once, when the signal is created, and its readers use them from there.
 */
#include "z8/rendition/signal_source.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "z8/colour/light_level.h"
#include "z8/colour/primaries.h"
#include "z8/hif/cicp.h"
#include "z8/bytes.h"

namespace z8::rendition {
namespace {

class PlaneReader final : public SignalSource::Reader {
 public:
  PlaneReader(const picture::PlaneSource& image, const colour::ConversionOptions& signal) : rows_(image, signal) {}
  void row(uint32_t y, float* rgb) override { rows_.row(y, rgb); }

 private:
  colour::SignalRows rows_;
};

// PQ in cd/m2 over the 10,000 of its range; HLG in scene light of [0, 1].
constexpr double kPqRange = 10'000.0;
constexpr double kHlgA = 0.17883277, kHlgB = 0.28466892, kHlgC = 0.55991073;

// The two branches meet at e = 0.5, where 0.25 / 3 gives 1/12, the threshold at which sceneToHlg
// switches back.
double hlgToScene(double e) { return e <= 0.5 ? e * e / 3 : (std::exp((e - kHlgC) / kHlgA) + kHlgB) / 12; }

float sceneToHlg(float light) {
  // Written as a negated test so that NaN gives 0 too, along with the negative values a primaries
  // matrix can produce.
  if (!(light > 0.0f)) return 0.0f;
  if (light >= 1.0f) return 1.0f;
  return light <= 1.0f / 12 ? std::sqrt(3 * light) : float(kHlgA) * std::log(12 * light - float(kHlgB)) + float(kHlgC);
}

// `light` as a share of PQ's range.
float lightToPq(float light) {
  constexpr float m1 = 2610.0f / 16384, m2 = 2523.0f / 4096 * 128, c1 = 3424.0f / 4096, c2 = 2413.0f / 4096 * 32,
                  c3 = 2392.0f / 4096 * 32;
  if (!(light > 0.0f)) return 0.0f;
  if (light >= 1.0f) return 1.0f;
  const float p = std::pow(light, m1);
  return std::pow((c1 + c2 * p) / (1 + c3 * p), m2);
}

class RgbReader final : public SignalSource::Reader {
 public:
  RgbReader(const picture::RgbImage& image, bool pq, const std::optional<std::array<float, 9>>& toBt2020,
            const std::shared_ptr<const std::vector<float>>& light)
      : image_(image), pq_(pq), toBt2020_(toBt2020), light_(light) {}

  void row(uint32_t y, float* rgb) override {
    const uint8_t* in = image_.row(y);
    if (!toBt2020_) {
      // These are already BT.2020 codes, so 65535 simply becomes 1.0; light_ is null on this path.
      for (size_t i = 0; i < size_t(image_.width) * 3; ++i) rgb[i] = float(loadBe16(in + 2 * i)) / 65535.0f;
      return;
    }
    const std::array<float, 9>& m = *toBt2020_;
    const float* light = light_->data();
    for (uint32_t x = 0; x < image_.width; ++x, in += 6, rgb += 3) {
      // The raw 16-bit code is the index, so the table needs all 65536 entries for this unchecked
      // lookup.
      const float r = light[loadBe16(in)], g = light[loadBe16(in + 2)], b = light[loadBe16(in + 4)];
      for (int c = 0; c < 3; ++c) {
        const float v = m[size_t(3 * c)] * r + m[size_t(3 * c + 1)] * g + m[size_t(3 * c + 2)] * b;
        rgb[c] = pq_ ? lightToPq(v) : sceneToHlg(v);
      }
    }
  }

 private:
  const picture::RgbImage& image_;
  const bool pq_;
  // Refers to the signal's own member, so the RgbSignal must outlive its readers and stay where it
  // is.
  const std::optional<std::array<float, 9>>& toBt2020_;
  std::shared_ptr<const std::vector<float>> light_;
};

}  // namespace

PlaneSignal::PlaneSignal(const picture::PlaneSource& image, const colour::ConversionOptions& signal)
    : image_(image), signal_(signal) {
  width = image.width;
  height = image.height;
}

std::unique_ptr<SignalSource::Reader> PlaneSignal::reader() const {
  return std::make_unique<PlaneReader>(image_, signal_);
}

std::optional<RgbSignal> RgbSignal::of(const picture::RgbImage& image, uint32_t primaries, uint32_t transfer) {
  using namespace hif::cicp;
  // The size check guarantees three words per pixel for row(); widening to size_t first keeps the
  // product from wrapping at 32 bits.
  if ((transfer != kTransferPq && transfer != kTransferHlg) || image.bitDepth != 16 || image.channels != 3 ||
      image.words.size() < size_t(image.width) * image.height * 3)
    return std::nullopt;
  RgbSignal s(image, transfer == kTransferPq);
  s.width = image.width;
  s.height = image.height;
  // Leaving the matrix unset is what tells row() to scale only.
  if (primaries == kPrimariesBt2020) return s;
  const std::optional<std::array<double, 9>> m = colour::primariesConversion(primaries, kPrimariesBt2020);
  if (!m) return std::nullopt;
  std::array<float, 9> toBt2020;
  for (size_t i = 0; i < 9; ++i) toBt2020[i] = float((*m)[i]);
  s.toBt2020_ = toBt2020;
  auto light = std::make_shared<std::vector<float>>(65536);
  // Both transfers decode to a share of full range, as lightToPq and sceneToHlg expect: 1,000
  // cd/m2 in PQ is stored as 0.1.
  for (uint32_t v = 0; v < 65536; ++v)
    (*light)[v] = float(s.pq_ ? colour::pqToLight(v / 65535.0) / kPqRange : hlgToScene(v / 65535.0));
  s.light_ = std::move(light);
  return s;
}

std::unique_ptr<SignalSource::Reader> RgbSignal::reader() const {
  return std::make_unique<RgbReader>(image_, pq_, toBt2020_, light_);
}

}  // namespace z8::rendition
