// PNG size and time against FFmpeg's PNG encoder (-pred mixed -compression_level 9, a filter
// per row and zlib's slowest level) and optipng -o2 -nx (its trials of filters and zlib
// settings, the colour type kept, its own best even where ours is smaller) given the same
// pixels, on the bundled samples, a 1920 x 1280 scene, a near-black frame, the 4000 x 3000
// grid, the camera grid and an 8-bit phone grid; the encoder's time for each way of
// compressing; and libdeflate beside zlib on the same filtered rows.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "../tests/jpeg_reader.h"
#include "../tests/png_reader.h"
#include "bench_inputs.h"
#include "z8/base/child_process.h"
#include "z8/host/host_run.h"
#include "z8/encode/png_filter.h"
#include "z8/encode/png_output.h"

namespace {

namespace fs = std::filesystem;
using namespace z8;
using namespace z8::host;
using namespace z8::picture;
using namespace z8::encode;

unsigned benchThreads() { return std::max(1u, std::min(8u, std::thread::hardware_concurrency())); }

double secondsOf(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string scratch(const std::string& name) {
  fs::create_directories(Z8_BENCH_TMP);
  return (fs::path(Z8_BENCH_TMP) / name).string();
}

struct Input {
  const char* label;
  std::function<const std::string&()> heic;
};

const std::string& sampleFile(const char* name) {
  static std::map<std::string, std::string> paths;
  auto [it, added] = paths.try_emplace(name, std::string(Z8_HOST_SAMPLES) + "/" + name + ".heic");
  return it->second;
}

const Input kInputs[] = {
    {"sample hdr-pq-grid", []() -> const std::string& { return sampleFile("hdr-pq-grid"); }},
    {"sample hdr-hlg-422-rotated", []() -> const std::string& { return sampleFile("hdr-hlg-422-rotated"); }},
    {"sample sdr-bt709-10bit", []() -> const std::string& { return sampleFile("sdr-bt709-10bit"); }},
    {"scene 1920x1280", z8::host::bench::sceneImage},
    {"grid 4000x3000", z8::host::bench::benchGrid},
    {"near-black 1920x1280", z8::host::bench::nearBlackImage},
    {"camera 6000x4000", z8::host::bench::cameraGrid},
    {"phone 4032x3024 8-bit", []() -> const std::string& { return z8::host::bench::phoneGrid(8); }},
};

// One conversion of the input by z8_host, in process, on the benchmark's threads.
HostOptions conversionOf(const std::string& input, OutputMode mode, const std::string& output) {
  HostOptions options;
  options.input = input;
  options.output = output;
  options.toolsDir = Z8_HOST_TOOLS;
  options.computeLibrary = Z8_COMPUTE_LIBRARY;
  options.mode = mode;
  options.threads = benchThreads();
  return options;
}

// z8_host's PNG of the input (HDR, or with `sdr` the rendition through z8_hdr_compute).
std::string hostPng(const Input& input, bool sdr, std::string& error) {
  const std::string& heic = input.heic();
  HostOptions options =
      conversionOf(heic, sdr ? OutputMode::sdrPng : OutputMode::hdrPng,
                   scratch(std::string("png-") + (sdr ? "sdr-" : "hdr-") + fs::path(heic).stem().string() + ".png"));
  HostResult r = convertFile(options);
  if (!r.outcome.ok()) error = r.outcome.failure().message;
  return options.output;
}

RgbImage pixelsOf(const std::string& png) {
  testing::PngContents c = testing::readPng(png);
  RgbImage image;
  image.allocate(c.width, c.height, unsigned(c.bitDepth));
  for (uint32_t y = 0; y < c.height; ++y) {
    uint8_t* row = image.row(y);
    const uint16_t* s = c.samples.data() + size_t(y) * c.width * 3;
    for (size_t i = 0; i < size_t(c.width) * 3; ++i) {
      if (c.bitDepth == 16)
        row[2 * i] = uint8_t(s[i] >> 8), row[2 * i + 1] = uint8_t(s[i]);
      else
        row[i] = uint8_t(s[i]);
    }
  }
  return image;
}

double mib(const std::string& path) { return double(fs::file_size(path)) / (1 << 20); }

// Sizes of z8_host's PNG, of its fast coder's, of the coder it had before (Up on every row,
// Huffman codes only), of FFmpeg's and of optipng's for the same pixels; FFmpeg's whole process
// timed, reading z8_host's PNG.
void PngSizeAgainstFfmpeg(benchmark::State& state) {
  const Input& input = kInputs[state.range(0)];
  const bool sdr = state.range(1) != 0;
  state.SetLabel(std::string(input.label) + (sdr ? ", SDR rendition" : ", as decoded"));
  std::string error;
  const std::string ours = hostPng(input, sdr, error);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  const RgbImage pixels = pixelsOf(ours);
  const std::string fast = scratch("png-fast.png"), before = scratch("png-before.png"),
                    ffmpeg = scratch("png-ffmpeg.png");
  for (const auto& [file, compression] : {std::pair{fast, kPngFast}, std::pair{before, PngCompression{false, 0}}})
    if (Outcome<> w = writePngAtomically(file, pixels, {}, benchThreads(), compression); !w.ok())
      return state.SkipWithError(w.failure().message.c_str());
  double ffmpegSeconds = 0;
  for (auto _ : state) {
    ffmpegSeconds += secondsOf([&] {
      auto r = z8::runChild(Z8_FFMPEG,
                            {"-v", "error", "-y", "-i", ours, "-pred", "mixed", "-compression_level", "9", ffmpeg}, {},
                            1 << 20);
      if (r.exitStatus != 0) state.SkipWithError(("ffmpeg failed: " + r.err).c_str());
    });
  }
  state.counters["bits"] = pixels.bitDepth;
  state.counters["ours_MiB"] = mib(ours);
  state.counters["fast_MiB"] = mib(fast);
  state.counters["before_MiB"] = mib(before);
  state.counters["ffmpeg_MiB"] = mib(ffmpeg);
  state.counters["ours_per_ffmpeg"] = mib(ours) / mib(ffmpeg);
  state.counters["fast_per_ffmpeg"] = mib(fast) / mib(ffmpeg);
  state.counters["before_per_ffmpeg"] = mib(before) / mib(ffmpeg);
  state.counters["ffmpeg_process_ms"] = 1000 * ffmpegSeconds / double(state.iterations());
#ifdef Z8_OPTIPNG
  // -nx: no reduction of the colour type or depth, which z8_host's PNGs keep as they are.
  // -force: its own best trial even where ours is smaller, which it would otherwise keep.
  const std::string optipng = scratch("png-optipng.png");
  fs::remove(optipng);
  auto r = z8::runChild(Z8_OPTIPNG, {"-quiet", "-o2", "-nx", "-force", "-out", optipng, ours}, {}, 1 << 20);
  if (r.exitStatus != 0) return state.SkipWithError(("optipng failed: " + r.err).c_str());
  state.counters["optipng_MiB"] = mib(optipng);
  state.counters["ours_per_best"] = mib(ours) / std::min(mib(ffmpeg), mib(optipng));
#endif
}
BENCHMARK(PngSizeAgainstFfmpeg)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Args({7, 0});

struct Method {
  const char* label;
  PngCompression compression;
};
const Method kMethods[] = {
    {"before: Up, Huffman only", {false, 0}},
    {"fast: filter per row, Huffman only", kPngFast},
    {"filter per row, libdeflate 1", {true, 1, 1, false}},
    {"filter per row, libdeflate 4", {true, 4, 4, false}},
    {"filter per row, libdeflate 6", {true, 6, 6, false}},
    {"filter per row, libdeflate 6, 8-bit rows 7", {true, 6, 7, false}},
    {"filter per row, libdeflate 9", {true, 9, 9, false}},
    {"filter per row, libdeflate 6 moved by the trial (standard)", kPngStandard},
};

// The encoder alone on the pixels of z8_host's PNG of the grid (HDR or SDR) or the scene:
// every way of compressing, on the benchmark's threads or on one.
void PngEncoder(benchmark::State& state) {
  const Input& input = kInputs[state.range(0)];
  const bool sdr = state.range(1) != 0;
  const Method& method = kMethods[state.range(2)];
  const unsigned threads = state.range(3) ? unsigned(state.range(3)) : benchThreads();
  state.SetLabel(std::string(input.label) + (sdr ? " SDR, " : " HDR, ") + method.label);
  static std::map<std::pair<int64_t, int64_t>, RgbImage> cache;
  auto key = std::make_pair(state.range(0), state.range(1));
  if (!cache.count(key)) {
    std::string error;
    const std::string png = hostPng(input, sdr, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    cache[key] = pixelsOf(png);
  }
  const RgbImage& pixels = cache[key];
  const std::string out = scratch("png-encoder.png");
  for (auto _ : state)
    if (Outcome<> w = writePngAtomically(out, pixels, {}, threads, method.compression); !w.ok())
      return state.SkipWithError(w.failure().message.c_str());
  state.counters["threads"] = threads;
  state.counters["MiB"] = mib(out);
  state.counters["input_MiB"] = double(pixels.rowBytes() * pixels.height) / (1 << 20);
}
void encoderArgs(benchmark::internal::Benchmark* b) {
  for (int64_t m = 0; m < int64_t(std::size(kMethods)); ++m) b->Args({4, 0, m, 0});
  for (int64_t m : {0, 4, 7}) b->Args({4, 1, m, 0});
  for (int64_t m = 0; m < int64_t(std::size(kMethods)); ++m) b->Args({3, 0, m, 0});
  for (int64_t m : {0, 4, 7}) b->Args({3, 1, m, 0});
  for (int64_t m : {4, 7}) b->Args({5, 0, m, 0});
  for (int64_t m : {3, 4, 7}) b->Args({7, 0, m, 0});
  b->Args({4, 0, 7, 1});
}
BENCHMARK(PngEncoder)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(encoderArgs);

// libdeflate at its levels on the grid's rows filtered as z8_host filters them, one thread and
// the whole picture in one call (it cannot end a piece without a final block, so its strips do
// not join); zlib in the same way for comparison.
void WholeFilteredGrid(benchmark::State& state) {
  const bool useLibdeflate = state.range(0) != 0;
  const int level = int(state.range(1));
  state.SetLabel(std::string(useLibdeflate ? "libdeflate " : "zlib ") + std::to_string(level) + ", one thread");
  static std::vector<uint8_t> filtered;
  if (filtered.empty()) {
    std::string error;
    const std::string png = hostPng(kInputs[4], false, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    const RgbImage pixels = pixelsOf(png);
    PngRowFilter filter(pixels.rowBytes(), 6);
    filtered.resize((pixels.rowBytes() + 1) * pixels.height);
    for (uint32_t y = 0; y < pixels.height; ++y)
      filter.filter(pixels.row(y), y ? pixels.row(y - 1) : nullptr, true,
                    filtered.data() + size_t(y) * (pixels.rowBytes() + 1));
  }
  std::vector<uint8_t> out(filtered.size() + filtered.size() / 8 + 1024);
  size_t size = 0;
  for (auto _ : state) {
    if (useLibdeflate) {
      libdeflate_compressor* c = libdeflate_alloc_compressor(level);
      size = libdeflate_zlib_compress(c, filtered.data(), filtered.size(), out.data(), out.size());
      libdeflate_free_compressor(c);
    } else {
      uLongf n = uLongf(out.size());
      compress2(out.data(), &n, filtered.data(), uLong(filtered.size()), level);
      size = n;
    }
  }
  state.counters["MiB"] = double(size) / (1 << 20);
  state.counters["input_MiB"] = double(filtered.size()) / (1 << 20);
}
BENCHMARK(WholeFilteredGrid)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Args({0, 6})
    ->Args({0, 9})
    ->Args({1, 6})
    ->Args({1, 9})
    ->Args({1, 12});

// The Ultra HDR JPEG's two pictures: the gain map's bytes against the primary's, on the samples,
// the scene, the near-black frame and both grids.
void GainMapSize(benchmark::State& state) {
  static const Input inputs[] = {
      kInputs[0], kInputs[1], kInputs[3], kInputs[5], kInputs[4], kInputs[6],
  };
  const Input& input = inputs[state.range(0)];
  state.SetLabel(input.label);
  const std::string& heic = input.heic();
  HostOptions options =
      conversionOf(heic, OutputMode::gainMapJpeg, scratch("gain-map-" + fs::path(heic).stem().string() + ".jpg"));
  double seconds = 0;
  for (auto _ : state) {
    HostResult r;
    seconds += secondsOf([&] { r = convertFile(options); });
    if (!r.outcome.ok()) return state.SkipWithError(r.outcome.failure().message.c_str());
  }
  std::ifstream in(options.output, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const testing::MpfIndex mpf = testing::mpfOf(file);
  if (!mpf.found || mpf.entries.size() != 2) return state.SkipWithError("no multi-picture index");
  const double primary = mpf.entries[0].size, map = mpf.entries[1].size;
  state.counters["primary_KiB"] = primary / 1024;
  state.counters["gain_map_KiB"] = map / 1024;
  state.counters["map_per_primary"] = map / primary;
  state.counters["conversion_ms"] = 1000 * seconds / double(state.iterations());
}
BENCHMARK(GainMapSize)->Unit(benchmark::kMillisecond)->Iterations(1)->DenseRange(0, 5);

}  // namespace
