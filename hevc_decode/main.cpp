// z8_hevc_decode: decode requests on standard input, frame records on standard output, the
// outcome in the exit status alone.
#include "z8/base/standard_streams.h"
#include "z8/hevc/exit_status.h"
#include "z8/hevc/request_stream.h"

int main(int argc, char**) {
  return z8::runOnStandardStreams(argc, z8::hevc::runDecoder, z8::hevc::kExitStreams, z8::hevc::kExitDecodeFailure);
}
