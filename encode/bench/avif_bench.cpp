// The AV1 encoders Debian's libavif can use, on one 16-bit HDR picture coded as the AVIF writer
// codes it (10-bit, full range, CICP 9/16/9, the writer's quantizer), for speed against size:
// libaom at the writer's speed and slower, rav1e, and SVT-AV1, which codes only 4:2:0 (so beside
// libaom's 4:2:0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <avif/avif.h>

namespace {

// A 1920 x 1280 PQ picture with texture: a light ramp under a colour wash and fine grain.
const std::vector<uint16_t>& picture() {
  static const std::vector<uint16_t> rgb = [] {
    std::vector<uint16_t> p(size_t(1920) * 1280 * 3);
    uint32_t noise = 7;
    for (uint32_t y = 0; y < 1280; ++y)
      for (uint32_t x = 0; x < 1920; ++x) {
        noise = noise * 1103515245u + 12345u;
        const double base = 0.2 + 0.5 * x / 1920.0 + 0.05 * std::sin(y / 17.0), grain = double(noise >> 24) / 2550.0;
        for (int c = 0; c < 3; ++c)
          p[(size_t(y) * 1920 + x) * 3 + size_t(c)] =
              uint16_t(std::lround(65535 * std::fmin(1.0, base * (0.8 + 0.1 * c) + grain)));
      }
    return p;
  }();
  return rgb;
}

void Encode(benchmark::State& state, avifCodecChoice codec, int speed, avifPixelFormat format) {
  size_t size = 0;
  for (auto _ : state) {
    avifImage* image = avifImageCreate(1920, 1280, 10, format);
    image->colorPrimaries = 9, image->transferCharacteristics = 16, image->matrixCoefficients = 9;
    image->yuvRange = AVIF_RANGE_FULL;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGB, rgb.depth = 16;
    rgb.pixels = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(picture().data()));
    rgb.rowBytes = 1920 * 6;
    avifImageRGBToYUV(image, &rgb);
    avifEncoder* encoder = avifEncoderCreate();
    encoder->codecChoice = codec, encoder->speed = speed, encoder->maxThreads = 8;
    encoder->minQuantizer = encoder->maxQuantizer = 8;
    avifRWData out = AVIF_DATA_EMPTY;
    const avifResult r = avifEncoderWrite(encoder, image, &out);
    size = out.size;
    avifRWDataFree(&out);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    if (r != AVIF_RESULT_OK) {
      state.SkipWithError(avifResultToString(r));
      break;
    }
  }
  state.counters["bytes"] = double(size);
}

BENCHMARK_CAPTURE(Encode, aom_speed6_444, AVIF_CODEC_CHOICE_AOM, 6, AVIF_PIXEL_FORMAT_YUV444);
BENCHMARK_CAPTURE(Encode, svt_speed8_444, AVIF_CODEC_CHOICE_SVT, 8, AVIF_PIXEL_FORMAT_YUV444);
BENCHMARK_CAPTURE(Encode, aom_speed8_444, AVIF_CODEC_CHOICE_AOM, 8, AVIF_PIXEL_FORMAT_YUV444);
BENCHMARK_CAPTURE(Encode, rav1e_speed6_444, AVIF_CODEC_CHOICE_RAV1E, 6, AVIF_PIXEL_FORMAT_YUV444);
BENCHMARK_CAPTURE(Encode, rav1e_speed10_444, AVIF_CODEC_CHOICE_RAV1E, 10, AVIF_PIXEL_FORMAT_YUV444);
BENCHMARK_CAPTURE(Encode, svt_speed8_420, AVIF_CODEC_CHOICE_SVT, 8, AVIF_PIXEL_FORMAT_YUV420);
BENCHMARK_CAPTURE(Encode, aom_speed8_420, AVIF_CODEC_CHOICE_AOM, 8, AVIF_PIXEL_FORMAT_YUV420);

}  // namespace

BENCHMARK_MAIN();
