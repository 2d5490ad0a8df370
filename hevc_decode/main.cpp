// z8_hevc_decode: decode requests on standard input, frame records on standard output, the
// outcome in the exit status alone.
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "z8/hevc/byte_stream.h"
#include "z8/hevc/exit_status.h"
#include "z8/hevc/request_stream.h"

namespace {

bool makeBinary(std::FILE* stream) {
#ifdef _WIN32
  return _setmode(_fileno(stream), _O_BINARY) != -1;
#else
  (void)stream;  // no text mode to leave
  return true;
#endif
}

}  // namespace

int main(int argc, char**) {
  if (!makeBinary(stdin) || !makeBinary(stdout)) return z8::hevc::kExitStreams;
  z8::hevc::StdioSource in(stdin);
  z8::hevc::StdioSink out(stdout);
  return z8::hevc::runDecoder(argc, in, out);
}
