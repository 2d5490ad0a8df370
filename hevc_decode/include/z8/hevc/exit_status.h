// The program's only result channel.
#pragma once

namespace z8::hevc {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitStreams = 2;            // standard streams could not be made binary
inline constexpr int kExitEnvironment = 3;        // an argument, or other FFmpeg libraries
inline constexpr int kExitMalformedRequest = 4;   // framing or header bounds
inline constexpr int kExitDecodeFailure = 5;      // anything after the header bounds passed

}  // namespace z8::hevc
