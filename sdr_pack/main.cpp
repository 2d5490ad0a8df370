// z8_sdr_pack: reads an SDR HEIF image on standard input and writes its tile packet stream or
// one reject line to standard output. Arguments are ignored; nothing goes to standard error.
#include <cstdio>

#include "z8/base/byte_io.h"
#include "z8/base/standard_streams.h"
#include "z8/sdr_pack/driver.h"

int main() {
  z8::reportBrokenPipesAsWriteErrors();
  try {
    // Not checked, as the program's contract says: where there is no such switch, the streams
    // are binary already.
    z8::setBinaryMode(stdin);
    z8::setBinaryMode(stdout);
    z8::StdioSource in(stdin);
    z8::StdioSink out(stdout);
    // A file on standard input is mapped rather than read; a pipe is read.
    return z8::sdr_pack::runPacketizer(in, out, stdin);
  } catch (...) { return z8::sdr_pack::kStatusOtherError; }
}
