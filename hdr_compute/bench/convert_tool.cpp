// The library as a host uses it, as one whole process: a file of packed R'G'B' floats (PQ) in,
// 16 bytes per pixel out, in batches of 262,144 pixels. For whole-process comparisons only.
#include <cstdio>
#include <cstring>
#include <vector>

#include "z8/hdr_compute.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: z8_hdr_compute_convert IN OUT [--p3]\n");
    return 2;
  }
  const bool p3 = argc > 3 && std::strcmp(argv[3], "--p3") == 0;
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (in == nullptr || out == nullptr) return 2;
  z8_hdr_device_info info{};
  z8_hdr_context* handle = z8_hdr_open(&info);
  if (handle == nullptr) return 3;
  std::vector<float> codes(std::size_t{3} * Z8_HDR_MAX_PIXELS);
  std::vector<float> result(std::size_t{4} * Z8_HDR_MAX_PIXELS);
  int status = 0;
  for (;;) {
    const std::size_t pixels = std::fread(codes.data(), 12, Z8_HDR_MAX_PIXELS, in);
    if (pixels == 0) break;
    z8_hdr_timings timings{};
    const auto count = static_cast<uint32_t>(pixels);
    const int32_t r = p3 ? z8_hdr_dispatch_p3(handle, codes.data(), count, 1, 0, 1000.0f, result.data(), &timings)
                         : z8_hdr_dispatch(handle, codes.data(), count, 1, 0, 1000.0f, result.data(), &timings);
    if (r != Z8_HDR_OK || std::fwrite(result.data(), 16, pixels, out) != pixels) {
      status = 4;
      break;
    }
  }
  z8_hdr_close(handle);
  std::fclose(in);
  if (std::fclose(out) != 0) status = 4;
  return status;
}
