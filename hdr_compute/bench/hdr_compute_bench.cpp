// A 4000 x 3000 PQ image through z8_hdr_compute in batches of 262,144 pixels on the stand-in's
// Vulkan device (lavapipe in CI), with the time of each stage, and in the same run the anchors
// a user would compare with: FFmpeg's libplacebo filter on the same Vulkan device and FFmpeg's
// zscale + tonemap on the CPU, both as whole processes, our own whole process, and a plain
// memory copy of the 28 bytes per pixel a conversion moves (12 in, 16 out).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "z8/hdr_compute.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWidth = 4000, kHeight = 3000;
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
constexpr uint32_t kBatch = Z8_HDR_MAX_PIXELS;

// PQ signals of a smooth scene with texture: a luminance ramp to about 1,500 cd/m2 under a slow
// colour wave, so that the clip and the tone map both work.
const std::vector<float>& scene() {
  static const std::vector<float> pixels = [] {
    std::vector<float> p(kPixels * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const double gx = x / double(kWidth), gy = y / double(kHeight);
        uint32_t hash = x * 73856093u ^ y * 19349663u;
        hash ^= hash >> 13, hash *= 0x5bd1e995u, hash ^= hash >> 15;
        const double base = 0.15 + 0.65 * (gx + gy) / 2 + (double(hash % 41) - 20) / 2000.0;
        float* px = &p[(std::size_t{y} * kWidth + x) * 3];
        px[0] = float(std::clamp(base + 0.08 * std::sin(6 * gx + 2 * gy), 0.0, 1.0));
        px[1] = float(std::clamp(base + 0.05 * std::cos(5 * gy - 3 * gx), 0.0, 1.0));
        px[2] = float(std::clamp(base - 0.06 * std::sin(4 * gx * gy + 1), 0.0, 1.0));
      }
    }
    return p;
  }();
  return pixels;
}

struct Files {
  std::string packed;  // our input: R'G'B' per pixel
  std::string planar;  // FFmpeg's gbrpf32le: the G, B and R planes
};

const Files& files() {
  static const Files f = [] {
    fs::create_directories(Z8_BENCH_TMP);
    Files made{std::string(Z8_BENCH_TMP) + "/scene-packed.rgbf32", std::string(Z8_BENCH_TMP) + "/scene.gbrpf32le"};
    const auto& p = scene();
    std::FILE* packed = std::fopen(made.packed.c_str(), "wb");
    std::FILE* planar = std::fopen(made.planar.c_str(), "wb");
    if (packed == nullptr || planar == nullptr) throw std::runtime_error("cannot write bench inputs");
    std::fwrite(p.data(), 12, kPixels, packed);
    std::vector<float> plane(kPixels);
    for (int channel : {1, 2, 0}) {
      for (std::size_t i = 0; i < kPixels; ++i) plane[i] = p[i * 3 + channel];
      std::fwrite(plane.data(), 4, kPixels, planar);
    }
    std::fclose(packed);
    std::fclose(planar);
    return made;
  }();
  return f;
}

struct Totals {
  double upload = 0, gpu = 0, readback = 0;
};

