// Converts a 4000 x 3000 HDR grid (8 x 6 tiles of 512 x 512, the last column and row cropped)
// through the real programs and reports the time of each stage and the peak memory.
// The grid is coded by x265 when the benchmark starts; nothing large is committed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <algorithm>

#include "z8/base/child_process.h"
#include "z8/host/decode_exchange.h"
#include "z8/host/tile_stream.h"
#include "z8/testing/coded_picture.h"
#include "z8/host/host_run.h"
#include "z8/testing/heif_builder.h"

namespace {

namespace fs = std::filesystem;
namespace t = z8::testing;

constexpr uint32_t kWidth = 4000, kHeight = 3000, kTile = 512, kCols = 8, kRows = 6;

// The raw 10-bit input x265 is given: the same planes as two frames.
void writeTwoFrames(const std::string& path, const std::vector<uint16_t>& y, const std::vector<uint16_t>& cb,
                    const std::vector<uint16_t>& cr) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  for (int frame = 0; frame < 2; ++frame)
    for (const auto* plane : {&y, &cb, &cr}) std::fwrite(plane->data(), 2, plane->size(), f);
  std::fclose(f);
}

struct TileCoding {
  const char* chroma;  // x265's --input-csp
  const char* profile;
  const char* transfer;
};

// One 512 x 512 tile through x265: its first coded picture.
z8::testing::CodedPicture codeTile(const std::string& yuv, const std::string& hevc, const TileCoding& coding) {
  auto r = z8::runChild(Z8_X265,
                        {"--log-level",
                         "error",
                         "--no-progress",
                         "--no-info",
                         "--input",
                         yuv,
                         "--input-res",
                         "512x512",
                         "--input-depth",
                         "10",
                         "--output-depth",
                         "10",
                         "--input-csp",
                         coding.chroma,
                         "--profile",
                         coding.profile,
                         "--fps",
                         "1",
                         "--frames",
                         "2",
                         "--keyint",
                         "1000",
                         "--min-keyint",
                         "1000",
                         "--bframes",
                         "0",
                         "--preset",
                         "fast",
                         "--crf",
                         "22",
                         "--colorprim",
                         "bt2020",
                         "--transfer",
                         coding.transfer,
                         "--colormatrix",
                         "bt2020nc",
                         "--range",
                         "limited",
                         "-o",
                         hevc},
                        {}, 1 << 20);
  if (!r.exited || r.exitStatus != 0) throw std::runtime_error("x265 failed: " + r.err);
  return z8::testing::firstCodedPicture(t::readFile(hevc));
}

// A smooth synthetic scene in PQ code values: a diagonal luminance ramp under a slow colour
// wave, limited-range BT.2020 Y'CbCr, 4:2:0.
void writeTileYuv(const std::string& path, uint32_t col, uint32_t row) {
  std::vector<uint16_t> y(kTile * kTile), cb(kTile * kTile / 4), cr(kTile * kTile / 4);
  for (uint32_t j = 0; j < kTile; ++j)
    for (uint32_t i = 0; i < kTile; ++i) {
      double gx = (col * kTile + i) / double(kWidth), gy = (row * kTile + j) / double(kHeight);
      double luma = 0.1 + 0.6 * (gx + gy) / 2 + 0.05 * std::sin(40 * gx) * std::cos(30 * gy);
      // Fine texture, as a photograph has: without it the tiles code to almost nothing and
      // decode unrealistically fast.
      uint32_t hash = (col * kTile + i) * 73856093u ^ (row * kTile + j) * 19349663u;
      hash ^= hash >> 13, hash *= 0x5bd1e995u, hash ^= hash >> 15;
      luma += (double(hash % 41) - 20) / 876.0;
      y[j * kTile + i] = uint16_t(std::lround(64 + 876 * std::clamp(luma, 0.0, 1.0)));
      if (i % 2 == 0 && j % 2 == 0) {
        size_t c = (j / 2) * (kTile / 2) + i / 2;
        cb[c] = uint16_t(std::lround(512 + 896 * 0.2 * std::sin(6 * gx + 2 * gy)) + int(hash % 9) - 4);
        cr[c] = uint16_t(std::lround(512 + 896 * 0.2 * std::cos(5 * gy - 3 * gx)) + int((hash >> 8) % 9) - 4);
      }
    }
  writeTwoFrames(path, y, cb, cr);
}

