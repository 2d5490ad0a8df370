// The JPEG writer's strips with tables made for the picture, against libjpeg coding the picture in
// one pass (with its own optimised tables, and with the standard ones), on a 12-megapixel picture
// with photo-like texture. Each reports the file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "z8/encode/gain_map_jpeg.h"

namespace {

const z8::picture::RgbImage& picture() {
  static const z8::picture::RgbImage image = [] {
    z8::picture::RgbImage p;
    p.allocate(4000, 3000, 8);
    uint32_t noise = 1;
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x) {
        noise = noise * 1103515245u + 12345u;
        uint8_t* px = &p.bytes[3 * (size_t(y) * p.width + x)];
        const uint32_t grain = noise >> 28;
        px[0] = uint8_t((x / 16 + y / 24) % 200 + grain), px[1] = uint8_t(x * 255 / p.width + grain / 2);
        px[2] = uint8_t((x ^ y) / 32 % 128 + 64 + grain);
      }
    return p;
  }();
  return image;
}

// libjpeg alone, one pass on one thread, the writer's quality, sampling and restart interval.
void LibjpegOnePass(benchmark::State& state) {
  const z8::picture::RgbImage& p = picture();
  unsigned long size = 0;
  for (auto _ : state) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = p.width, info.image_height = p.height, info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, z8::encode::kPrimaryQuality, TRUE);
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.optimize_coding = state.range(0) != 0;
    info.restart_interval = 8 * ((p.width + 7) / 8);
    jpeg_start_compress(&info, TRUE);
    for (uint32_t y = 0; y < p.height; ++y) {
      JSAMPROW row = const_cast<JSAMPROW>(&p.bytes[size_t(y) * p.width * 3]);
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(buffer);
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(LibjpegOnePass)->ArgName("optimised")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void WriterStrips(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    auto file = z8::encode::encodeSdrJpeg(picture(), nullptr, unsigned(state.range(0)));
    if (!file.ok()) state.SkipWithError("the writer failed");
    size = file.ok() ? file.value().bytes.size() : 0;
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(WriterStrips)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