// The whole image, batch by batch, on one handle.
void convertImage(benchmark::State& state, bool p3, bool peak) {
  z8_hdr_device_info info{};
  z8_hdr_context* handle = z8_hdr_open(&info);
  if (handle == nullptr) {
    state.SkipWithError("no Vulkan device: z8_hdr_open returned null");
    return;
  }
  const auto& pixels = scene();
  std::vector<float> out(std::size_t{4} * kBatch);
  Totals totals;
  for (auto _ : state) {
    for (std::size_t first = 0; first < kPixels; first += kBatch) {
      const auto count = static_cast<uint32_t>(std::min<std::size_t>(kBatch, kPixels - first));
      z8_hdr_timings t{};
      const float* codes = &pixels[first * 3];
      const int32_t r = p3 ? z8_hdr_dispatch_p3(handle, codes, count, 1, 0, 1000.0f, out.data(), &t)
                           : z8_hdr_dispatch(handle, codes, count, 1, peak ? 1 : 0, 1000.0f, out.data(), &t);
      if (r != Z8_HDR_OK) {
        state.SkipWithError("dispatch failed");
        break;
      }
      totals.upload += t.upload_ms;
      totals.gpu += std::max(t.gpu_ms, 0.0);
      totals.readback += t.run_ms - std::max(t.gpu_ms, 0.0);
    }
    benchmark::DoNotOptimize(out.data());
  }
  z8_hdr_close(handle);
  const double n = double(state.iterations());
  state.counters["upload_ms"] = totals.upload / n;
  state.counters["gpu_ms"] = totals.gpu / n;
  state.counters["readback_ms"] = totals.readback / n;  // run time outside the GPU timestamps
  state.counters["MP/s"] = benchmark::Counter(double(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ConvertBt709(benchmark::State& state) { convertImage(state, false, false); }
void BM_ConvertDisplayP3(benchmark::State& state) { convertImage(state, true, false); }
void BM_PeakPass(benchmark::State& state) { convertImage(state, false, true); }

// The floor of any conversion: the 12 bytes in and 16 bytes out per pixel, copied once each.
void BM_MemoryCopy28BytesPerPixel(benchmark::State& state) {
  const auto& pixels = scene();
  std::vector<float> staging(kPixels * 3), out(kPixels * 4), result(kPixels * 4, 0.5f);
  for (auto _ : state) {
    std::memcpy(staging.data(), pixels.data(), kPixels * 12);
    std::memcpy(out.data(), result.data(), kPixels * 16);
    benchmark::DoNotOptimize(staging.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MP/s"] = benchmark::Counter(double(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

int runProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void timeProcess(benchmark::State& state, const std::vector<std::string>& args) {
  files();
  for (auto _ : state) {
    if (runProcess(args) != 0) {
      state.SkipWithError(("process failed: " + args[0]).c_str());
      break;
    }
  }
  state.counters["MP/s"] = benchmark::Counter(double(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);

std::vector<std::string> ffmpegInput() {
  return {Z8_FFMPEG,          "-hide_banner", "-loglevel",   "error",     "-f",
          "rawvideo",         "-pix_fmt",     "gbrpf32le",   "-s",        kSize,
          "-color_primaries", "bt2020",       "-color_trc",  "smpte2084", "-colorspace",
          "bt2020nc",         "-i",           files().planar};
}

// Our library as a whole process: read the image, convert, write 16 bytes per pixel.
void BM_ProcessZ8HdrCompute(benchmark::State& state) {
  timeProcess(state, {Z8_CONVERT_TOOL, files().packed, std::string(Z8_BENCH_TMP) + "/out-z8.raw"});
}

// FFmpeg on the same Vulkan device: upload, libplacebo's PQ to BT.709 sRGB tone map, download.
void BM_ProcessFfmpegLibplacebo(benchmark::State& state) {
  auto args = ffmpegInput();
  args.insert(args.begin() + 1, {"-init_hw_device", "vulkan=vk:0", "-filter_hw_device", "vk"});
  args.insert(args.end(), {"-vf",
                           "hwupload,libplacebo=color_primaries=bt709:color_trc=iec61966-2-1:"
                           "tonemapping=reinhard:format=gbrapf32le,hwdownload,format=gbrapf32le",
                           "-f", "rawvideo", "-y", std::string(Z8_BENCH_TMP) + "/out-libplacebo.raw"});
  timeProcess(state, args);
}

// FFmpeg on the CPU: zscale to linear light, BT.709 primaries, Reinhard, sRGB.
void BM_ProcessFfmpegZscaleTonemap(benchmark::State& state) {
  auto args = ffmpegInput();
  args.insert(args.end(), {"-vf",
                           "zscale=transfer=linear:npl=203,format=gbrpf32le,zscale=primaries=bt709,"
                           "tonemap=tonemap=reinhard:desat=0,zscale=transfer=iec61966-2-1,format=gbrapf32le",
                           "-f", "rawvideo", "-y", std::string(Z8_BENCH_TMP) + "/out-zscale.raw"});
  timeProcess(state, args);
}

}  // namespace

BENCHMARK(BM_ConvertBt709)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ConvertDisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PeakPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MemoryCopy28BytesPerPixel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessZ8HdrCompute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ProcessFfmpegLibplacebo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ProcessFfmpegZscaleTonemap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
