// Times the packetizer in-process on a 64 MiB accepted grid and measures the program's peak
// memory on that file. The comparison with a plain read, as whole processes, is in
// preflight/bench/plan_mode_bench.
//
//   sdr_pack_bench                      the benchmarks
//   sdr_pack_bench --peak-rss <file>    internal: runs the program on <file>, prints its peak KiB
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "z8/base/byte_io.h"
#include "z8/sdr_pack/driver.h"
#include "z8/testing/heif_builder.h"
#include "z8/testing/process.h"

namespace {

using namespace z8::testing;
using z8::MemorySource;

constexpr uint32_t kSide = 4;  // 4 x 4 tiles
constexpr size_t kUnitsPerTile = 64;
constexpr size_t kUnitBytes = 65472 - 4;                           // 64 units of 65,472 bytes with their lengths
constexpr size_t kTilePayload = kUnitsPerTile * (kUnitBytes + 4);  // 4 MiB less 4 KiB
constexpr double kMiB = 1024.0 * 1024.0;

struct Fixture {
  Bytes file;
  uint64_t records = 0;      // bytes of tile records the program builds
  uint64_t largestTile = 0;  // largest bitstream
};

const Fixture& fixture() {
  static const Fixture f = [] {
    HeifFile heif;
    heif.items = {gridItem(1, kSide, kSide, 4096, 4096, {{colrNclx(1, 1, 1, false)}})};
    HvccFields config;
    config.profileIdc = 1;
    config.bitDepthLuma = config.bitDepthChroma = 8;
    std::vector<uint32_t> ids;
    std::vector<Bytes> units(kUnitsPerTile, Bytes(kUnitBytes, 0x26));
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
      Item tile = hevcItem(2 + i, 1024, 1024, {}, config);
      tile.payload = lengthPrefixed(units);
      heif.items.push_back(std::move(tile));
      ids.push_back(2 + i);
    }
    heif.references = {{"dimg", 1, ids}};
    Fixture out;
    out.file = heif.build();
    out.largestTile = 24 + kTilePayload;  // three 4-byte parameter sets behind start codes
    out.records = kSide * kSide * (4 + out.largestTile);
    return out;
  }();
  return f;
}

class DiscardSink : public z8::ByteSink {
 public:
  size_t write(const uint8_t*, size_t n) override {
    written += n;
    return n;
  }
  bool flush() override { return true; }
  uint64_t written = 0;
};

double packetize(const Bytes& file, benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  MemorySource source(file.data(), file.size());
  DiscardSink sink;
  int status = z8::sdr_pack::runPacketizer(source, sink);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0 || sink.written != 56 + fixture().records) state.SkipWithError("grid not accepted");
  return seconds;
}

void BM_Packetize(benchmark::State& state) {
  const Bytes& file = fixture().file;
  for (auto _ : state) state.SetIterationTime(packetize(file, state));
  state.SetBytesProcessed(int64_t(state.iterations() * file.size()));
}

// The program's own peak, measured by a freshly started copy of this binary so that the
// benchmark's memory does not count.
void BM_ProgramPeakMemory(benchmark::State& state) {
  const Fixture& f = fixture();
  std::string path = "/tmp/sdr_pack_bench_" + std::to_string(getpid()) + ".heic";
  writeFile(path, f.file);
  std::string self = "/proc/self/exe";
  char exe[4096] = {};
  ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
  double peakKiB = 0;
  for (auto _ : state) {
    ProcessResult r = runProcess({std::string(exe, size_t(n > 0 ? n : 0)), "--peak-rss", path});
    peakKiB = std::stod(r.out.empty() ? "0" : r.out);
  }
  unlink(path.c_str());
  double budget = (double(f.file.size()) + double(f.records) + double(f.largestTile)) / kMiB + 16;
  state.counters["input_MiB"] = double(f.file.size()) / kMiB;
  state.counters["records_MiB"] = double(f.records) / kMiB;
  state.counters["peak_MiB"] = peakKiB / 1024;
  state.counters["budget_MiB"] = budget;
}

BENCHMARK(BM_Packetize)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs the program with the file on standard input and prints its peak resident KiB.
int measurePeak(const char* path) {
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(path, O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    execl(Z8_SDR_PACK_PATH, Z8_SDR_PACK_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0) return measurePeak(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
