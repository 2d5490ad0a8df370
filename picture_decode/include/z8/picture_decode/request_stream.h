// The request stream: 1 to 131,072 Z8PICRQ1 records closed by Z8PICEND (z8/wire/picture_decode.h).
#pragma once

#include <cstdint>

#include "z8/base/byte_io.h"
#include "z8/wire/picture_decode.h"

namespace z8::picture_decode {

// The stream's caps; tests make them small.
struct StreamLimits {
  uint64_t pixels = wire::kPictureStreamMaxPixels;
  uint32_t records = wire::kPictureMaxRecords;
};

// Start-up after the streams were made binary: no argument allowed, FFmpeg of the major versions
// the program was built for with both decoders, FFmpeg logging off, then the stream on as many
// threads as the process may run on. Returns the exit status.
int runDecoder(int argumentCount, ByteSource& in, ByteSink& out);

// The stream itself, from its first byte, with up to `threads` pictures decoded at once. Records
// are written in request order; the first record that fails (in that order) decides the status,
// and nothing after it is written. FFmpeg's log level must already be quiet.
int decodeRequestStream(ByteSource& in, ByteSink& out, unsigned threads, const StreamLimits& limits = {});

}  // namespace z8::picture_decode
