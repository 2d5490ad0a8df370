// The program's only result channel.
#pragma once

#include "z8/wire/decode_request.h"

namespace z8::hevc {

// The values come from the wire header, so the exit statuses cannot drift from the numbers defined
// there; change them there only.
inline constexpr int kExitSuccess = wire::kDecoderSuccess;
inline constexpr int kExitStreams = wire::kDecoderStreams;
inline constexpr int kExitEnvironment = wire::kDecoderEnvironment;
inline constexpr int kExitMalformedRequest = wire::kDecoderMalformedRequest;
inline constexpr int kExitDecodeFailure = wire::kDecoderFailure;

}  // namespace z8::hevc