const std::string& benchGrid() {
  static const std::string path = [] {
    fs::path dir = fs::path(Z8_BENCH_TMP);
    fs::create_directories(dir);
    fs::path heic = dir / "grid-4000x3000.heic";
    if (fs::exists(heic)) return heic.string();
    t::HeifFile file;
    file.items.push_back(
        t::gridItem(1, kRows, kCols, kWidth, kHeight, {{t::ispe(kWidth, kHeight)}, {t::colrNclx(9, 16, 9, false)}}));
    t::Reference dimg{"dimg", 1, {}};
    for (uint32_t i = 0; i < kCols * kRows; ++i) {
      std::string yuv = (dir / "tile.yuv").string(), hevc = (dir / "tile.hevc").string();
      writeTileYuv(yuv, i % kCols, i / kCols);
      file.items.push_back(z8::testing::pictureItem(i + 2, codeTile(yuv, hevc, {"i420", "main10", "smpte2084"})));
      dimg.toItemIds.push_back(i + 2);
    }
    file.references.push_back(dimg);
    t::writeFile(heic.string(), file.build());
    return heic.string();
  }();
  return path;
}

// A camera's file: 6000 x 4000, 4:2:2, HLG, 12 x 8 tiles of 512 x 512 (the last row and column
// cropped). Tiles repeat one coded picture per column so that x265 runs 12 times, not 96.
const std::string& cameraGrid() {
  static const std::string path = [] {
    constexpr uint32_t kW = 6000, kH = 4000, kC = 12, kR = 8;
    fs::path dir = fs::path(Z8_BENCH_TMP);
    fs::create_directories(dir);
    fs::path heic = dir / "camera-6000x4000-422-hlg.heic";
    if (fs::exists(heic)) return heic.string();
    t::HeifFile file;
    file.items.push_back(t::gridItem(1, kR, kC, kW, kH, {{t::ispe(kW, kH)}, {t::colrNclx(9, 18, 9, false)}}));
    t::Reference dimg{"dimg", 1, {}};
    std::vector<z8::testing::CodedPicture> columns;
    for (uint32_t c = 0; c < kC; ++c) {
      std::vector<uint16_t> y(kTile * kTile), cb(kTile * kTile / 2), cr(kTile * kTile / 2);
      for (uint32_t j = 0; j < kTile; ++j)
        for (uint32_t i = 0; i < kTile; ++i) {
          uint32_t hash = (c * kTile + i) * 73856093u ^ j * 19349663u;
          hash ^= hash >> 13, hash *= 0x5bd1e995u, hash ^= hash >> 15;
          double luma = 0.15 + 0.7 * (c * kTile + i) / double(kW) + (double(hash % 41) - 20) / 876.0;
          y[j * kTile + i] = uint16_t(std::lround(64 + 876 * std::clamp(luma, 0.0, 1.0)));
          if (i % 2 == 0) {
            cb[j * kTile / 2 + i / 2] = uint16_t(512 + int(hash % 9) - 4 + int(100 * std::sin(j / 40.0)));
            cr[j * kTile / 2 + i / 2] = uint16_t(512 + int((hash >> 8) % 9) - 4 + int(80 * std::cos(i / 50.0)));
          }
        }
      std::string yuv = (dir / "camera.yuv").string(), hevc = (dir / "camera.hevc").string();
      writeTwoFrames(yuv, y, cb, cr);
      columns.push_back(codeTile(yuv, hevc, {"i422", "main422-10", "arib-std-b67"}));
    }
    for (uint32_t i = 0; i < kC * kR; ++i) {
      file.items.push_back(z8::testing::pictureItem(i + 2, columns[i % kC]));
      dimg.toItemIds.push_back(i + 2);
    }
    file.references.push_back(dimg);
    t::writeFile(heic.string(), file.build());
    return heic.string();
  }();
  return path;
}

