// z8_hevc_decode next to the FFmpeg command-line tool on the same bitstreams, both single-threaded,
// both writing raw planes to /dev/null: one 16-megapixel 10-bit picture, and 256 tiles of
// 512 × 512 (one multi-record request stream; for the tool, one stream of the 256 pictures).
// Reports each run's wall time and peak resident memory, then the time ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "z8/testing/heif_builder.h"
#include "z8/wire/decode_request.h"

// POSIX leaves this declaration to the program. The child gets the benchmark's own environment
// through it.
extern char** environ;

namespace {

using z8::testing::Bytes;
using z8::testing::readFile;
using z8::testing::writeFile;
const std::string kDir = Z8_BENCH_INPUTS_DIR;

// The first access unit of a two-picture stream: everything before its second slice NAL unit.
Bytes firstAccessUnit(const Bytes& s) {
  int slices = 0;
  // Writing the bound as i + 3 < size keeps s[i + 3] readable and avoids the unsigned underflow
  // that size - 3 would give on a very short input.
  for (size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) continue;
    // The unit type is the six bits below the top bit of the first header byte: 0x26 >> 1 gives
    // 19, a slice type. In HEVC, types below 32 carry slice data; parameter sets and the like are
    // 32 and up.
    int type = (s[i + 3] >> 1) & 0x3f;
    // The search matches the three bytes 00 00 01, which also end a four-byte start code. If a
    // zero precedes the match, the cut moves back by one: for 00 00 00 01 at offset 100 the match
    // is at 101 and the cut at 100.
    if (type < 32 && ++slices == 2)
      return Bytes(s.begin(), s.begin() + std::ptrdiff_t(i > 0 && s[i - 1] == 0 ? i - 1 : i));
  }
  throw std::runtime_error("no second picture");
}

void appendRequest(Bytes& out, const z8::wire::Magic& magic, uint32_t w, uint32_t h, const Bytes& payload) {
  z8::wire::appendRequestRecord(out, magic, {w, h, uint32_t(payload.size())});
  out.insert(out.end(), payload.begin(), payload.end());
}

struct Inputs {
  std::string largeHevc, largeRequest, tilesHevc, tilesRequest;
  size_t largePayload = 0;
};

// The static local makes the script and the file writing run once, on the first call; later calls
// return the same paths. Any failure throws, so no benchmark runs on incomplete inputs.
const Inputs& inputs() {
  static const Inputs in = [] {
    std::string cmd = std::string("bash ") + Z8_BENCH_INPUTS_SCRIPT + " " + kDir;
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("making the inputs failed");
    Inputs r;
    Bytes large = firstAccessUnit(readFile(kDir + "/large.two.hevc"));
    r.largePayload = large.size();
    Bytes request;
    // The single-request form takes no end marker, unlike the record stream below.
    appendRequest(request, z8::wire::kSingleRequestMagic, 4000, 4000, large);
    r.largeHevc = kDir + "/large.hevc";
    r.largeRequest = kDir + "/large.request";
    writeFile(r.largeHevc, large);
    writeFile(r.largeRequest, request);

    std::vector<Bytes> tiles;
    for (int i = 0; i < 8; ++i)
      tiles.push_back(firstAccessUnit(readFile(kDir + "/tile" + std::to_string(i) + ".two.hevc")));
    Bytes stream, concatenated;
    // The eight tiles repeat in turn, 32 times each. The same order goes into both files, so both
    // programs decode the same pictures.
    for (int i = 0; i < 256; ++i) {
      appendRequest(stream, z8::wire::kRequestRecordMagic, 512, 512, tiles[i % 8]);
      concatenated.insert(concatenated.end(), tiles[i % 8].begin(), tiles[i % 8].end());
    }
    // The marker has to follow the last record, as it closes the stream of records.
    z8::wire::appendMagic(stream, z8::wire::kRequestEndMarker);
    r.tilesHevc = kDir + "/tiles.hevc";
    r.tilesRequest = kDir + "/tiles.request";
    writeFile(r.tilesHevc, concatenated);
    writeFile(r.tilesRequest, stream);
    return r;
  }();
  return in;
}

struct Run {
  double seconds;
  long peakKiB;
};

// One child process, standard input from a file (or /dev/null), output discarded.
Run spawn(const std::vector<std::string>& argv, const std::string& stdinPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // posix_spawnp wants non-const pointers and a closing null. The pointers refer to the strings in
  // argv, which outlive the call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) throw std::runtime_error("spawn");
  int status = 0;
  rusage usage{};
  // wait4 returns the usage of this one child; getrusage for children would give the largest peak
  // of all children so far.
  wait4(pid, &status, 0, &usage);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  return {seconds, usage.ru_maxrss};
}

std::map<std::string, double> meanSeconds;

// The library may call a benchmark several times with growing iteration counts. Each call
// overwrites the mean under its key, so the last run is the one that stays for the ratio.
void measure(benchmark::State& state, const std::string& key, const std::vector<std::string>& argv,
             const std::string& stdinPath) {
  double total = 0;
  long peak = 0;
  for (auto _ : state) {
    Run r = spawn(argv, stdinPath);
    // With UseManualTime the library counts only what is set here, so each iteration must set it.
    state.SetIterationTime(r.seconds);
    total += r.seconds;
    peak = std::max(peak, r.peakKiB);
  }
  meanSeconds[key] = total / double(state.iterations());
  // Linux reports the peak in KiB, hence the division by 1024.
  state.counters["peak_MiB"] = double(peak) / 1024.0;
}

// The thread option stands before -i, so it applies to decoding the input.
std::vector<std::string> ffmpegArgs(const std::string& hevc) {
  return {"ffmpeg", "-nostdin", "-v",       "quiet",    "-threads",    "1",  "-i",
          hevc,     "-f",       "rawvideo", "-pix_fmt", "yuv420p10le", "-y", "/dev/null"};
}

void BM_LargePicture_z8(benchmark::State& s) { measure(s, "large z8", {Z8_HEVC_DECODE_PATH}, inputs().largeRequest); }
void BM_LargePicture_ffmpeg(benchmark::State& s) {
  measure(s, "large ffmpeg", ffmpegArgs(inputs().largeHevc), "/dev/null");
}
void BM_256Tiles_z8(benchmark::State& s) { measure(s, "tiles z8", {Z8_HEVC_DECODE_PATH}, inputs().tilesRequest); }
void BM_256Tiles_ffmpeg(benchmark::State& s) {
  measure(s, "tiles ffmpeg", ffmpegArgs(inputs().tilesHevc), "/dev/null");
}

BENCHMARK(BM_LargePicture_z8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LargePicture_ffmpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_256Tiles_z8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_256Tiles_ffmpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Making the inputs here keeps the script out of the benchmarks and stops the program early if
  // it fails.
  const auto& in = inputs();
  std::printf("large picture: 4000 x 4000, payload %zu bytes; frame 48,000,000 bytes\n", in.largePayload);
  benchmark::RunSpecifiedBenchmarks();
  for (const char* what : {"large", "tiles"}) {
    auto z8 = meanSeconds.find(std::string(what) + " z8");
    auto ff = meanSeconds.find(std::string(what) + " ffmpeg");
    // A benchmark filter can leave out either side, and a ratio needs both. A value below 1 means
    // z8_hevc_decode was faster.
    if (z8 != meanSeconds.end() && ff != meanSeconds.end())
      std::printf("%s: z8_hevc_decode / ffmpeg = %.3f\n", what, z8->second / ff->second);
  }
  benchmark::Shutdown();
  return 0;
}
