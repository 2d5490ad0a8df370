// z8_picture_decode's stream in-process on 1 to 8 threads: a 12 MP grid of 48 tiles of 512 x 512
// (as phones write their photos; 8-bit Main Still Picture and 10-bit 4:2:0), and one 12 MP AV1
// still in 4 x 4 tiles. Records go to a sink that only counts them. Reports megapixels a second.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "z8/base/byte_io.h"
#include "z8/picture_decode/request_stream.h"
#include "z8/testing/heif_builder.h"
#include "z8/wire/picture_decode.h"

namespace {

using z8::testing::Bytes;
using z8::testing::readFile;
const std::string kDir = Z8_BENCH_INPUTS_DIR;

void appendRequest(Bytes& out, uint32_t codec, uint32_t w, uint32_t h, const Bytes& payload) {
  z8::wire::appendPictureRequest(out, {codec, w, h, uint32_t(payload.size())});
  out.insert(out.end(), payload.begin(), payload.end());
}

struct Inputs {
  Bytes grid8, grid10, av1;
};

const Inputs& inputs() {
  static const Inputs in = [] {
    std::string cmd = std::string("bash ") + Z8_BENCH_INPUTS_SCRIPT + " " + kDir;
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("making the inputs failed");
    Inputs r;
    for (int depth : {8, 10}) {
      Bytes& stream = depth == 8 ? r.grid8 : r.grid10;
      for (int i = 0; i < 48; ++i)
        appendRequest(stream, z8::wire::kPictureCodecHevc, 512, 512,
                      readFile(kDir + "/tile" + std::to_string(i % 8) + "_" + std::to_string(depth) + ".hevc"));
      z8::wire::appendMagic(stream, z8::wire::kPictureEndMarker);
    }
    appendRequest(r.av1, z8::wire::kPictureCodecAv1, 4032, 3024, readFile(kDir + "/still.obu"));
    z8::wire::appendMagic(r.av1, z8::wire::kPictureEndMarker);
    av_log_set_level(AV_LOG_QUIET);
    // As the program's main does: freed blocks stay in the heap for the next picture.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return r;
  }();
  return in;
}

class CountingSink final : public z8::ByteSink {
 public:
  size_t write(const uint8_t*, size_t n) override {
    bytes += n;
    return n;
  }
  bool flush() override { return true; }
  uint64_t bytes = 0;
};

void run(benchmark::State& state, const Bytes& stream, double megapixels) {
  for (auto _ : state) {
    z8::MemorySource in(std::span<const uint8_t>(stream.data(), stream.size()));
    CountingSink out;
    if (z8::picture_decode::decodeRequestStream(in, out, unsigned(state.range(0))) != 0)
      state.SkipWithError("the stream failed");
    benchmark::DoNotOptimize(out.bytes);
  }
  state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void Grid8Bit(benchmark::State& state) { run(state, inputs().grid8, 48 * 512 * 512 / 1e6); }
void Grid10Bit(benchmark::State& state) { run(state, inputs().grid10, 48 * 512 * 512 / 1e6); }
void Av1Still(benchmark::State& state) { run(state, inputs().av1, 4032 * 3024 / 1e6); }

BENCHMARK(Grid8Bit)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Grid10Bit)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Av1Still)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