// The SDR renditions through z8_hdr_compute, stage by stage, next to the HDR PNG above.
void SdrRenditionOfHdrGrid4000x3000(benchmark::State& state) {
  z8::host::HostOptions options;
  options.input = benchGrid();
  options.mode = state.range(0) ? z8::host::OutputMode::gainMapJpeg : z8::host::OutputMode::sdrPng;
  options.output =
      (fs::path(Z8_BENCH_TMP) / (state.range(0) ? "grid-4000x3000.jpg" : "grid-4000x3000-sdr.png")).string();
  options.toolsDir = Z8_HOST_TOOLS;
  options.computeLibrary = Z8_COMPUTE_LIBRARY;
  options.threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  z8::host::StageTimes sum;
  for (auto _ : state) {
    z8::host::HostResult r = z8::host::convertFile(options);
    if (!r.outcome.ok()) {
      state.SkipWithError(r.outcome.failure().message.c_str());
      return;
    }
    sum.preflight += r.times.preflight;
    sum.decode += r.times.decode;
    sum.toFloats += r.times.toFloats;
    sum.peakPass += r.times.peakPass;
    sum.conversionPass += r.times.conversionPass;
    sum.pngWrite += r.times.pngWrite;
    sum.jpegWrite += r.times.jpegWrite;
  }
  double n = double(state.iterations());
  state.counters["programs_ms"] = 1000 * (sum.preflight + sum.decode) / n;
  state.counters["to_floats_ms"] = 1000 * sum.toFloats / n;
  state.counters["peak_pass_ms"] = 1000 * sum.peakPass / n;
  state.counters["conversion_pass_ms"] = 1000 * sum.conversionPass / n;
  state.counters["write_ms"] = 1000 * (sum.pngWrite + sum.jpegWrite) / n;
  state.counters["out_MiB"] = double(fs::file_size(options.output)) / (1 << 20);
}
BENCHMARK(SdrRenditionOfHdrGrid4000x3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->ArgName("gainmap")
    ->Arg(0)
    ->Arg(1);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double secondsOf(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The stage table of one conversion, and the two figures it is judged by, medians of the
// runs: the whole z8_host process against one z8_hevc_decode process decoding every tile of
// the same file (the yardstick, timed in the same run, turn about), and the PNG write's share.
void ConvertHdrGrid4000x3000(benchmark::State& state) {
  z8::host::HostOptions options;
  options.input = benchGrid();
  options.output = (fs::path(Z8_BENCH_TMP) / "grid-4000x3000.png").string();
  options.toolsDir = Z8_HOST_TOOLS;
  // Argument 0: as many threads as z8_host uses (up to 8); otherwise that many.
  options.threads =
      state.range(0) > 0 ? unsigned(state.range(0)) : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  auto stream = z8::runChild(options.toolsDir + "/preflight", {"--packets", options.input}, {}, size_t(1) << 30);
  z8::host::StreamParse parsed = z8::host::parseHifStream(stream.out);
  if (!parsed.ok) {
    state.SkipWithError(parsed.error.c_str());
    return;
  }
  const std::vector<uint8_t> request = z8::host::buildDecodeRequest(parsed.stream);
  const size_t replySize = size_t(z8::host::expectedReplySize(parsed.stream));

  std::vector<double> preflight, decode, conversion, png, stages, host, oneDecoder;
  for (auto _ : state) {
    z8::host::HostResult r = z8::host::convertFile(options);
    if (!r.outcome.ok()) {
      state.SkipWithError(r.outcome.failure().message.c_str());
      return;
    }
    preflight.push_back(r.times.preflight);
    decode.push_back(r.times.decode);
    conversion.push_back(r.times.conversion);
    png.push_back(r.times.pngWrite);
    stages.push_back(r.times.preflight + r.times.decode + r.times.conversion + r.times.pngWrite);
    // z8_host as a user runs it picks its own number of threads: compared in that case only.
    if (state.range(0) != 0) continue;
    host.push_back(secondsOf([&] {
      z8::runChild(options.toolsDir + "/z8_host", {options.input, options.output}, {}, 1 << 20);
    }));
    z8::ChildInput in;
    in.bytes = request;
    oneDecoder.push_back(
        secondsOf([&] { z8::runChild(options.toolsDir + "/z8_hevc_decode", {}, in, replySize, replySize); }));
  }
  state.counters["preflight_ms"] = 1000 * median(preflight);
  state.counters["decode_ms"] = 1000 * median(decode);
  state.counters["convert_assemble_ms"] = 1000 * median(conversion);
  state.counters["png_write_ms"] = 1000 * median(png);
  state.counters["stages_ms"] = 1000 * median(stages);
  std::vector<double> share;
  for (size_t i = 0; i < png.size(); ++i) share.push_back(100 * png[i] / stages[i]);
  state.counters["png_share_pct"] = median(share);
  state.counters["threads"] = options.threads;
  state.counters["png_MiB"] = double(fs::file_size(options.output)) / (1 << 20);
  if (host.empty()) return;
  state.counters["z8_host_process_ms"] = 1000 * median(host);
  state.counters["one_decoder_process_ms"] = 1000 * median(oneDecoder);
  std::vector<double> ratio;
  for (size_t i = 0; i < host.size(); ++i) ratio.push_back(host[i] / oneDecoder[i]);
  state.counters["z8_host_per_one_decoder"] = median(ratio);
}
BENCHMARK(ConvertHdrGrid4000x3000)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

// Peak resident memory of each process of one conversion, measured by GNU time from a small
// parent: a child started by a large process inherits that process's high-water mark.
long peakKiB(const std::vector<std::string>& command, const z8::ChildInput& input = {}) {
  std::vector<std::string> args = {"-f", "%M"};
  args.insert(args.end(), command.begin(), command.end());
  auto r = z8::runChild(Z8_TIME, args, input, size_t(1) << 30);
  size_t line = r.err.rfind('\n', r.err.size() >= 2 ? r.err.size() - 2 : 0);
  return std::stol(r.err.substr(line == std::string::npos ? 0 : line + 1));
}

void PeakMemoryOfEachProcess(benchmark::State& state) {
  const std::string input = benchGrid();
  const std::string tools = Z8_HOST_TOOLS;
  long host = 0, plan = 0, packets = 0, decoder = 0;
  for (auto _ : state) {
    host = peakKiB({tools + "/z8_host", input, (fs::path(Z8_BENCH_TMP) / "peak.png").string()});
    plan = peakKiB({tools + "/preflight", input});
    packets = peakKiB({tools + "/preflight", "--packets", input});
    auto stream = z8::runChild(tools + "/preflight", {"--packets", input}, {}, size_t(1) << 30);
    z8::host::StreamParse parsed = z8::host::parseHifStream(stream.out);
    if (!parsed.ok) {
      state.SkipWithError(parsed.error.c_str());
      return;
    }
    std::vector<uint8_t> request = z8::host::buildDecodeRequest(parsed.stream);
    z8::ChildInput in;
    in.bytes = request;
    decoder = peakKiB({tools + "/z8_hevc_decode"}, in);
  }
  state.counters["z8_host_peak_MiB"] = double(host) / 1024;
  state.counters["preflight_plan_peak_MiB"] = double(plan) / 1024;
  state.counters["preflight_packets_peak_MiB"] = double(packets) / 1024;
  state.counters["z8_hevc_decode_peak_MiB"] = double(decoder) / 1024;
}

// Peak memory of whole z8_host processes against the bound of twice the decoded image's size as
// three floats per pixel: HDR PNG, SDR PNG and gain-map JPEG of the 4000 x 3000 grid, and the
// gain-map JPEG of the 6000 x 4000 4:2:2 HLG camera grid.
void PeakMemoryOfZ8HostPerMode(benchmark::State& state) {
  const std::string tools = Z8_HOST_TOOLS;
  const std::string tmp = Z8_BENCH_TMP;
  const std::string compute = Z8_COMPUTE_LIBRARY;
  long hdr = 0, sdr = 0, gain = 0, camera = 0;
  for (auto _ : state) {
    hdr = peakKiB({tools + "/z8_host", benchGrid(), tmp + "/peak-hdr.png"});
    sdr = peakKiB({tools + "/z8_host", "--compute", compute, "--sdr", benchGrid(), tmp + "/peak-sdr.png"});
    gain = peakKiB({tools + "/z8_host", "--compute", compute, "--gainmap", benchGrid(), tmp + "/peak.jpg"});
    camera = peakKiB({tools + "/z8_host", "--compute", compute, "--gainmap", cameraGrid(), tmp + "/camera.jpg"});
  }
  const double grid = 4000.0 * 3000 * 12 / (1 << 20), cam = 6000.0 * 4000 * 12 / (1 << 20);
  state.counters["float_image_MiB"] = grid;
  state.counters["hdr_png_peak_MiB"] = double(hdr) / 1024;
  state.counters["sdr_png_peak_MiB"] = double(sdr) / 1024;
  state.counters["gainmap_peak_MiB"] = double(gain) / 1024;
  state.counters["gainmap_peak_per_float_image"] = double(gain) / 1024 / grid;
  state.counters["camera_float_image_MiB"] = cam;
  state.counters["camera_gainmap_peak_MiB"] = double(camera) / 1024;
  state.counters["camera_peak_per_float_image"] = double(camera) / 1024 / cam;
}
BENCHMARK(PeakMemoryOfZ8HostPerMode)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeakMemoryOfEachProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
