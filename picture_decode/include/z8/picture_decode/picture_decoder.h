// Decodes one requested picture into its whole reply record, in memory, so that several pictures
// can be decoded at once and still be written in request order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "z8/wire/picture_decode.h"

namespace z8::picture_decode {

// The decoders the program needs are linked in: HEVC (parser and decoder) and an AV1 decoder that
// decodes in software (libdav1d, or libaom).
bool decodersAvailable();

// The header's bounds, before anything is read or allocated for it: 0, 4 (malformed) or 6 (over
// the picture cap).
int checkRequest(const wire::PictureRequestHeader& request);

// A payload with the zeroed padding FFmpeg reads past the end of its input.
class Payload {
 public:
  explicit Payload(uint32_t length);
  uint8_t* data() { return bytes_.data(); }
  std::span<const uint8_t> bytes() const { return {bytes_.data(), length_}; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t length_;
};

// Decodes a request that passed checkRequest into `record` (header and planes); 0 on success, 5
// when the payload is not exactly one picture of the requested size in a delivered layout (8 to
// 12 bits; 4:0:0, 4:2:0, 4:2:2 or 4:4:4) or FFmpeg fails. `threads` is what this one picture may
// use. FFmpeg's log level must already be quiet.
int decodePicture(const wire::PictureRequestHeader& request, const Payload& payload, unsigned threads,
                  std::vector<uint8_t>& record);

}  // namespace z8::picture_decode
