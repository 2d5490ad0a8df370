// The request stream: one Z8HEVC01 request, or 1 to 256 Z8HEVC02 records closed by Z8END002.
#pragma once

#include <cstdint>

#include "z8/base/byte_io.h"

namespace z8::hevc {

// The libraries the program must run against, packed as FFmpeg's *_VERSION_INT; fixed at build
// time (see CMakeLists.txt).
uint32_t requiredAvcodecVersion();
uint32_t requiredAvutilVersion();

// Start-up after the streams were made binary: no argument allowed, exact FFmpeg versions, FFmpeg
// logging off, then the stream. Returns the exit status.
int runDecoder(int argumentCount, ByteSource& in, ByteSink& out);

// The stream itself, from its first byte; FFmpeg's log level must already be quiet.
int decodeRequestStream(ByteSource& in, ByteSink& out);

}  // namespace z8::hevc
