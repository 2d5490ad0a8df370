// The library as a long-lived host keeps it: a viewer or a converting service that holds one
// handle for hours, or opens and closes one per job. Reports the process's resident memory and
// heap in use after a warm-up and after the run, and the growth between them per dispatch or
// per cycle; nothing is asserted here.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "z8/hdr_compute.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double residentBytes() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

double heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd);
}

// The calls a host makes per batch, varied as an image's batches vary: the PQ peak pass, PQ and
// HLG conversions, both shaders, full and partial batches.
struct Workload {
  std::vector<float> codes;
  std::vector<float> out;
  std::uint32_t pixels;

  explicit Workload(std::uint32_t n) : codes(std::size_t{3} * n), out(std::size_t{4} * n), pixels(n) {
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = float(i % 97) / 96.0f;
  }

  bool run(z8_hdr_context* handle, std::uint64_t step) {
    z8_hdr_timings t{};
    const auto count = pixels - std::uint32_t(step % 3) * (pixels / 4);
    const float peak = 600.0f + float(step % 17) * 500.0f;
    switch (step % 4) {
      case 0: return z8_hdr_dispatch(handle, codes.data(), count, 1, 1, peak, out.data(), &t) == Z8_HDR_OK;
      case 1: return z8_hdr_dispatch(handle, codes.data(), count, 1, 0, peak, out.data(), &t) == Z8_HDR_OK;
      case 2: return z8_hdr_dispatch(handle, codes.data(), count, 0, 0, peak, out.data(), &t) == Z8_HDR_OK;
      default: return z8_hdr_dispatch_p3(handle, codes.data(), count, 1, 0, peak, out.data(), &t) == Z8_HDR_OK;
    }
  }
};

struct Snapshot {
  double resident = residentBytes();
  double heap = heapInUse();
};

void report(benchmark::State& state, const Snapshot& warm, const Snapshot& end, double steps, const char* per) {
  state.counters["rss_after_warmup_MiB"] = warm.resident / kMiB;
  state.counters["rss_growth_MiB"] = (end.resident - warm.resident) / kMiB;
  state.counters["heap_growth_MiB"] = (end.heap - warm.heap) / kMiB;
  state.counters[per] = (end.resident - warm.resident) / 1024.0 / steps;
}

// 20,000 dispatches of 1,024 pixels on one handle, after 1,000 of warm-up.
void BM_DispatchesOnOneHandle(benchmark::State& state) {
  const auto dispatches = static_cast<std::uint64_t>(state.range(0));
  z8_hdr_device_info info{};
  z8_hdr_context* handle = z8_hdr_open(&info);
  if (handle == nullptr) {
    state.SkipWithError("no Vulkan device: z8_hdr_open returned null");
    return;
  }
  Workload work(1024);
  for (std::uint64_t i = 0; i < 1000; ++i) work.run(handle, i);
  const Snapshot warm;
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < dispatches; ++i) {
      if (!work.run(handle, i)) {
        state.SkipWithError("dispatch failed");
        break;
      }
    }
  }
  const Snapshot end;
  z8_hdr_close(handle);
  report(state, warm, end, double(dispatches), "rss_KiB_per_dispatch");
}

// 200 handles opened, used for a few batches and closed, one after another, after 10 of warm-up.
void BM_OpenCloseCycles(benchmark::State& state) {
  const auto cycles = static_cast<std::uint64_t>(state.range(0));
  Workload work(1024);
  auto cycle = [&](std::uint64_t n) {
    z8_hdr_device_info info{};
    z8_hdr_context* handle = z8_hdr_open(&info);
    if (handle == nullptr) return false;
    bool ok = true;
    for (std::uint64_t i = 0; i < 4; ++i) ok = work.run(handle, n + i) && ok;
    z8_hdr_close(handle);
    return ok;
  };
  for (std::uint64_t i = 0; i < 10; ++i) {
    if (!cycle(i)) {
      state.SkipWithError("no Vulkan device or a dispatch failed");
      return;
    }
  }
  const Snapshot warm;
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < cycles; ++i) {
      if (!cycle(i)) {
        state.SkipWithError("open or dispatch failed");
        break;
      }
    }
  }
  const Snapshot end;
  report(state, warm, end, double(cycles), "rss_KiB_per_cycle");
}

}  // namespace

BENCHMARK(BM_DispatchesOnOneHandle)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCloseCycles)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
