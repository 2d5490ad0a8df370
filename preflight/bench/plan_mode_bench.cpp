// preflight (plan mode and --packets) and z8_sdr_pack as whole processes next to the plain read
// a user would compare them with, on the same file in the same run: `cat FILE > /dev/null` for
// preflight, which opens its path, and `cat < FILE > /dev/null` for z8_sdr_pack, which reads
// standard input; the streams also into a pipe read to its end (...ToAPipe), for cat as well. Runs alternate (cat,
// program, cat, program, ...) and each ratio is the median of each pair's, wall and CPU (user + system), with the
// pairs' min and max. Files: 64 MiB grids of 16 x 16 tiles (HDR and SDR), and two that once cost a product of two
// counts: 256 tiles with 32 million auxl references that match nothing, and 256 tiles that
// share one 32 MiB extent. Peak resident memory of each program (GNU time) is a counter too; a
// mapped input counts there as the page cache it maps, not as memory of its own.
//
//   plan_mode_bench [--before=DIR] [benchmark flags]
//     --before=DIR   also runs every case with DIR/preflight and DIR/z8_sdr_pack (an earlier
//                    build's bin/ folder), as Before/..., for a before-and-after table
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "z8/testing/heif_builder.h"

extern char** environ;

namespace {

using namespace z8::testing;
namespace fs = std::filesystem;

constexpr int kPairs = 15;

std::string benchFile(const std::string& name, const std::function<HeifFile()>& make) {
  fs::path dir = fs::path(Z8_BENCH_TMP);
  fs::create_directories(dir);
  fs::path path = dir / name;
  if (!fs::exists(path)) writeFile(path.string(), make().build());
  return path.string();
}

// 16 x 16 tiles, each one coded unit of about 254 KiB: just under 64 MiB.
HeifFile grid(bool hdr) {
  HeifFile f;
  HvccFields config;
  if (!hdr) config.profileIdc = 1, config.bitDepthLuma = config.bitDepthChroma = 8;
  f.items = {hdr ? gridItem(1, 16, 16, 8000, 8000, {{colrNclx(9, 16, 9, false)}})
                 : gridItem(1, 16, 16, 8000, 8000, {{ispe(8000, 8000)}, {colrNclx(1, 1, 1, false)}})};
  Reference dimg{"dimg", 1, {}};
  for (uint32_t i = 0; i < 256; ++i) {
    Item tile = hevcItem(2 + i, 512, 512, {}, config);
    Bytes unit(260000, uint8_t(i));
    unit[0] = 0x26, unit[1] = 0x01;
    tile.payload = lengthPrefixed({unit});
    f.items.push_back(tile);
    dimg.toItemIds.push_back(2 + i);
  }
  f.references = {dimg};
  return f;
}

HeifFile smallTileGrid() {
  HeifFile f;
  f.items = {gridItem(1, 16, 16, 8000, 8000, {{colrNclx(9, 16, 9, false)}})};
  Reference dimg{"dimg", 1, {}};
  for (uint32_t i = 0; i < 256; ++i) {
    f.items.push_back(hevcItem(2 + i, 512, 512));
    dimg.toItemIds.push_back(2 + i);
  }
  f.references = {dimg};
  return f;
}

// 8,000 auxl references of 4,096 ids each, between items that do not exist.
HeifFile manyAuxlReferences() {
  HeifFile f = smallTileGrid();
  std::vector<uint32_t> ids(4096);
  for (uint32_t k = 0; k < ids.size(); ++k) ids[k] = 30000 + k;
  for (uint32_t r = 0; r < 8000; ++r) f.references.push_back({"auxl", 20000, ids});
  return f;
}

// Every tile's one extent is the same 32 MiB (less 1 KiB) of coded units: the items before the
// last carry no payload, so their extents start where the last one's payload does.
HeifFile sharedExtent() {
  HeifFile f = smallTileGrid();
  const Bytes unit = [] {
    Bytes u(65536, 0x55);
    u[0] = 0x26, u[1] = 0x01;
    return u;
  }();
  Bytes payload = lengthPrefixed(std::vector<Bytes>(511, unit));
  for (size_t i = 1; i < f.items.size(); ++i) {
    Item& tile = f.items[i];
    tile.payload.clear();
    tile.extents = {{0, payload.size(), 0}};
  }
  f.items.back().payload = payload;
  f.items.back().extents.clear();
  return f;
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child
  int status = -1;
};

// Standard output into a pipe that this program reads to its end, as the host reads a stream:
// unlike /dev/null, the bytes are then really copied.
constexpr char kPipe[] = "|";

// One whole process, standard input and output from files, as a shell would set them up.
Run runProcess(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  int pipeEnds[2] = {-1, -1};
  if (out == kPipe) {
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY, 0);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    if (pipeEnds[0] >= 0) {
      ::close(pipeEnds[1]);
      std::vector<char> sink(1 << 16);
      while (::read(pipeEnds[0], sink.data(), sink.size()) > 0) {}
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : pipeEnds)
    if (fd >= 0) ::close(fd);
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// `program` reads `file` as its arguments or standard input say; `cat` reads it the same way.
void compareWithCat(benchmark::State& state, const std::string& file, const std::vector<std::string>& program,
                    bool fileOnStdin, int expectedStatus, const std::string& out) {
  const std::string in = fileOnStdin ? file : "/dev/null";
  const std::vector<std::string> cat =
      fileOnStdin ? std::vector<std::string>{"/bin/cat"} : std::vector<std::string>{"/bin/cat", file};
  std::vector<double> catWall, progWall, catCpu, progCpu, ratio, cpuRatio;
  long peak = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPairs + 1; ++i) {  // the first pair warms the page cache
      Run c = runProcess(cat, in, out);
      Run p = runProcess(program, in, out);
      if (c.status != 0 || p.status != expectedStatus) {
        state.SkipWithError(("exit status " + std::to_string(p.status)).c_str());
        return;
      }
      if (i == 0) continue;
      catWall.push_back(c.seconds), progWall.push_back(p.seconds), ratio.push_back(p.seconds / c.seconds);
      catCpu.push_back(c.cpuSeconds), progCpu.push_back(p.cpuSeconds);
      // CPU time is counted in clock ticks for short runs: a pair whose cat shows none is left out.
      if (c.cpuSeconds > 0) cpuRatio.push_back(p.cpuSeconds / c.cpuSeconds);
    }
  }
  // Peak memory from GNU time around one more run: a child's own high-water mark starts at its
  // parent's, which is large after this program built the files.
  const std::string peakFile = fs::path(Z8_BENCH_TMP) / "peak.txt";
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
  timed.insert(timed.end(), program.begin(), program.end());
  if (runProcess(timed, in, "/dev/null").status == expectedStatus) { std::ifstream(peakFile) >> peak; }
  state.counters["cat_ms"] = 1000 * median(catWall);
  state.counters["program_ms"] = 1000 * median(progWall);
  state.counters["ratio_to_cat"] = median(ratio);
  state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.counters["cat_cpu_ms"] = 1000 * median(catCpu);
  state.counters["program_cpu_ms"] = 1000 * median(progCpu);
  if (!cpuRatio.empty()) state.counters["cpu_ratio_to_cat"] = median(cpuRatio);
  state.counters["peak_MiB"] = double(peak) / 1024;
  state.counters["file_MiB"] = double(fs::file_size(file)) / (1 << 20);
}

