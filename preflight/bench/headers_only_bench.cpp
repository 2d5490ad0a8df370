// Headers-only reading of a 1 MiB and a 1 GiB file with the same meta box, side by side: time
// and bytes read do not grow with the file. The large file is a hole on disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "headers_only_files.h"
#include "z8/preflight/header_file.h"

namespace {

using namespace z8::preflight::fixtures;

// Files made once per size and removed when the run ends.
class BenchFiles {
 public:
  ~BenchFiles() {
    for (const auto& [size, path] : paths_) std::filesystem::remove(path);
  }

  // An accepted single image, then a media box that fills the file to `size` bytes.
  const std::string& of(uint64_t size) {
    auto found = paths_.find(size);
    if (found != paths_.end()) return found->second;
    const Bytes image = singleImage(4000, 3000, {{nclxPq(true)}}).build();
    std::string path =
        (std::filesystem::temp_directory_path() / ("z8-headers-only-" + std::to_string(size) + ".heic")).string();
    writeSparseFile(path, concat({image, boxHeader("mdat", size - image.size(), true)}), size);
    return paths_[size] = path;
  }

 private:
  std::map<uint64_t, std::string> paths_;
};

BenchFiles files;

void BM_HeadersOnly(benchmark::State& state) {
  const uint64_t size = uint64_t(state.range(0));
  const std::string& path = files.of(size);
  uint64_t bytesRead = 0;
  for (auto _ : state) {
    // As the program does: open, measure, judge.
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const uint64_t measured = uint64_t(in.tellg());
    z8::preflight::Plan plan;
    bytesRead = 0;
    if (z8::preflight::headerFile(in, measured, plan, bytesRead)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(plan);
  }
  state.counters["file_bytes"] = double(size);
  state.counters["bytes_read"] = double(bytesRead);
}
BENCHMARK(BM_HeadersOnly)->Arg(int64_t(1) << 20)->Arg(int64_t(1) << 30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
