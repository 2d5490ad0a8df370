// z8_picture_decode: picture requests on standard input, frame records on standard output, the
// outcome in the exit status alone.
#include "z8/base/standard_streams.h"
#include "z8/picture_decode/request_stream.h"
#include "z8/wire/picture_decode.h"

int main(int argc, char**) {
  return z8::runOnStandardStreams(argc, z8::picture_decode::runDecoder, z8::wire::kPictureDecoderStreams,
                                  z8::wire::kPictureDecoderFailure);
}
