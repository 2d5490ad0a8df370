// Converts a 4000 x 3000 HDR grid (8 x 6 tiles of 512 x 512, the last column and row cropped)
// through the real programs and reports the time of each stage and the peak memory.
// The grid is coded by x265 when the benchmark starts; nothing large is committed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <algorithm>

#include "z8/base/child_process.h"
#include "z8/base/cpu_count.h"
#include "z8/road/decode_exchange.h"
#include "z8/road/tile_stream.h"
#include "z8/testing/coded_picture.h"
#include "z8/host/host_run.h"
#include "z8/testing/heif_builder.h"
#include "bench_inputs.h"

namespace {

namespace fs = std::filesystem;
namespace t = z8::testing;
using z8::host::bench::benchGrid;
using z8::host::bench::cameraGrid;

// The SDR renditions through z8_hdr_compute, stage by stage, next to the HDR PNG above.
void SdrRenditionOfHdrGrid4000x3000(benchmark::State& state) {
  z8::host::HostOptions options;
  options.input = benchGrid();
  options.mode = state.range(0) ? z8::host::OutputMode::gainMapJpeg : z8::host::OutputMode::sdrPng;
  options.output =
      (fs::path(Z8_BENCH_TMP) / (state.range(0) ? "grid-4000x3000.jpg" : "grid-4000x3000-sdr.png")).string();
  options.toolsDir = Z8_HOST_TOOLS;
  options.computeLibrary = Z8_COMPUTE_LIBRARY;
  options.threads = std::max(1u, std::min(8u, z8::usableCpuCount()));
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
  options.threads = state.range(0) > 0 ? unsigned(state.range(0)) : std::max(1u, std::min(8u, z8::usableCpuCount()));
  auto stream = z8::runChild(options.toolsDir + "/preflight", {"--packets", options.input}, {}, size_t(1) << 30);
  z8::Outcome<z8::road::TileStream> parsed = z8::road::parseHifStream(stream.out);
  if (!parsed.ok()) {
    state.SkipWithError(parsed.failure().message.c_str());
    return;
  }
  const std::vector<uint8_t> request = z8::road::buildDecodeRequest(parsed.value());
  const size_t replySize = size_t(z8::road::expectedReplySize(parsed.value()));
  // The yardstick's input kept beside the grid, for timing the two as whole processes from a shell:
  //   z8_hevc_decode < tmp/grid-4000x3000.request > /dev/null
  if (FILE* f = std::fopen((fs::path(Z8_BENCH_TMP) / "grid-4000x3000.request").c_str(), "wb")) {
    std::fwrite(request.data(), 1, request.size(), f);
    std::fclose(f);
  }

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

// The table the conversions are judged by, as whole processes pinned to the first `cores` usable
// processors (the benchmark pins itself; children inherit it), each pair in turn A B A B and the
// ratio of each pair, then the median with the smallest and largest: z8_host's HDR PNG against one
// z8_hevc_decode process decoding every tile of the same file, and --sdr and --gainmap against the
// --fast HDR PNG; each process's peak memory from GNU time, the HDR PNG's also in bytes a pixel.
struct Spread {
  double median = 0, least = 0, most = 0;
};

Spread spreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  return {median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

void putSpread(benchmark::State& state, const std::string& name, const std::vector<double>& v, double scale = 1) {
  const Spread s = spreadOf(v);
  state.counters[name] = s.median * scale;
  state.counters[name + "_min"] = s.least * scale;
  state.counters[name + "_max"] = s.most * scale;
}

// Runs `command` under GNU time, its standard output into /dev/null as a shell's `> /dev/null`
// would: its wall seconds (timed here) and its peak KiB.
std::pair<double, long> timedRun(const std::vector<std::string>& command, const z8::ChildInput& input = {}) {
  std::vector<std::string> args = {"-f", "%M"};
  args.insert(args.end(), command.begin(), command.end());
  z8::ChildOutput output;
  output.fd = ::open("/dev/null", O_WRONLY);
  z8::ChildResult r;
  const double seconds = secondsOf([&] { r = z8::runChild(Z8_TIME, args, input, output); });
  ::close(output.fd);
  if (!r.exited || r.exitStatus != 0) throw std::runtime_error(command.front() + " failed: " + r.err);
  size_t line = r.err.rfind('\n', r.err.size() >= 2 ? r.err.size() - 2 : 0);
  return {seconds, std::stol(r.err.substr(line == std::string::npos ? 0 : line + 1))};
}

void WholeProcessesPinned(benchmark::State& state) {
  const unsigned cores = unsigned(state.range(0));
  cpu_set_t before;
  CPU_ZERO(&before);
  if (sched_getaffinity(0, sizeof before, &before) != 0 || unsigned(CPU_COUNT(&before)) < cores) {
    state.SkipWithError("fewer usable processors than asked");
    return;
  }
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  for (unsigned cpu = 0, taken = 0; taken < cores && cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) CPU_SET(cpu, &pinned), ++taken;
  sched_setaffinity(0, sizeof pinned, &pinned);

  // Z8_BENCH_TOOLS names another build's programs (and its compute library beside them), for the
  // same table of that build: before and after a change.
  const char* other = std::getenv("Z8_BENCH_TOOLS");
  const std::string tools = other ? other : Z8_HOST_TOOLS, tmp = Z8_BENCH_TMP, grid = benchGrid();
  const std::string compute = other ? tools + "/libz8_hdr_compute.so" : Z8_COMPUTE_LIBRARY;
  auto stream = z8::runChild(tools + "/preflight", {"--packets", grid}, {}, size_t(1) << 30);
  z8::Outcome<z8::road::TileStream> parsed = z8::road::parseHifStream(stream.out);
  if (!parsed.ok()) {
    sched_setaffinity(0, sizeof before, &before);
    state.SkipWithError(parsed.failure().message.c_str());
    return;
  }
  const std::vector<uint8_t> request = z8::road::buildDecodeRequest(parsed.value());
  z8::ChildInput in;
  in.bytes = request;
  const std::vector<std::string> hdr = {tools + "/z8_host", grid, tmp + "/pinned.png"};
  const std::vector<std::string> fast = {tools + "/z8_host", "--fast", grid, tmp + "/pinned-fast.png"};
  const std::vector<std::string> sdr = {tools + "/z8_host",     "--compute", compute, "--sdr", grid,
                                        tmp + "/pinned-sdr.png"};
  const std::vector<std::string> gain = {tools + "/z8_host", "--compute", compute,
                                         "--gainmap",        grid,        tmp + "/pinned.jpg"};
  const bool renditions = !compute.empty() && cores >= 2;
  std::vector<double> hdrRatio, sdrRatio, gainRatio, hdrSeconds, decoderSeconds, hdrPeak, fastSeconds;
  std::vector<double> sdrPeak, gainPeak;
  try {
    for (auto _ : state) {
      const auto [h, hPeak] = timedRun(hdr);
      const auto [d, dPeak] = timedRun({tools + "/z8_hevc_decode"}, in);
      (void)dPeak;
      hdrSeconds.push_back(h), decoderSeconds.push_back(d), hdrRatio.push_back(h / d);
      hdrPeak.push_back(double(hPeak));
      if (!renditions) continue;
      const auto [s, sPeak] = timedRun(sdr);
      const auto [f1, f1Peak] = timedRun(fast);
      const auto [g, gPeak] = timedRun(gain);
      const auto [f2, f2Peak] = timedRun(fast);
      (void)f1Peak, (void)f2Peak;
      sdrRatio.push_back(s / f1), gainRatio.push_back(g / f2), fastSeconds.push_back(f1), fastSeconds.push_back(f2);
      sdrPeak.push_back(double(sPeak)), gainPeak.push_back(double(gPeak));
    }
  } catch (const std::exception& e) {
    sched_setaffinity(0, sizeof before, &before);
    state.SkipWithError(e.what());
    return;
  }
  sched_setaffinity(0, sizeof before, &before);
  state.counters["cores"] = cores;
  putSpread(state, "hdr_png_per_one_decoder", hdrRatio);
  putSpread(state, "hdr_png_ms", hdrSeconds, 1000);
  putSpread(state, "one_decoder_ms", decoderSeconds, 1000);
  putSpread(state, "hdr_png_peak_bytes_per_pixel", hdrPeak, 1024 / (4000.0 * 3000));
  if (!renditions) return;
  const double floatImageKiB = 4000.0 * 3000 * 12 / 1024;
  putSpread(state, "sdr_per_fast_hdr_png", sdrRatio);
  putSpread(state, "gainmap_per_fast_hdr_png", gainRatio);
  putSpread(state, "fast_hdr_png_ms", fastSeconds, 1000);
  putSpread(state, "sdr_peak_per_float_image", sdrPeak, 1 / floatImageKiB);
  putSpread(state, "gainmap_peak_per_float_image", gainPeak, 1 / floatImageKiB);
}
BENCHMARK(WholeProcessesPinned)->Unit(benchmark::kMillisecond)->Iterations(5)->ArgName("cores")->Arg(8)->Arg(2);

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
    z8::Outcome<z8::road::TileStream> parsed = z8::road::parseHifStream(stream.out);
    if (!parsed.ok()) {
      state.SkipWithError(parsed.failure().message.c_str());
      return;
    }
    std::vector<uint8_t> request = z8::road::buildDecodeRequest(parsed.value());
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
// gain-map JPEG of the 6000 x 4000 4:2:2 HLG camera grid; the HDR PNGs' peaks also in bytes a
// pixel, against the bound of 8.
void PeakMemoryOfZ8HostPerMode(benchmark::State& state) {
  const std::string tools = Z8_HOST_TOOLS;
  const std::string tmp = Z8_BENCH_TMP;
  const std::string compute = Z8_COMPUTE_LIBRARY;
  long hdr = 0, sdr = 0, gain = 0, camera = 0, cameraHdr = 0;
  for (auto _ : state) {
    hdr = peakKiB({tools + "/z8_host", benchGrid(), tmp + "/peak-hdr.png"});
    sdr = peakKiB({tools + "/z8_host", "--compute", compute, "--sdr", benchGrid(), tmp + "/peak-sdr.png"});
    gain = peakKiB({tools + "/z8_host", "--compute", compute, "--gainmap", benchGrid(), tmp + "/peak.jpg"});
    camera = peakKiB({tools + "/z8_host", "--compute", compute, "--gainmap", cameraGrid(), tmp + "/camera.jpg"});
    cameraHdr = peakKiB({tools + "/z8_host", cameraGrid(), tmp + "/camera.png"});
  }
  const double grid = 4000.0 * 3000 * 12 / (1 << 20), cam = 6000.0 * 4000 * 12 / (1 << 20);
  state.counters["float_image_MiB"] = grid;
  state.counters["hdr_png_peak_MiB"] = double(hdr) / 1024;
  state.counters["hdr_png_peak_bytes_per_pixel"] = double(hdr) * 1024 / (4000.0 * 3000);
  state.counters["camera_hdr_png_peak_bytes_per_pixel"] = double(cameraHdr) * 1024 / (6000.0 * 4000);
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
