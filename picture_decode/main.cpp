// z8_picture_decode: picture requests on standard input, frame records on standard output, the
// outcome in the exit status alone.
#include <cstdio>

#include "z8/base/byte_io.h"
#include "z8/base/standard_streams.h"
#include "z8/picture_decode/request_stream.h"
#include "z8/wire/picture_decode.h"

int main(int argc, char**) {
  z8::reportBrokenPipesAsWriteErrors();
  if (!z8::setBinaryMode(stdin) || !z8::setBinaryMode(stdout)) return z8::wire::kPictureDecoderStreams;
  z8::StdioSource in(stdin);
  z8::StdioSink out(stdout);
  // Every outcome is an exit status: an allocation failure is a decode failure, not an abort.
  try {
    return z8::picture_decode::runDecoder(argc, in, out);
  } catch (...) { return z8::wire::kPictureDecoderFailure; }
}
