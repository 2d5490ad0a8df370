// Arbitrary request streams through the driver and the record decoder, in-process.
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" {
#include <libavutil/log.h>
}

#include "z8/base/byte_io.h"
#include "z8/hevc/request_stream.h"
#include "z8/testing/reading_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser silences FFmpeg once, before the first stream, as decodeRequestStream
  // requires.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  z8::MemorySource in(std::span<const uint8_t>(data, size));
  z8::testing::ReadingSink out;
  int status = z8::hevc::decodeRequestStream(in, out);
  // Any other status breaks the stream function's contract, so the trap turns it into a crash the
  // fuzzer records.
  if (status != 0 && status != 4 && status != 5) __builtin_trap();
  return 0;
}
