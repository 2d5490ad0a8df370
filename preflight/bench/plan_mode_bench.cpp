// Plan mode on a 64 MiB accepted grid, next to a plain read of the same file.
// Reports the preflight process's peak resident memory as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "z8/preflight/command_line.h"
#include "z8/preflight/plan.h"
#include "z8/testing/heif_builder.h"

namespace {

using namespace z8::testing;

constexpr size_t kTileUnitBytes = 260000;

// A 16 x 16 grid whose tiles each carry one ~254 KiB coded unit: just under 64 MiB.
const std::string& gridFile() {
  static const std::string path = [] {
    HeifFile f;
    f.primary = 1;
    f.items = {gridItem(1, 16, 16, 8000, 8000, {{colrNclx(9, 16, 9, false)}})};
    Reference dimg{"dimg", 1, {}};
    for (uint32_t i = 0; i < 256; ++i) {
      Item tile = hevcItem(2 + i, 512, 512);
      Bytes unit(kTileUnitBytes, uint8_t(i));
      unit[0] = 0x26;
      unit[1] = 0x01;
      tile.payload = lengthPrefixed({unit});
      f.items.push_back(tile);
      dimg.toItemIds.push_back(2 + i);
    }
    f.references = {dimg};
    std::string p = (std::filesystem::temp_directory_path() / "z8-plan-bench.heic").string();
    writeFile(p, f.build());
    return p;
  }();
  return path;
}

void BM_PlainRead(benchmark::State& state) {
  gridFile();
  std::vector<uint8_t> file;
  for (auto _ : state) {
    if (z8::preflight::readWholeFile(gridFile(), file) != z8::preflight::InputStatus::ok) state.SkipWithError("read");
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_PlanMode(benchmark::State& state) {
  gridFile();
  std::vector<uint8_t> file;
  for (auto _ : state) {
    if (z8::preflight::readWholeFile(gridFile(), file) != z8::preflight::InputStatus::ok) state.SkipWithError("read");
    z8::preflight::Plan plan;
    if (z8::preflight::checkHdrPlan({file.data(), file.size()}, plan, {}, nullptr))
      state.SkipWithError("refused");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// Peak resident memory of one real preflight run on the file.
void BM_PlanModeProcessPeakMemory(benchmark::State& state) {
  long peakKiB = 0;
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(126);
      execl(PREFLIGHT_PATH, "preflight", gridFile().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("preflight failed");
    peakKiB = usage.ru_maxrss;
  }
  state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
  state.counters["file_MiB"] = double(std::filesystem::file_size(gridFile())) / 1048576.0;
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanModeProcessPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
