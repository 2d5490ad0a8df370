// z8_picture_decode: picture requests on standard input, frame records on standard output, the
// outcome in the exit status alone.
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "z8/base/byte_io.h"
#include "z8/base/standard_streams.h"
#include "z8/picture_decode/request_stream.h"
#include "z8/wire/picture_decode.h"

namespace {

// Every picture builds its decoder, frames and record afresh. glibc would hand each large block
// back to the system when freed, so every tile of a grid paid page faults on new memory again
// (a 48-tile 12 MP grid: 360 ms on one processor instead of 130 ms); kept, the next tile reuses it.
void keepFreedBlocksForReuse() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

}  // namespace

int main(int argc, char**) {
  z8::reportBrokenPipesAsWriteErrors();
  if (!z8::setBinaryMode(stdin) || !z8::setBinaryMode(stdout)) return z8::wire::kPictureDecoderStreams;
  keepFreedBlocksForReuse();
  z8::StdioSource in(stdin);
  z8::StdioSink out(stdout);
  // Every outcome is an exit status: an allocation failure is a decode failure, not an abort.
  try {
    return z8::picture_decode::runDecoder(argc, in, out);
  } catch (...) { return z8::wire::kPictureDecoderFailure; }
}
