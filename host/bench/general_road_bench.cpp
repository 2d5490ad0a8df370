// The general road as a user meets it, whole processes taken in turn in the same run: z8_host on
// a 4032 x 3024 8-bit grid of 48 tiles of 512 x 512 (as phones write their photos) against
// heif-convert on the same file (the anchor), and against z8_host on the same picture coded as
// a 10-bit PQ file, which the HDR path takes. Medians, with min and max, of wall and CPU time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "z8/base/child_process.h"

namespace {

namespace fs = std::filesystem;

double cpuOfChildren() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

struct Runs {
  std::vector<double> wall, cpu;
};

// One whole process, its wall time and the CPU time of it and its children.
bool timed(const std::string& program, const std::vector<std::string>& args, Runs& runs, std::string& error) {
  const double cpu = cpuOfChildren();
  const auto start = std::chrono::steady_clock::now();
  const z8::ChildResult r = z8::runChild(program, args, {}, 1 << 20);
  runs.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  runs.cpu.push_back(cpuOfChildren() - cpu);
  if (r.exited && r.exitStatus == 0) return true;
  error = program + " failed: " + r.startError + r.err;
  return false;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void report(benchmark::State& state, const std::string& name, const std::vector<double>& v, double scale = 1000) {
  state.counters[name] = scale * median(v);
  state.counters[name + "_min"] = scale * *std::min_element(v.begin(), v.end());
  state.counters[name + "_max"] = scale * *std::max_element(v.begin(), v.end());
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

// Argument 1: z8_host with --fast on both of its files.
void PhoneGrid4032x3024(benchmark::State& state) {
  const bool fast = state.range(0) != 0;
  state.SetLabel(fast ? "z8_host --fast" : "z8_host");
  const std::string host = std::string(Z8_HOST_TOOLS) + "/z8_host";
  const std::string tmp = Z8_BENCH_TMP;
  const std::string eight = z8::host::bench::phoneGrid(8), ten = z8::host::bench::phoneGrid(10);
  auto hostArgs = [&](const std::string& in, const std::string& out) {
    std::vector<std::string> args;
    if (fast) args.push_back("--fast");
    args.insert(args.end(), {in, out});
    return args;
  };
  Runs ours, anchor, hdr;
  std::string error;
  for (auto _ : state) {
    if (!timed(host, hostArgs(eight, tmp + "/phone-8bit.png"), ours, error) ||
        !timed(Z8_HEIF_CONVERT, {eight, tmp + "/phone-8bit-anchor.png"}, anchor, error) ||
        !timed(host, hostArgs(ten, tmp + "/phone-10bit.png"), hdr, error))
      return state.SkipWithError(error.c_str());
  }
  report(state, "z8_host_ms", ours.wall);
  report(state, "z8_host_cpu_ms", ours.cpu);
  report(state, "heif_convert_ms", anchor.wall);
  report(state, "hdr_path_ms", hdr.wall);
  report(state, "heif_convert_per_z8_host", ratios(anchor.wall, ours.wall), 1);
  report(state, "z8_host_per_hdr_path", ratios(ours.wall, hdr.wall), 1);
  state.counters["png_MiB"] = double(fs::file_size(tmp + "/phone-8bit.png")) / (1 << 20);
  state.counters["anchor_png_MiB"] = double(fs::file_size(tmp + "/phone-8bit-anchor.png")) / (1 << 20);
}
BENCHMARK(PhoneGrid4032x3024)->Unit(benchmark::kMillisecond)->Iterations(7)->ArgName("fast")->Arg(0)->Arg(1);

}  // namespace