void registerAll(const std::string& before) {
  const std::string hdr = benchFile("hdr-grid-64mib.heic", [] { return grid(true); });
  const std::string sdr = benchFile("sdr-grid-64mib.heic", [] { return grid(false); });
  const std::string auxl = benchFile("auxl-32m-references.heic", manyAuxlReferences);
  const std::string shared = benchFile("shared-32mib-extent.heic", sharedExtent);
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> program;
    bool onStdin;
    int status;
    std::string out = "/dev/null";
  };
  auto cases = [&](const std::string& prefix, const std::string& preflight, const std::string& sdrPack) {
    return std::vector<Case>{
        {prefix + "PlanMode/HdrGrid64MiB", hdr, {preflight, hdr}, false, 0},
        {prefix + "Packets/HdrGrid64MiB", hdr, {preflight, "--packets", hdr}, false, 0},
        {prefix + "SdrPack/SdrGrid64MiB", sdr, {sdrPack}, true, 0},
        {prefix + "PacketsToAPipe/HdrGrid64MiB", hdr, {preflight, "--packets", hdr}, false, 0, kPipe},
        {prefix + "SdrPackToAPipe/SdrGrid64MiB", sdr, {sdrPack}, true, 0, kPipe},
        {prefix + "PlanMode/32MillionAuxlReferences", auxl, {preflight, auxl}, false, 0},
        {prefix + "PlanMode/TilesSharingOneExtent", shared, {preflight, shared}, false, 0},
    };
  };
  std::vector<Case> all = cases("", PREFLIGHT_PATH, Z8_SDR_PACK_PATH);
  if (!before.empty()) {
    for (Case& c : cases("Before/", before + "/preflight", before + "/z8_sdr_pack")) all.push_back(c);
  }
  for (const auto& c : all)
    benchmark::RegisterBenchmark(
        c.name.c_str(),
        [c](benchmark::State& state) { compareWithCat(state, c.file, c.program, c.onStdin, c.status, c.out); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Our own flag, taken out before the library sees the rest.
  std::string before;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--before=", 0) == 0)
      before = arg.substr(9);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  registerAll(before);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
