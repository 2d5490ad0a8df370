// z8_hevc_decode: decode requests on standard input, frame records on standard output, the
// outcome in the exit status alone.
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "z8/base/byte_io.h"
#include "z8/base/standard_streams.h"
#include "z8/hevc/exit_status.h"
#include "z8/hevc/request_stream.h"

namespace {

// Every record builds its decoder, frames and payload buffer afresh. glibc would hand each large
// block back to the system when freed, so every record paid page faults on new memory again;
// kept in the heap, the next record reuses it (about 15% of a 256-tile stream's time).
void keepFreedBlocksForReuse() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

}  // namespace

int main(int argc, char**) {
  z8::reportBrokenPipesAsWriteErrors();
  if (!z8::setBinaryMode(stdin) || !z8::setBinaryMode(stdout)) return z8::hevc::kExitStreams;
  keepFreedBlocksForReuse();
  z8::StdioSource in(stdin);
  z8::StdioSink out(stdout);
  // Every outcome is an exit status: an allocation failure is a decode failure, not an abort.
  try {
    return z8::hevc::runDecoder(argc, in, out);
  } catch (...) { return z8::hevc::kExitDecodeFailure; }
}
