// Converts a 4000 x 3000 HDR grid (8 x 6 tiles of 512 x 512, the last column and row cropped)
// through the real programs and reports the time of each stage and the peak memory.
// The grid is coded by x265 when the benchmark starts; nothing large is committed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <algorithm>

#include "child_process.h"
#include "coded_picture.h"
#include "host_run.h"
#include "z8/testing/heif_builder.h"

namespace {

namespace fs = std::filesystem;
namespace t = z8::testing;

constexpr uint32_t kWidth = 4000, kHeight = 3000, kTile = 512, kCols = 8, kRows = 6;

// A smooth synthetic scene in PQ code values: a diagonal luminance ramp under a slow colour
// wave, limited-range BT.2020 Y'CbCr, 4:2:0.
void writeTileYuv(const std::string& path, uint32_t col, uint32_t row) {
  std::vector<uint16_t> y(kTile * kTile), cb(kTile * kTile / 4), cr(kTile * kTile / 4);
  for (uint32_t j = 0; j < kTile; ++j)
    for (uint32_t i = 0; i < kTile; ++i) {
      double gx = (col * kTile + i) / double(kWidth), gy = (row * kTile + j) / double(kHeight);
      double luma = 0.1 + 0.6 * (gx + gy) / 2 + 0.05 * std::sin(40 * gx) * std::cos(30 * gy);
      y[j * kTile + i] = uint16_t(std::lround(64 + 876 * std::clamp(luma, 0.0, 1.0)));
      if (i % 2 == 0 && j % 2 == 0) {
        size_t c = (j / 2) * (kTile / 2) + i / 2;
        cb[c] = uint16_t(std::lround(512 + 896 * 0.2 * std::sin(6 * gx + 2 * gy)));
        cr[c] = uint16_t(std::lround(512 + 896 * 0.2 * std::cos(5 * gy - 3 * gx)));
      }
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  for (int frame = 0; frame < 2; ++frame)
    for (const auto* plane : {&y, &cb, &cr}) std::fwrite(plane->data(), 2, plane->size(), f);
  std::fclose(f);
}

const std::string& benchGrid() {
  static const std::string path = [] {
    fs::path dir = fs::path(Z8_BENCH_TMP);
    fs::create_directories(dir);
    fs::path heic = dir / "grid-4000x3000.heic";
    if (fs::exists(heic)) return heic.string();
    t::HeifFile file;
    file.items.push_back(t::gridItem(1, kRows, kCols, kWidth, kHeight,
                                     {{t::ispe(kWidth, kHeight)}, {t::colrNclx(9, 16, 9, false)}}));
    t::Reference dimg{"dimg", 1, {}};
    for (uint32_t i = 0; i < kCols * kRows; ++i) {
      std::string yuv = (dir / "tile.yuv").string(), hevc = (dir / "tile.hevc").string();
      writeTileYuv(yuv, i % kCols, i / kCols);
      auto r = z8::host::runChild(Z8_X265,
                                  {"--log-level", "error", "--no-progress", "--no-info", "--input", yuv, "--input-res",
                                   "512x512", "--input-depth", "10", "--output-depth", "10", "--input-csp", "i420",
                                   "--profile", "main10", "--fps", "1", "--frames", "2", "--keyint", "1000",
                                   "--min-keyint", "1000", "--bframes", "0", "--preset", "fast", "--crf", "22",
                                   "--colorprim", "bt2020", "--transfer", "smpte2084", "--colormatrix", "bt2020nc",
                                   "--range", "limited", "-o", hevc},
                                  {}, 1 << 20);
      if (!r.exited || r.exitStatus != 0) throw std::runtime_error("x265 failed: " + r.err);
      file.items.push_back(z8::host::fixtures::pictureItem(i + 2, z8::host::fixtures::firstCodedPicture(t::readFile(hevc))));
      dimg.toItemIds.push_back(i + 2);
    }
    file.references.push_back(dimg);
    t::writeFile(heic.string(), file.build());
    return heic.string();
  }();
  return path;
}

void ConvertHdrGrid4000x3000(benchmark::State& state) {
  z8::host::HostOptions options;
  options.input = benchGrid();
  options.output = (fs::path(Z8_BENCH_TMP) / "grid-4000x3000.png").string();
  options.toolsDir = Z8_HOST_TOOLS;
  // Argument 0: as many conversion threads as z8_host uses (up to 8); otherwise that many.
  options.threads = state.range(0) > 0 ? unsigned(state.range(0))
                                       : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  z8::host::StageTimes sum;
  long childPeakKiB = 0;
  for (auto _ : state) {
    z8::host::HostResult r = z8::host::convertHeifToPng(options);
    if (r.status != z8::host::ExitStatus::ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    sum.preflight += r.times.preflight;
    sum.decode += r.times.decode;
    sum.conversion += r.times.conversion;
    sum.pngWrite += r.times.pngWrite;
    childPeakKiB = std::max(childPeakKiB, r.peakChildKiB);
  }
  double n = double(state.iterations());
  state.counters["preflight_ms"] = 1000 * sum.preflight / n;
  state.counters["decode_ms"] = 1000 * sum.decode / n;
  state.counters["convert_assemble_ms"] = 1000 * sum.conversion / n;
  state.counters["png_write_ms"] = 1000 * sum.pngWrite / n;
  state.counters["convert_per_decode_pct"] = 100 * sum.conversion / sum.decode;
  rusage self {};
  ::getrusage(RUSAGE_SELF, &self);
  state.counters["host_peak_MiB"] = double(self.ru_maxrss) / 1024;
  state.counters["largest_child_peak_MiB"] = double(childPeakKiB) / 1024;
  state.counters["threads"] = options.threads;
}
BENCHMARK(ConvertHdrGrid4000x3000)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
